// Feeds arbitrary bytes to the web server as a request, in pieces, through login, URL mapping,
// dates and listings on a fixture web root, and checks what no request may ever cause: more or
// less than one status line, a file opened outside the web root, the image folder or the
// server's own page folder, or the canary file next to them in the answer.
#include "netservices/http_connection.h"
#include "netservices/http_date.h"
#include "netservices/http_password.h"
#include "netservices/http_test_site.h"
#include "platform/string_table.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct Fixture {
    Fixture() {
        qm::SetStringTableFolder(std::string(QM_TOP) + "/resources/strings");
        CHttpServerSettings open;
        open.root = web.root().string();
        open.allowListing = true;
        openSite = std::make_unique<CHttpSite>(open, &web.cameras);
        CHttpServerSettings locked = open;
        // One iteration: the fuzzer should spend its time on parsing, not on hashing.
        locked.passwordHash = HashHttpPassword("pw", 1);
        lockedSite = std::make_unique<CHttpSite>(locked, &web.cameras);
        realRoot = Real(web.root().string());
        realImages = Real(web.images().string());
    }

    static std::string Real(const std::string& path) {
        char resolved[4096];
        return realpath(path.c_str(), resolved) ? resolved : path;
    }

    qm::test::CWebFixture web;
    std::unique_ptr<CHttpSite> openSite;
    std::unique_ptr<CHttpSite> lockedSite;
    std::string realRoot;
    std::string realImages;
};

bool Below(const std::string& path, const std::string& folder) {
    return path.compare(0, folder.size() + 1, folder + "/") == 0;
}

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static Fixture fixture;
    if (size < 2) {
        return 0;
    }
    const size_t piece = 1 + data[0] % 16;
    CHttpSite& site = data[1] & 1 ? *fixture.lockedSite : *fixture.openSite;
    const std::string address = data[1] & 2 ? "127.0.0.2" : "127.0.0.1";
    const char* bytes = reinterpret_cast<const char*>(data + 2);
    size -= 2;

    std::time_t time = 0;
    ParseHttpDate(std::string(bytes, size), time);

    std::string answer;
    std::string opened;
    {
        CHttpConnection connection(site);
        bool complete = false;
        for (size_t at = 0; at < size && !complete; at += piece) {
            complete = connection.Receive(bytes + at, std::min(piece, size - at));
        }
        if (!complete) {
            return 0;
        }
        connection.ProcessRequest(address);
        const char* out = nullptr;
        size_t outSize = 0;
        while (connection.GetOutput(out, outSize)) {
            answer.append(out, outSize);
            connection.OnSent(outSize);
        }
        opened = connection.GetOpenedPath();
    }
    Check(answer.rfind("HTTP/1.0 ", 0) == 0, "the answer starts with a status line");
    size_t headerEnd = answer.find("\r\n\r\n");
    Check(headerEnd != std::string::npos, "the header ends");
    Check(answer.substr(0, headerEnd).find("HTTP/1.0 ", 1) == std::string::npos, "one status line");
    Check(answer.find(qm::test::CWebFixture::kCanary) == std::string::npos, "no canary");
    Check(opened.empty() || Below(opened, fixture.realRoot) || Below(opened, fixture.realImages) ||
              Below(opened, site.GetTemporaryFolder()),
          "opened files lie inside the root, the image folder or the page folder");
    return 0;
}
