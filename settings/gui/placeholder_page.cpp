/*
 * Builds a help-enabled property page under a caption loaded from a string id; its only control is
 * a notice text with a 12-pixel border.
 */
#include "settings/gui/placeholder_page.h"

#include "platform/gui/string_text.h"
#include "platform/string_ids.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

CPlaceholderPage::CPlaceholderPage(UINT captionId) : CPropertyPage(qm::gui::LoadText(captionId)) {
    SetHasHelp(true);
}

void CPlaceholderPage::CreateControls() {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, qm::gui::LoadText(IDS_NOT_AVAILABLE_YET)), 0, wxALL,
               12);
    SetSizer(sizer);
}
