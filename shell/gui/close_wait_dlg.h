#pragma once

#include "platform/win_types.h"

#include <functional>
#include <string>
#include <wx/dialog.h>
#include <wx/timer.h>

// What a camera that closes shows while it waits for work still under way (its upload, its
// mail): the camera's name, what it waits for, and Cancel. The wait runs the window's own loop,
// so a close asked meanwhile ends it as its Cancel does; so does the time of a close nobody may
// be watching running out.
class CCloseWaitDlg : public wxDialog {
public:
    static constexpr int kPollMs = 100;

    CCloseWaitDlg(wxWindow* parent, UINT captionId, UINT textId, const std::string& cameraName);

    // Shown until busy answers false (asked every kPollMs) or Cancel: wxID_OK, or wxID_CANCEL.
    // Nothing shows when busy answers false at once.
    int WaitWhile(std::function<bool()> busy);

private:
    void OnPoll(wxTimerEvent& event);

    wxTimer m_poll;
    std::function<bool()> m_busy;
};
