/*
 * Tests CHttpPasswordChecker, which compares passwords with stored hashes on a worker thread and
 * hands each result back through a Deliver function. Here Deliver queues the result onto a
 * DispatchQueue that the test thread drains, so callbacks run on the owner's thread. The checker
 * lets each address have one check waiting and bounds how many addresses may wait. At its limit it
 * turns away addresses that guessed wrong lately, and deleting it drops checks not yet run. The
 * last test wires the checker into a site, so a login request sends nothing until the worker has
 * answered.
 */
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
    // The queue is captured by reference, so it must outlive the checker and every task it queues.
    return [&queue](std::function<void()> task) { queue.Queue(std::move(task)); };
}

TEST(HttpPasswordChecker, ResultsComeBackOnTheOwnersThreadInTheOrderAskedByEachAddress) {
    qm::DispatchQueue queue;
    // 1000 iterations keep each check quick enough for all five to finish within the wait.
    const std::string hash = HashHttpPassword("open sesame", 1000);
    const std::thread::id owner = std::this_thread::get_id();
    using Result = CHttpPasswordChecker::Result;
    std::vector<std::pair<int, Result>> results;
    {
        CHttpPasswordChecker checker(Into(queue));
        // Each guess goes to its own address, and the index is captured so results can be matched
        // to the order asked; the empty guess and the one with a character too many must both be
        // Wrong.
        const char* guesses[] = {"open", "open sesame", "", "open sesame!", "open sesame"};
        for (int i = 0; i < 5; ++i) {
            EXPECT_TRUE(checker.Check("10.0.0." + std::to_string(i), hash, guesses[i],
                                      [&, i](Result result) {
                                          EXPECT_EQ(std::this_thread::get_id(), owner);
                                          results.emplace_back(i, result);
                                      }));
        }
        // Callbacks only run while the test thread drains the queue, so this loop is what delivers
        // them; the checker is destroyed only after all five have arrived.
        EXPECT_TRUE(qm::test::RunQueueUntil(
            queue, [&] { return results.size() == 5; }, 60s));
    }
    const std::vector<std::pair<int, Result>> expected = {{0, Result::Wrong},
                                                          {1, Result::Verified},
                                                          {2, Result::Wrong},
                                                          {3, Result::Wrong},
                                                          {4, Result::Verified}};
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
            checker.Check("10.0.0." + std::to_string(i), hash, "guess",
                          [&](CHttpPasswordChecker::Result) { ++delivered; });
        }
    }
    // Only checks the worker finished and queued before the checker was destroyed can still be
    // delivered here; the rest were dropped, so fewer than 20 callbacks run.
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
        return checker.Check(
            address, hash, "guess",
            [&order, address](CHttpPasswordChecker::Result) { order.push_back(address); });
    };
    // Every flooding address gets one check waiting, and no more.
    std::vector<std::string> flooding;
    // Twenty addresses each get a check taken; the slow hash keeps most of them waiting.
    for (size_t i = 0; i < 20; ++i) {
        flooding.push_back("127.0.0." + std::to_string(10 + i));
        EXPECT_TRUE(ask(flooding.back()));
    }
    for (const std::string& address : flooding) {
        ask(address); // taken only when the worker took that address's first check meanwhile
        // A further check from the same address is refused while its earlier one still waits.
        EXPECT_FALSE(ask(address)) << address;
    }
    EXPECT_TRUE(ask("127.0.0.2")) << "another address is not turned away by the flood";
    EXPECT_TRUE(qm::test::RunQueueUntil(
        queue, [&] { return std::find(order.begin(), order.end(), "127.0.0.2") != order.end(); },
        120s));
    const size_t position =
        static_cast<size_t>(std::find(order.begin(), order.end(), "127.0.0.2") - order.begin());
    // The new address may wait behind at most one check from each flooding address plus the one
    // under way, so its position is at most 21.
    EXPECT_LE(position, flooding.size() + 1) << "at most one turn of each other address first";
    // The last bound: new addresses are turned away once as many wait as may.
    size_t taken = 0;
    // New addresses are asked until one is refused or twice the limit is passed; up to 21 earlier
    // addresses may still hold places, hence the lower bound, and ones the worker took meanwhile
    // free places, hence the upper one.
    while (taken <= 2 * CHttpPasswordChecker::kMaxWaitingAddresses &&
           ask("10.9." + std::to_string(taken / 256) + "." + std::to_string(taken % 256))) {
        ++taken;
    }
    EXPECT_GE(taken, CHttpPasswordChecker::kMaxWaitingAddresses - 21);
    EXPECT_LE(taken, CHttpPasswordChecker::kMaxWaitingAddresses + 2);
}

// Once as many checks wait as may, an address that guessed wrong lately is turned away at once,
// while one that did not takes the place of the newest guess and is checked next.
TEST(HttpPasswordChecker, AtItsLimitGuessersAreTurnedAwayAndAnotherAddressGoesFirst) {
    using Result = CHttpPasswordChecker::Result;
    qm::DispatchQueue queue;
    const std::string quick = HashHttpPassword("right", 1000);
    // Slow enough that the checks below are still waiting while more are asked.
    const std::string slow = HashHttpPassword("right", 200000);
    // Four waiting checks and eight guessers let the test reach the limit with few slow hashes.
    constexpr size_t kMaxWaiting = 4;
    constexpr size_t kGuessers = 8;
    CHttpPasswordChecker checker(Into(queue), kMaxWaiting);
    std::vector<std::pair<std::string, Result>> results;
    auto ask = [&](const std::string& address, const std::string& hash,
                   const std::string& password) {
        return checker.Check(address, hash, password, [&results, address](Result result) {
            results.emplace_back(address, result);
        });
    };
    auto guesser = [](size_t i) { return "127.0.0." + std::to_string(10 + i); };
    // Each guesser first gets a quick Wrong and the test waits for it, so every guesser has
    // guessed wrong lately before the slow round starts.
    for (size_t i = 0; i < kGuessers; ++i) {
        ASSERT_TRUE(ask(guesser(i), quick, "guess"));
        ASSERT_TRUE(qm::test::RunQueueUntil(
            queue, [&] { return results.size() == i + 1; }, 60s));
    }
    results.clear();

    size_t refusedAtOnce = 0;
    for (size_t i = 0; i < kGuessers; ++i) {
        // At most kMaxWaiting checks can wait and one can be under way, so at least 8 - 4 - 1 = 3
        // guessers are refused at once.
        refusedAtOnce += ask(guesser(i), slow, "guess again") ? 0 : 1;
    }
    EXPECT_GE(refusedAtOnce, kGuessers - kMaxWaiting - 1);
    // The newcomer takes the place of the newest waiting guess, which is then delivered
    // TurnedAway.
    EXPECT_TRUE(ask("127.0.0.2", slow, "right")) << "an address that did not guess finds room";
    ASSERT_TRUE(qm::test::RunQueueUntil(
        queue, [&] { return !results.empty() && results.back().first == "127.0.0.2"; }, 120s));

    std::vector<std::string> checkedBefore;
    int turnedAway = 0;
    // Only guessers may be turned away, and any other guesser result delivered before the
    // newcomer's must be a Wrong from a check already under way.
    for (const auto& [address, result] : results) {
        if (result == Result::TurnedAway) {
            ++turnedAway;
            EXPECT_NE(address, "127.0.0.2");
        } else if (address != "127.0.0.2") {
            EXPECT_EQ(result, Result::Wrong) << address;
            checkedBefore.push_back(address);
        }
    }
    EXPECT_EQ(results.back().second, Result::Verified);
    EXPECT_EQ(turnedAway, 1) << "one guess gave up its place";
    EXPECT_LE(checkedBefore.size(), 1u) << "only the check under way went first";
}

// A site whose passwords are compared on the checker's thread, with a connection that records
// when its answer became ready.
class CWorkerSite : public CHttpSite {
public:
    // Routes this site's password checks to the worker, with results queued onto the test's queue.
    CWorkerSite(CHttpServerSettings settings, CHttpCameraDirectory* cameras,
                qm::DispatchQueue& queue)
        : CHttpSite(std::move(settings), cameras) {
        CheckPasswordsOnWorker(Into(queue));
    }
    // Password checks are stopped here, while the CHttpSite part still exists.
    ~CWorkerSite() override { StopPasswordChecks(); }
};

class CWaitingConnection : public CHttpConnection {
public:
    using CHttpConnection::CHttpConnection;
    int ready = 0;

    // Drains all buffered output, marking each piece as sent so GetOutput moves on to the next.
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
    // Counts answer-ready notifications so the test can see each connection is told exactly once.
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
    // The right password on the login page leaves the connection waiting, with nothing to send
    // until the worker answers.
    request(right, "/login.htm?Password=pw", "127.0.0.1");
    EXPECT_TRUE(right.IsWaitingForLogin());
    EXPECT_EQ(right.Answer(), "") << "nothing is sent before the check is done";
    auto gone = std::make_unique<CWaitingConnection>(site);
    request(*gone, "/login.htm?Password=wrong", "127.0.0.2");
    EXPECT_TRUE(gone->IsWaitingForLogin());
    // This connection is destroyed while its check is pending; its result must then reach no
    // connection.
    gone.reset();
    CWaitingConnection wrong(site);
    request(wrong, "/index.htm?Password=wrong", "127.0.0.3");

    EXPECT_TRUE(qm::test::RunQueueUntil(
        queue, [&] { return right.ready != 0 && wrong.ready != 0; }, 60s));
    // Running anything still queued shows that no second notification arrives for either
    // connection.
    queue.RunPending();
    EXPECT_EQ(right.ready, 1);
    EXPECT_EQ(wrong.ready, 1);
    const std::string accepted = right.Answer();
    // Accepted is a 302 to the root carrying the session cookie; refused is a redirect to the
    // login page with Refused=1 and the asked page as Target, and no cookie.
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
    // Once verified, the same password from another address is answered without waiting for the
    // worker.
    EXPECT_FALSE(remembered.IsWaitingForLogin()) << "a verified password is not hashed again";
}

} // namespace
