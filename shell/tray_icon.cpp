/*
 * Keeps the notification-area icon in step with the camera state and the registry settings,
 * sending each visible change to the host. LoadSettings reads the disable flag and the three
 * picture choices, adds or removes the icon through the host, and replays the current state so
 * that new choices show at once.
 */
#include "shell/tray_icon.h"

#include "platform/registry.h"
#include "platform/registry_profile.h"

namespace {

// Indexed by a picture choice 0..3; entries 0 to 2 are also the default choices of states 0 to 2.
constexpr int kIconIds[4] = {128, 143, 129, 169};
constexpr const char* kChoiceValues[3] = {"IconPassive", "IconActive", "IconDetection"};
constexpr size_t kMaxTipLength = 127;

} // namespace

CTrayIcon::CTrayIcon(CTrayIconHost& host, std::string tip) : m_host(host), m_tip(std::move(tip)) {
    if (m_tip.size() > kMaxTipLength) {
        m_tip.resize(kMaxTipLength);
    }
}

int CTrayIcon::GetIconId(int state) const {
    // A state outside 0..2 shows the passive picture: state 7 reads m_choice[0] with fallback 0.
    const int index = state >= kPassive && state <= kDetection ? state : kPassive;
    return TrayIconIdOfChoice(m_choice[index], index);
}

int TrayIconIdOfChoice(int choice, int fallback) {
    return kIconIds[choice >= 0 && choice <= 3 ? choice : fallback];
}

void CTrayIcon::LoadSettings() {
    CRegistry key(qm::GetProfileKey(), HKEY_CURRENT_USER);
    DWORD disabled = 0;
    key.ReadDword("DisableTaskbarIcon", disabled);
    if (disabled && !m_disabled) {
        m_disabled = TRUE;
        Remove();
    } else if (!disabled && m_disabled) {
        m_disabled = FALSE;
        Add();
    }
    for (int state = kPassive; state <= kDetection; ++state) {
        DWORD choice = static_cast<DWORD>(state);
        key.ReadDword(kChoiceValues[state], choice);
        // ReadDword gives an unsigned value, so any stored choice above 3, negative ones included,
        // falls back to the state's own number; a bad "IconActive" gives picture 1.
        m_choice[state] = choice <= 3 ? static_cast<int>(choice) : state;
    }
    SetState(kCurrent);
}

BOOL CTrayIcon::Add() {
    if (m_disabled) {
        return FALSE;
    }
    return m_host.Add(GetIconId(kPassive), m_tip);
}

BOOL CTrayIcon::Remove() {
    return m_host.Remove();
}

void CTrayIcon::SetState(int state) {
    // Before the first request m_state is 4, so kCurrent passes here, becomes 4 below and then 0,
    // and the passive picture is shown.
    if (m_disabled || state == m_state) {
        return;
    }
    if (state == kCurrent) {
        state = m_state;
    }
    if (state > kCurrent) {
        state = kPassive;
    }
    m_state = state;
    m_host.Modify(GetIconId(state));
}
