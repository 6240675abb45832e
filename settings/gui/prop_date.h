#pragma once

#include "platform/win_types.h"
#include "settings/gui/property_sheet.h"

class CQuillmereDoc;
class CScheduleEditor;

// "Activity Timing", the camera sheet's last page: the camera's schedule and whether the camera
// starts when the user logs in. Both reach the camera only on Apply.
class CPropDate : public CPropertyPage {
public:
    static constexpr int IDC_AUTO_START = 1104;

    explicit CPropDate(CQuillmereDoc* doc);

    bool OnInitDialog() override;
    bool OnApply() override;

    CScheduleEditor* GetEditor() const { return m_editor; }

    BOOL m_autoStart = FALSE;

protected:
    void CreateControls() override;

private:
    CQuillmereDoc* m_pDoc;
    CScheduleEditor* m_editor = nullptr;
};
