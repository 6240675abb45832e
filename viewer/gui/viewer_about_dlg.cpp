/*
 * Builds the About box: an information icon, the version text and an OK button in one row, above a
 * wrapped help text. Sizers lay it out, the dialog is fitted to them and centred on its parent.
 */
#include "viewer/gui/viewer_about_dlg.h"

#include "platform/gui/string_text.h"
#include "viewer/viewer_ids.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

CViewerAboutDlg::CViewerAboutDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, qm::gui::LoadText(IDS_ABOUT_CAPTION)) {
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(
        new wxStaticBitmap(this, wxID_ANY,
                           wxArtProvider::GetBitmapBundle(wxART_INFORMATION, wxART_MESSAGE_BOX)),
        0, wxALL, FromDIP(10));
    top->Add(new wxStaticText(this, wxID_ANY, qm::gui::LoadText(IDS_ABOUT_VERSION)), 1,
             wxALIGN_CENTER_VERTICAL | wxALL, FromDIP(10));
    top->Add(new wxButton(this, wxID_OK), 0, wxALIGN_CENTER_VERTICAL | wxALL, FromDIP(10));

    auto* help = new wxStaticText(this, IDC_HELP_TEXT, wxEmptyString);
    // The label is set before Wrap, which breaks the text already in place at 420 DIPs.
    help->SetLabel(qm::gui::LoadText(IDS_ABOUT_HELP));
    help->Wrap(FromDIP(420));

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(top, 0, wxEXPAND);
    column->Add(help, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(10));
    // FromDIP scales the margins and wrap width to the screen's DPI, so the fitted size follows
    // it.
    SetSizerAndFit(column);
    CentreOnParent();
}
