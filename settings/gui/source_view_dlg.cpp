/*
 * Builds the template viewer: a resizable dialog titled with the file's name alone, a monospaced
 * read-only text and a Close button. Every way of closing it goes through Finish.
 */
#include "settings/gui/source_view_dlg.h"

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace {

constexpr int kMargin = 8;
const wxSize kInitialSize(640, 480);

} // namespace

CSourceViewDlg::CSourceViewDlg(wxWindow* parent, const std::string& path, const std::string& text)
    : wxDialog(parent, wxID_ANY, wxFileName(wxString::FromUTF8(path)).GetFullName(),
               wxDefaultPosition, kInitialSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_text(new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(text), wxDefaultPosition,
                            wxDefaultSize, wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL)) {
    m_text->SetFont(wxFont(wxFontInfo().Family(wxFONTFAMILY_TELETYPE)));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_text, 1, wxEXPAND | wxALL, kMargin);
    sizer->Add(CreateButtonSizer(wxCLOSE), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kMargin);
    SetSizer(sizer);
    SetEscapeId(wxID_CLOSE);
    SetAffirmativeId(wxID_CLOSE);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(); }, wxID_CLOSE);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Finish(); });
    // Escape is caught here, before the focused text control can take it; every other key is
    // passed on.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE) {
            Finish();
            return;
        }
        event.Skip();
    });
}

// Ends a ShowModal run with wxID_CLOSE, or otherwise only hides the dialog, which stays alive for
// its owner.
void CSourceViewDlg::Finish() {
    if (IsModal()) {
        EndModal(wxID_CLOSE);
    } else {
        Hide();
    }
}

// The control's contents, converted back from wxString to UTF-8.
std::string CSourceViewDlg::GetText() const {
    return m_text->GetValue().utf8_string();
}
