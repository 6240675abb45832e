/*
 * Hands each captured frame to every waiting camera whose input and channel the device already
 * has, then moves the device to one waiting camera that wants another routing. ServeWaitingClients
 * chooses who is served and who comes next. SwitchTo performs the switch and records a refusal
 * when the device declines it. The refusal map, keyed by client, keeps a refused camera out of
 * later switches until its wish changes, and OnClientsChanged prunes that map and the last
 * switched-to camera when cameras leave.
 */
#include "imaging/direct_show_source.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/tick_clock.h"

#include <algorithm>

// The hand-out of a frame to the cameras sharing the device, and the switch of the device to
// the next camera that wants another input or channel.

bool CDirectShowSource::HasRefusedWish(const CImageSourceClient& client) const {
    // A refusal counts only while the camera still wishes the same input and channel it was
    // refused. A camera without settings never counts as refused.
    const auto refused = m_refusedWishes.find(&client);
    const CImageSourceSettings* settings = client.GetSourceSettings();
    return refused != m_refusedWishes.end() && settings &&
           refused->second.input == settings->m_input &&
           refused->second.channel == settings->m_channel;
}

void CDirectShowSource::RefuseWish(const CImageSourceClient& client, std::string text) {
    const CImageSourceSettings* settings = client.GetSourceSettings();
    m_refusedWishes[&client] = {settings ? settings->m_input : -1,
                                settings ? settings->m_channel : -1, std::move(text)};
}

std::string CDirectShowSource::GetClientErrorText(const CImageSourceClient& client) {
    const auto refused = m_refusedWishes.find(&client);
    // A camera whose refusal no longer applies sees the source's own error text instead.
    return refused != m_refusedWishes.end() && HasRefusedWish(client) ? refused->second.text
                                                                      : GetErrorText();
}

void CDirectShowSource::ServeWaitingClients(CCapturedFrame& frame) {
    int channel = 0;
    bool channelRead = false;
    // The tuner is asked at most once per frame, and only when some waiting camera wants a
    // particular channel; SwitchTo reuses the value read.
    const auto deviceChannel = [&] {
        if (!channelRead) {
            channel = GetChannel();
            channelRead = true;
        }
        return channel;
    };
    bool served = false;
    // Waiting clients of another routing, with their places in client order.
    std::vector<std::pair<int, CImageSourceClient*>> others;
    int place = 0;
    // Stays -1 when the last switched-to camera is not in the list, so a target is then chosen as
    // if no camera had been switched to yet.
    int lastSwitchedPlace = -1;
    for (CImageSourceClient* client = GetNextClient(nullptr); client;
         client = GetNextClient(client), ++place) {
        if (client == m_lastSwitchedTo) {
            lastSwitchedPlace = place;
        }
        if (!client->m_waiting) {
            continue;
        }
        const CImageSourceSettings* settings = client->GetSourceSettings();
        const int input = settings ? settings->m_input : -1;
        const int wantedChannel = settings ? settings->m_channel : -1;
        if ((input == -1 || input == m_currentInput) &&
            (wantedChannel == -1 || wantedChannel == deviceChannel())) {
            ServeClient(*client, frame, client->GetRotation());
            served = true;
        } else if (!HasRefusedWish(*client)) {
            others.emplace_back(place, client);
        }
    }
    if (others.empty()) {
        return;
    }
    // Having served some, the device goes round the other routings in turn, so that no camera
    // of a routing further down the list starves; having served none, the first waiting
    // camera gets the device.
    CImageSourceClient* target = others.front().second;
    if (served) {
        // Example: waiting cameras of other routings at places 1 and 4, with the last switch at
        // place 2, gives place 4. With the last switch at place 4 none is later, so it wraps to
        // place 1.
        const auto next = std::find_if(others.begin(), others.end(), [&](const auto& other) {
            return other.first > lastSwitchedPlace;
        });
        if (next != others.end()) {
            target = next->second;
        }
    }
    SwitchTo(*target, channelRead, channel);
}

void CDirectShowSource::SwitchTo(CImageSourceClient& client, bool channelRead, int channel) {
    const CImageSourceSettings* settings = client.GetSourceSettings();
    if (!settings) {
        return;
    }
    // Input -1 means any input. A failed switch leaves the device as it was and marks the camera
    // refused.
    if (settings->m_input != -1 && settings->m_input != m_currentInput &&
        !SetInput(settings->m_input)) {
        RefuseWish(client, qm::FormatString(IDS_INPUT_REFUSED, settings->m_input));
        return;
    }
    // A channel already read this frame and equal to the wish is not set again.
    if (settings->m_channel != -1 && (!channelRead || settings->m_channel != channel) &&
        !SetChannel(settings->m_channel, settings->m_videoSubChannel,
                    settings->m_audioSubChannel)) {
        RefuseWish(client, qm::FormatString(IDS_CHANNEL_REFUSED, settings->m_channel));
        return;
    }
    m_refusedWishes.erase(&client);
    m_lastSwitchedTo = &client;
    // The grabber ignores frames until the camera's settle time has passed from now; a negative
    // setting counts as zero.
    m_grabber.SettleUntil(qm::TickCount() +
                          static_cast<std::uint64_t>(std::max(0, settings->m_channelSettleTime)));
}

void CDirectShowSource::OnClientsChanged() {
    m_grabber.SetNotifyWindow(m_pFirstClient ? m_pFirstClient->GetSafeHwnd() : nullptr);
    // A frame captured for a window that left is not handed out later.
    m_grabber.Discard();
    // Entries whose client is no longer in the client list are removed.
    std::erase_if(m_refusedWishes, [this](const auto& refused) {
        for (const CImageSourceClient* client = GetNextClient(nullptr); client;
             client = GetNextClient(client)) {
            if (client == refused.first) {
                return false;
            }
        }
        return true;
    });
    bool lastStillHere = false;
    for (const CImageSourceClient* client = GetNextClient(nullptr); client;
         client = GetNextClient(client)) {
        lastStillHere = lastStillHere || client == m_lastSwitchedTo;
    }
    // Cleared, so that a later switch is chosen as if no camera had been switched to yet.
    if (!lastStillHere) {
        m_lastSwitchedTo = nullptr;
    }
}
