/*
 * Shows a read-only multiline text above a single-selection list in a resizable dialog.
 * ShowEntries copies the entries, fills the list with row 0 selected and puts that entry's full
 * text above. Choosing a row shows its text. Resizing the list rebuilds its lines for the new
 * width and keeps the selection. A user's close only hides the window and reports through the
 * closed callback.
 */
#include "shell/gui/notice_window.h"

#include "platform/gui/string_text.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "shell/time_of_day.h"

#include <algorithm>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace {

constexpr int kBorder = 8;
constexpr int kTextWidth = 480;
constexpr int kTextHeight = 120;
constexpr int kListHeight = 110;
// The list's own padding around a line.
constexpr int kLineMargin = 16;

// One line of the list: when, how often, the first line of the text (which names the camera).
std::string ListLine(const CNoticeBoard::Entry& entry) {
    const std::string& text = entry.notice.text;
    std::string line = TimeOfDay(entry.first) + "  ";
    if (entry.count > 1) {
        line += qm::FormatString(IDS_NOTICE_REPEATED, entry.count, TimeOfDay(entry.last).c_str()) +
                "  ";
    }
    return line + text.substr(0, text.find('\n'));
}

} // namespace

CNoticeWindow::CNoticeWindow(wxWindow* parent, std::function<void()> closed)
    : wxDialog(parent, wxID_ANY, qm::gui::LoadText(IDS_NOTICES_CAPTION), wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_closed(std::move(closed)) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_text = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                            wxSize(kTextWidth, kTextHeight),
                            wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP);
    sizer->Add(m_text, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kBorder);
    m_list = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(kTextWidth, kListHeight), 0,
                           nullptr, wxLB_SINGLE | wxLB_HSCROLL);
    sizer->Add(m_list, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kBorder);
    sizer->Add(new wxButton(this, wxID_CLOSE), 0, wxALIGN_RIGHT | wxALL, kBorder);
    SetSizerAndFit(sizer);
    SetEscapeId(wxID_CLOSE);
    m_list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) { ShowText(event.GetSelection()); });
    m_list->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        // GetSelection is -1 when nothing is selected; max turns that into row 0.
        FillList(std::max(m_list->GetSelection(), 0));
    });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); }, wxID_CLOSE);
    Bind(wxEVT_CLOSE_WINDOW, &CNoticeWindow::OnClose, this);
}

void CNoticeWindow::ShowEntries(const std::deque<CNoticeBoard::Entry>& entries, bool activate) {
    m_entries = entries;
    // The old selection is dropped: every new set of entries starts at row 0.
    FillList(0);
    ShowText(0);
    if (activate) {
        Show();
        Raise();
    } else if (!IsShown()) {
        ShowWithoutActivating();
    }
}

// A line longer than the list is wide ends in an ellipsis: the whole text shows above.
void CNoticeWindow::FillList(int selected) {
    wxClientDC dc(m_list);
    dc.SetFont(m_list->GetFont());
    // The pixel width each line is cut to, e.g. a 480-pixel-wide client gives 464.
    const int width = m_list->GetClientSize().x - kLineMargin;
    wxArrayString lines;
    for (const CNoticeBoard::Entry& entry : m_entries) {
        lines.Add(
            wxControl::Ellipsize(wxString::FromUTF8(ListLine(entry)), dc, wxELLIPSIZE_END, width));
    }
    m_list->Set(lines);
    if (!m_entries.empty()) {
        // Clamps the kept row to the last one, e.g. selected 5 with 3 entries selects row 2. With
        // no entries nothing is selected.
        m_list->SetSelection(std::min(selected, static_cast<int>(m_entries.size()) - 1));
    }
}

void CNoticeWindow::ShowText(int row) {
    // A row out of range, as row 0 of an empty list, clears the text instead of indexing.
    if (row < 0 || row >= static_cast<int>(m_entries.size())) {
        m_text->Clear();
        return;
    }
    // ChangeValue, unlike SetValue, sends no text-changed event.
    m_text->ChangeValue(wxString::FromUTF8(m_entries[static_cast<size_t>(row)].notice.text));
}

// The window stays for the menu to show it again; only the program's end destroys it.
void CNoticeWindow::OnClose(wxCloseEvent& event) {
    // A close that cannot be vetoed, such as one forced while the program ends, is passed on so
    // the dialog is destroyed.
    if (!event.CanVeto()) {
        event.Skip();
        return;
    }
    Hide();
    if (m_closed) {
        m_closed();
    }
}
