/*
 * Builds a page with one line of text and a button. The button opens the program settings sheet
 * over this page's top-level window, using the programSettings opener from GetSettingsWindows.
 */
#include "settings/gui/module_program_link.h"

#include "platform/gui/string_text.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "shell/gui/settings_windows.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

void CModuleProgramLink::CreateControls(wxBoxSizer& page) {
    wxBoxSizer* row = AddRow(page);
    row->Add(new wxStaticText(this, wxID_ANY, qm::gui::LoadText(IDS_MODULE_IN_PROGRAM_SETTINGS)));
    auto* open =
        new wxButton(this, IDC_OPEN_SHEET, qm::gui::LoadText(IDS_MODULE_OPEN_PROGRAM_SETTINGS));
    AddRow(page)->Add(open);
    open->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // With no opener set, the button does nothing.
        if (const auto& openSheet = GetSettingsWindows().programSettings) {
            openSheet(wxGetTopLevelParent(this), qm::LoadString(IDS_PROGRAM_SETTINGS_CAPTION));
        }
    });
}
