#pragma once

#include "engine/manual_page.h"
#include "settings/gui/module.h"

#include <vector>

class wxButton;

// A module page whose controls are bound to rows of the camera settings field table, the rows
// the camera settings sheet binds its pages to, so that the page, the sheet and the camera file
// show the same values. It fills its controls from the camera's live records each time it comes
// on show. The capture, event and switch settings are written as they are typed (the window's
// revert restores those records); the rest (upload, page, dial-up, the start at log-in) reach the
// camera only on Apply. What the page cannot hold has no control: a line says on which page of
// the camera settings sheet it is set, with a button that opens the sheet there.
class CModuleBoundPage : public CModule {
public:
    static constexpr int IDC_OPEN_SHEET = 1990;
    static constexpr int IDC_SHEET_NOTE = 1991;

    void GetBlockIds(std::vector<int>& ids) override;
    void OnUpdate() override;
    void OnSettingChanged() override;
    void ApplyToDocument() override;
    void OnActivateView(bool activate) override;

protected:
    // blockIds: the diagram's blocks whose settings the page holds.
    CModuleBoundPage(int templateId, std::vector<int> blockIds);

    // Controls whose state follows others; called after every fill and change.
    virtual void EnableControls() {}
    // Event settings the binder cannot hold in one line, filled and taken by the page itself.
    virtual void WriteOwnControls(const CCameraRecordSet&) {}
    virtual void ReadOwnControls(CCameraRecordSet&) {}

    // The line naming the camera sheet's page (its text is the template's 7000) and the button
    // opening the sheet there; the page is named by its manual page.
    void AddSheetLink(wxSizer& page, ManualPage sheetPage);
    // A button that chooses a file for the edit, with the string table's filter.
    void AddBrowse(wxSizer& sizer, int id, int editId, UINT filter);
    void EnableIf(int id, bool enable);
    bool IsChecked(int id) const;

private:
    // The controls from the live records; withApplied, also those taken only on Apply.
    void Fill(bool withApplied);

    std::vector<int> m_blockIds;
};
