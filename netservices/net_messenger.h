#pragma once

#include "platform/win_types.h"

#include <string>
#include <vector>

// Sends a short text to other computers in the form of the messenger service: one datagram
// per computer to its "messngr" mailslot. Delivery is not confirmed.
class CNetMessenger {
public:
    CNetMessenger() = default;
    virtual ~CNetMessenger() = default;

    // A computer name; "*" is every computer that hears the broadcast.
    void AddRecipient(const std::string& computerName);
    // The text ends at its first NUL, as the datagram's strings do.
    void SetText(const std::string& text);

    // FALSE without recipients or text, or at the first recipient for whom the message would
    // be too long (those before it have been served). Names that do not resolve are skipped.
    BOOL Send();

private:
    std::string m_senderName;
    std::string m_text;
    std::vector<std::string> m_recipients;
};
