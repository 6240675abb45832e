#pragma once

#include "platform/win_types.h"
#include "settings/gui/property_sheet.h"

// Holds a page's tab until the page itself is built: it says so and changes nothing.
class CPlaceholderPage : public CPropertyPage {
public:
    explicit CPlaceholderPage(UINT captionId);

protected:
    void CreateControls() override;
};
