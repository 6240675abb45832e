/*
 * Counts the users of one shared dial-up link under a mutex and remembers which entries this
 * program dialled itself, so that the last HangUp takes down only those. Each successful Dial or
 * DialIn adds one to the count and each HangUp takes one away, so the calls have to pair up.
 */
#include "netservices/dial_up_manager.h"

#include "engine/camera_context.h"
#include "engine/camera_records.h"
#include "platform/nmcli_ras.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"

#include <algorithm>
#include <vector>

namespace {

// True only when the connection list could be read and it names the entry.
bool IsActive(const std::string& entry) {
    std::vector<std::string> active;
    return qm::RasEnumConnections(active) &&
           std::find(active.begin(), active.end(), entry) != active.end();
}

} // namespace

BOOL CDialUpManager::Dial(const std::string& entry, const std::string&, const std::string& password,
                          const std::string&, std::string& resultText) {
    if (!qm::RasAvailable()) {
        return FALSE;
    }
    // The lock is held across RasDial, so a second caller waits for the dial to end and then finds
    // the entry's count already raised; resultText is left untouched on that path.
    std::lock_guard lock(m_mutex);
    if (m_lockCount > 0 && entry == m_lastEntry) {
        ++m_lockCount;
        return TRUE;
    }
    // A link someone else has up is used as it is: dialling it again would drop it for a
    // moment, and it is not ours to take down later.
    if (m_broughtUp.count(entry) == 0 && IsActive(entry)) {
        m_lastEntry = entry;
        resultText = qm::LoadString(IDS_CONNECTED);
        ++m_lockCount;
        return TRUE;
    }
    qm::RasResult result = qm::RasDial(entry, password);
    if (!result.succeeded) {
        // With no text from the dial, the message carries its numeric code instead; the count
        // stays as it was, so a failed Dial needs no HangUp.
        resultText = result.errorText.empty() ? qm::FormatString(IDS_UNDEFINED_DIAL_ERROR,
                                                                 static_cast<long>(result.code))
                                              : result.errorText;
        return FALSE;
    }
    m_lastEntry = entry;
    m_broughtUp.insert(entry);
    resultText = qm::LoadString(IDS_CONNECTED);
    ++m_lockCount;
    return TRUE;
}

BOOL CDialUpManager::DialIn(const CCameraContext& camera) {
    const CRasSettings settings = camera.Records().Ras();
    std::string resultText;
    return Dial(settings.m_entry, settings.m_userName, settings.m_password, settings.m_domain,
                resultText);
}

BOOL CDialUpManager::HangUp() {
    if (!qm::RasAvailable()) {
        return FALSE;
    }
    std::lock_guard lock(m_mutex);
    // Clamped at 0, so an extra HangUp cannot drive the count below zero.
    m_lockCount = std::max(0, m_lockCount - 1);
    if (m_lockCount > 0) {
        return TRUE;
    }
    std::vector<std::string> active;
    if (!qm::RasEnumConnections(active)) {
        return FALSE;
    }
    BOOL hungUp = TRUE;
    std::set<std::string> stillUp;
    for (const std::string& connection : active) {
        if (m_broughtUp.count(connection) && !qm::RasHangUp(connection).succeeded) {
            stillUp.insert(connection);
            hungUp = FALSE;
        }
    }
    // Entries that were hung up, or that are no longer up at all, leave the set; only those whose
    // hang-up failed stay, to be tried again at the next release.
    m_broughtUp = std::move(stillUp);
    return hungUp;
}

int CDialUpManager::GetLockCount() const {
    std::lock_guard lock(m_mutex);
    return m_lockCount;
}
