#include "netservices/http_connection.h"
#include "netservices/http_password.h"
#include "netservices/http_password_checker.h"
#include "netservices/http_site.h"
#include "netservices/http_test_site.h"
#include "platform/dispatch_queue.h"
#include "support/queue_events.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Results reach the owner through a queue that the test's thread runs.
CHttpPasswordChecker::Deliver Into(qm::DispatchQueue& queue) {
    return [&queue](std::function<void()> task) { queue.Queue(std::move(task)); };
}

TEST(HttpPasswordChecker, ResultsComeBackOnTheOwnersThreadInTheOrderAskedByEachAddress) {
    qm::DispatchQueue queue;
    const std::string hash = HashHttpPassword("open sesame", 1000);
    const std::thread::id owner = std::this_thread::get_id();
    std::vector<std::pair<int, bool>> results;
    {
        CHttpPasswordChecker checker(Into(queue));
        const char* guesses[] = {"open", "open sesame", "", "open sesame!", "open sesame"};
        for (int i = 0; i < 5; ++i) {
            EXPECT_TRUE(checker.Check("10.0.0." + std::to_string(i), hash, guesses[i],
                                      [&, i](bool verified) {
                                          EXPECT_EQ(std::this_thread::get_id(), owner);
                                          results.emplace_back(i, verified);
                                      }));
        }
        EXPECT_TRUE(qm::test::RunQueueUntil(
            queue, [&] { return results.size() == 5; }, 60s));
    }
    const std::vector<std::pair<int, bool>> expected = {
        {0, false}, {1, true}, {2, false}, {3, false}, {4, true}};
    EXPECT_EQ(results, expected);
}

TEST(HttpPasswordChecker, DeletingItWithChecksWaitingDropsThem) {
    qm::DispatchQueue queue;
    // Slow enough that most checks are still waiting when the checker goes.
    const std::string hash = HashHttpPassword("x", 200000);
    int delivered = 0;
    {
        CHttpPasswordChecker checker(Into(queue));
        for (int i = 0; i < 20; ++i) {
            checker.Check("10.0.0." + std::to_string(i), hash, "guess", [&](bool) { ++delivered; });
        }
    }
    queue.RunPending();
    EXPECT_LT(delivered, 20);
}

TEST(HttpPasswordChecker, AnAddressWaitsBehindItsOwnChecksNotBehindAFloodFromOthers) {
    qm::DispatchQueue queue;
    // Slow enough that the checks below are still waiting while more are asked.
    const std::string hash = HashHttpPassword("x", 200000);
    std::vector<std::string> order;
    CHttpPasswordChecker checker(Into(queue));
    auto ask = [&](const std::string& address) {
        return checker.Check(address, hash, "guess",
                             [&order, address](bool) { order.push_back(address); });
    };
    // Every flooding address gets one check waiting, and no more.
    std::vector<std::string> flooding;
    for (size_t i = 0; i < 20; ++i) {
        flooding.push_back("127.0.0." + std::to_string(10 + i));
        EXPECT_TRUE(ask(flooding.back()));
    }
    for (const std::string& address : flooding) {
        ask(address); // taken only when the worker took that address's first check meanwhile
        EXPECT_FALSE(ask(address)) << address;
    }
    EXPECT_TRUE(ask("127.0.0.2")) << "another address is not turned away by the flood";
    EXPECT_TRUE(qm::test::RunQueueUntil(
        queue, [&] { return std::find(order.begin(), order.end(), "127.0.0.2") != order.end(); },
        120s));
    const size_t position =
        static_cast<size_t>(std::find(order.begin(), order.end(), "127.0.0.2") - order.begin());
    EXPECT_LE(position, flooding.size() + 1) << "at most one turn of each other address first";
    // The last bound: new addresses are turned away once as many wait as may.
    size_t taken = 0;
    while (taken <= 2 * CHttpPasswordChecker::kMaxWaitingAddresses &&
           ask("10.9." + std::to_string(taken / 256) + "." + std::to_string(taken % 256))) {
        ++taken;
    }
    EXPECT_GE(taken, CHttpPasswordChecker::kMaxWaitingAddresses - 21);
    EXPECT_LE(taken, CHttpPasswordChecker::kMaxWaitingAddresses + 2);
}

// A site whose passwords are compared on the checker's thread, with a connection that records
// when its answer became ready.
class CWorkerSite : public CHttpSite {
public:
    CWorkerSite(CHttpServerSettings settings, CHttpCameraDirectory* cameras,
                qm::DispatchQueue& queue)
        : CHttpSite(std::move(settings), cameras) {
        CheckPasswordsOnWorker(Into(queue));
    }
    ~CWorkerSite() override { StopPasswordChecks(); }
};

class CWaitingConnection : public CHttpConnection {
public:
    using CHttpConnection::CHttpConnection;
    int ready = 0;

    std::string Answer() {
        std::string answer;
        const char* data = nullptr;
        size_t size = 0;
        while (GetOutput(data, size)) {
            answer.append(data, size);
            OnSent(size);
        }
        return answer;
    }

protected:
    void OnAnswerReady() override { ++ready; }
};

TEST(HttpPasswordChecker, LoginWaitsForTheWorkerAndAGoneConnectionIsNotReached) {
    qm::DispatchQueue queue;
    qm::test::CWebFixture web;
    CHttpServerSettings settings;
    settings.root = web.root().string();
    settings.passwordHash = HashHttpPassword("pw", 1000);
    CWorkerSite site(settings, &web.cameras, queue);

    auto request = [&](CWaitingConnection& connection, const std::string& url,
                       const std::string& address) {
        const std::string text = "GET " + url + " HTTP/1.0\r\n\r\n";
        ASSERT_TRUE(connection.Receive(text.data(), text.size()));
        connection.ProcessRequest(address);
    };
    CWaitingConnection right(site);
    request(right, "/login.htm?Password=pw", "127.0.0.1");
    EXPECT_TRUE(right.IsWaitingForLogin());
    EXPECT_EQ(right.Answer(), "") << "nothing is sent before the check is done";
    auto gone = std::make_unique<CWaitingConnection>(site);
    request(*gone, "/login.htm?Password=wrong", "127.0.0.2");
    EXPECT_TRUE(gone->IsWaitingForLogin());
    gone.reset();
    CWaitingConnection wrong(site);
    request(wrong, "/index.htm?Password=wrong", "127.0.0.3");

    EXPECT_TRUE(qm::test::RunQueueUntil(
        queue, [&] { return right.ready != 0 && wrong.ready != 0; }, 60s));
    queue.RunPending();
    EXPECT_EQ(right.ready, 1);
    EXPECT_EQ(wrong.ready, 1);
    const std::string accepted = right.Answer();
    EXPECT_EQ(accepted.rfind("HTTP/1.0 302", 0), 0u) << accepted;
    EXPECT_NE(accepted.find("Set-Cookie: QmSession="), std::string::npos) << accepted;
    EXPECT_NE(accepted.find("Location: /\r\n"), std::string::npos) << accepted;
    const std::string refused = wrong.Answer();
    EXPECT_NE(refused.find("Location: /login.htm?Refused=1&Target=/index.htm\r\n"),
              std::string::npos)
        << refused;
    EXPECT_EQ(refused.find("Set-Cookie"), std::string::npos) << refused;

    CWaitingConnection remembered(site);
    request(remembered, "/index.htm?Password=pw", "127.0.0.4");
    EXPECT_FALSE(remembered.IsWaitingForLogin()) << "a verified password is not hashed again";
}

} // namespace
