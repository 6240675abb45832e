#include "netservices/net_messenger.h"

#include "platform/mailslot_writer.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"

namespace {

// The sender, recipient and text with their three terminating zeros, plus one, must fit in
// the 1024 bytes a messenger datagram may carry.
constexpr size_t kMaxMessageLength = 1024;
constexpr size_t kMaxMailslotPath = 255;

// Program-wide: the port and the broadcast address move only for tests and unusual networks.
qm::MailslotNetwork NetSendNetwork() {
    qm::MailslotNetwork network;
    CRegistry programKey(qm::GetProfileKey(), HKEY_CURRENT_USER);
    DWORD port = 0;
    if (programKey.ReadDword("NetSendPort", port) && port > 0 && port <= 0xFFFF) {
        network.port = static_cast<std::uint16_t>(port);
    }
    std::string broadcast = programKey.ReadString("NetSendBroadcast");
    if (!broadcast.empty()) {
        network.broadcastAddress = broadcast;
    }
    return network;
}

} // namespace

void CNetMessenger::AddRecipient(const std::string& computerName) {
    m_recipients.push_back(computerName);
}

void CNetMessenger::SetText(const std::string& text) {
    m_text = text.substr(0, text.find('\0'));
}

BOOL CNetMessenger::Send() {
    if (m_recipients.empty() || m_text.empty()) {
        return FALSE;
    }
    if (m_senderName.empty()) {
        m_senderName = qm::LocalNetbiosName();
    }
    qm::MailslotNetwork network = NetSendNetwork();
    for (const std::string& recipient : m_recipients) {
        if (m_senderName.size() + recipient.size() + m_text.size() + 4 > kMaxMessageLength) {
            return FALSE;
        }
        std::string path = "\\\\" + recipient + "\\mailslot\\messngr";
        if (path.size() > kMaxMailslotPath) {
            continue;
        }
        std::string datagram = m_senderName + '\0' + recipient + '\0' + m_text + '\0';
        qm::WriteMailslot(path, m_senderName, datagram, network);
    }
    return TRUE;
}
