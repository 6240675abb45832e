#pragma once

#include "shell/tray_icon.h"

#include <string>
#include <vector>

namespace qm::test {

// Stands in for the desktop's notification area: keeps each request ("add 128 Quillmere",
// "modify 143", "remove") in order. Host is the interface the code under test asks for.
template <typename Host = CTrayIconHost> class RecordingTray : public Host {
public:
    BOOL Add(int iconId, const std::string& tip) override {
        calls.push_back("add " + std::to_string(iconId) + " " + tip);
        return TRUE;
    }
    BOOL Modify(int iconId) override {
        calls.push_back("modify " + std::to_string(iconId));
        return TRUE;
    }
    BOOL Remove() override {
        calls.push_back("remove");
        return TRUE;
    }

    std::vector<std::string> calls;
};

} // namespace qm::test
