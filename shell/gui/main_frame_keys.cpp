#include "platform/gui/keyboard_locks.h"
#include "shell/gui/main_frame.h"
#include "shell/gui/shell_ids.h"

#include <vector>
#include <wx/accel.h>
#include <wx/menu.h>
#include <wx/statusbr.h>

namespace {

constexpr int kCapsPane = 2;

struct Key {
    int flags;
    int keyCode;
    int command; // a class library id, or a command's menu alias
};

// The frame's keys. Those that type a character or move a caret are the frame's here and not
// its menus', so the address box can take them back while it has the focus.
const Key kFrameKeys[] = {
    {wxACCEL_CTRL, 'A', MenuIdOf(ID_EDIT_SELECT_ALL)},
    {wxACCEL_CTRL, 'C', MenuIdOf(ID_EDIT_COPY)},
    {wxACCEL_CTRL, WXK_INSERT, MenuIdOf(ID_EDIT_COPY)},
    {wxACCEL_CTRL, 'M', MenuIdOf(ID_MODULE_SETTINGS)},
    {wxACCEL_CTRL, 'N', wxID_NEW},
    {wxACCEL_CTRL, 'O', wxID_OPEN},
    {wxACCEL_CTRL, 'P', MenuIdOf(ID_FILE_PRINT)},
    {wxACCEL_CTRL, 'S', wxID_SAVE},
    {wxACCEL_NORMAL, 'V', MenuIdOf(ID_CHANGE_VIEW)},
    {wxACCEL_CTRL, 'V', wxID_PASTE},
    {wxACCEL_SHIFT, WXK_INSERT, wxID_PASTE},
    {wxACCEL_CTRL, 'X', wxID_CUT},
    {wxACCEL_SHIFT, WXK_DELETE, wxID_CUT},
    {wxACCEL_CTRL, 'Z', wxID_UNDO},
    {wxACCEL_ALT, WXK_BACK, wxID_UNDO},
    {wxACCEL_NORMAL, WXK_DELETE, MenuIdOf(ID_EDIT_DELETE)},
    {wxACCEL_NORMAL, WXK_F1, wxID_HELP},
    {wxACCEL_NORMAL, WXK_F2, MenuIdOf(ID_START_SUPERVISION)},
    {wxACCEL_CTRL, WXK_F2, MenuIdOf(ID_START_ALL)},
    {wxACCEL_NORMAL, WXK_F3, MenuIdOf(ID_MONITOR_STOP)},
    {wxACCEL_CTRL, WXK_F3, MenuIdOf(ID_STOP_ALL)},
    {wxACCEL_NORMAL, WXK_F4, MenuIdOf(ID_SAVE_IMAGE)},
    {wxACCEL_NORMAL, WXK_F5, MenuIdOf(ID_HTML_REFRESH)},
    {wxACCEL_NORMAL, WXK_F6, MenuIdOf(ID_NEXT_PANE)},
    {wxACCEL_SHIFT, WXK_F6, MenuIdOf(ID_PREV_PANE)},
    {wxACCEL_NORMAL, WXK_F9, MenuIdOf(ID_PLAYBACK_PLAY)},
    {wxACCEL_NORMAL, WXK_F10, MenuIdOf(ID_PLAYBACK_STOP)},
    {wxACCEL_NORMAL, WXK_LEFT, MenuIdOf(ID_PLAYBACK_PREVIOUS)},
    {wxACCEL_CTRL, WXK_LEFT, MenuIdOf(ID_PLAYBACK_FIRST)},
    {wxACCEL_NORMAL, WXK_RIGHT, MenuIdOf(ID_PLAYBACK_NEXT)},
    {wxACCEL_CTRL, WXK_RIGHT, MenuIdOf(ID_PLAYBACK_LATEST)},
    {wxACCEL_NORMAL, WXK_RETURN, MenuIdOf(ID_LIST_VIEW)},
    {wxACCEL_CTRL, WXK_RETURN, MenuIdOf(ID_FILE_OPEN_SELECTED)},
};

} // namespace

void CMainFrame::InstallFrameAccelerators() {
    std::vector<wxAcceleratorEntry> entries;
    for (const Key& key : kFrameKeys) {
        entries.emplace_back(key.flags, key.keyCode, key.command);
    }
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(entries.size()), entries.data()));
    // Every key pressed in the frame's windows passes here first: a lock key may have changed.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        m_keyboardLocks.KeyPressed();
        event.Skip();
    });
}

void CMainFrame::OnInternalIdle() {
    wxDocMDIParentFrame::OnInternalIdle();
    UpdateKeyIndicators();
}

void CMainFrame::UpdateKeyIndicators() {
    if (wxStatusBar* bar = GetStatusBar()) {
        qm::gui::ShowKeyboardLocks(*bar, kCapsPane, m_keyboardLocks);
    }
}
