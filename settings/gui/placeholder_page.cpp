#include "settings/gui/placeholder_page.h"

#include "platform/string_ids.h"
#include "platform/string_table.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

CPlaceholderPage::CPlaceholderPage(UINT captionId)
    : CPropertyPage(wxString::FromUTF8(qm::LoadString(captionId))) {
    SetHasHelp(true);
}

void CPlaceholderPage::CreateControls() {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(
        new wxStaticText(this, wxID_ANY, wxString::FromUTF8(qm::LoadString(IDS_NOT_AVAILABLE_YET))),
        0, wxALL, 12);
    SetSizer(sizer);
}
