#pragma once

#include "platform/win_types.h"

#include <string>

// The icon resource of a picture choice (0 to 3); another choice gives the fallback choice's.
int TrayIconIdOfChoice(int choice, int fallback);

// The notification-area icon itself; the program shows it with the desktop's tray, tests
// record what it is asked to do. Icons are named by their resource ids.
class CTrayIconHost {
public:
    virtual ~CTrayIconHost() = default;
    virtual BOOL Add(int iconId, const std::string& tip) = 0;
    virtual BOOL Modify(int iconId) = 0;
    virtual BOOL Remove() = 0;
};

// What the icon shows: 0 no camera runs, 1 a camera runs, 2 motion was just detected. Each
// state's picture is one of four icons, chosen by "IconPassive", "IconActive" and
// "IconDetection"; "DisableTaskbarIcon" takes the icon away. GUI thread only.
class CTrayIcon {
public:
    static constexpr int kPassive = 0;
    static constexpr int kActive = 1;
    static constexpr int kDetection = 2;
    static constexpr int kCurrent = 3; // show the current state's picture again

    CTrayIcon(CTrayIconHost& host, std::string tip);

    // Reads the settings, adds or removes the icon when "DisableTaskbarIcon" changed, and
    // shows the current state with the pictures now chosen.
    void LoadSettings();
    // Unless disabled, adds the icon with the passive picture.
    BOOL Add();
    BOOL Remove();
    // Ignored while disabled or when the state is the current one; 3 shows the current state
    // again, anything above 3 becomes 0.
    void SetState(int state);

    BOOL IsDisabled() const { return m_disabled; }
    // The state shown; above 3 before the first request.
    int GetState() const { return m_state; }
    // The icon resource of a state's picture; a choice outside 0..3 gives the state's default.
    int GetIconId(int state) const;

private:
    CTrayIconHost& m_host;
    std::string m_tip;
    BOOL m_disabled = FALSE;
    int m_state = kCurrent + 1;
    int m_choice[3] = {0, 1, 2};
};
