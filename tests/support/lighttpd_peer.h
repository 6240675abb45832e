#pragma once

#include "support/temp_dir.h"

#include <string>
#include <sys/types.h>

namespace qm::test {

// lighttpd serving a folder on 127.0.0.1 at a port the system chose, for as long as this object
// lives. extraConfig is added to the configuration as it stands (modules, auth, redirects).
class LighttpdPeer {
public:
    LighttpdPeer(const std::string& documentRoot, const std::string& extraConfig = {});
    ~LighttpdPeer();
    LighttpdPeer(const LighttpdPeer&) = delete;
    LighttpdPeer& operator=(const LighttpdPeer&) = delete;

    // 0 when it did not start.
    int Port() const { return m_port; }
    std::string Url(const std::string& path) const;

private:
    TempDir m_folder;
    pid_t m_pid = -1;
    int m_port = 0;
};

} // namespace qm::test
