#pragma once

#include "platform/user_services.h"

#include <string>
#include <utility>
#include <vector>

namespace qm::test {

// While it lives, every message box is answered with OK (Yes for a question) and its text kept.
class CollectedMessages {
public:
    CollectedMessages() {
        qm::InstallUserServices({.messageBox = [this](const std::string& text, UINT style) {
            m_texts.push_back(text);
            return (style & 0xF) == qm::MB_YESNO ? qm::IDYES : qm::IDOK;
        }});
    }
    ~CollectedMessages() { qm::InstallUserServices({}); }
    CollectedMessages(const CollectedMessages&) = delete;
    CollectedMessages& operator=(const CollectedMessages&) = delete;

    // The texts shown since the last call, in order.
    std::vector<std::string> Take() { return std::exchange(m_texts, {}); }

private:
    std::vector<std::string> m_texts;
};

} // namespace qm::test
