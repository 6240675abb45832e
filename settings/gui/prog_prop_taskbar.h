#pragma once

#include "settings/gui/property_sheet.h"

#include <functional>
#include <string>

class CLinkButton;
class wxCheckBox;
class wxMenu;
class wxTextCtrl;

// "Taskbar icon" (template 168): the tray icon on or off, its three pictures (not active,
// activated, motion detected; each one of four icons) and the password that guards the restore
// of the minimised window. The password is kept only as its hash: the edit shows a fixed
// placeholder for a stored one, which stays unless the user types a new one.
class CProgPropTaskbar : public CPropertyPage {
public:
    static constexpr int kTemplateId = 168;
    static constexpr int IDC_PASSWORD = 1007;
    static constexpr int IDC_USE_PASSWORD = 1008;
    static constexpr int IDC_ENABLE_ICON = 1062;
    static constexpr int IDC_ICON_FIRST = 1152;   // 1152..1154, the chosen icons
    static constexpr int IDC_CHANGE_FIRST = 1155; // 1155..1157
    static constexpr int IDC_RESET = 1158;
    static constexpr int IDC_LABEL_FIRST = 1159; // 1159..1161
    static constexpr int IDC_ICON_IMAGES = 1162;
    static constexpr int kIconRows = 3;

    // reloadTaskbar makes the main frame read the tray settings again after Apply.
    explicit CProgPropTaskbar(std::function<void()> reloadTaskbar);

    bool OnInitDialog() override;
    void OnReset();
    void UpdateControls();
    // Offers the four icons, the row's own checked, and takes the one chosen.
    void OnChangeIcon(int row);
    void OnDrawItem(int row, wxDC& dc, const wxRect& rect);
    bool OnApply() override;

    int m_iconChoice[kIconRows] = {0, 1, 2};
    int m_iconId[kIconRows] = {};

    // Shows the menu of icons at the row's Change button and answers the chosen item's id, or
    // wxID_NONE; tests put in their own user.
    std::function<int(wxMenu& menu, int row)> m_runIconMenu;

protected:
    void CreateControls() override;

private:
    void LoadIcon(int row);
    int RunIconMenu(wxMenu& menu, int row);

    std::function<void()> m_reloadTaskbar;
    wxCheckBox* m_enableIcon = nullptr;
    wxCheckBox* m_usePassword = nullptr;
    wxTextCtrl* m_password = nullptr;
    CLinkButton* m_iconButton[kIconRows] = {};
    bool m_hasStoredPassword = false;
    bool m_passwordEdited = false;
};
