/*
 * Checks the action handler's rate limits and outcomes for uploads, window minimising and SMTP
 * mail, using engine services built from fakes and a fake clock. The fixture installs the upload,
 * SMTP, minimise and status-window services before the camera reads its records, then opens the
 * rate limits so each test starts unlimited. CompletePicture feeds a saved motion picture through
 * CompleteImage, the path that starts a due upload. A status pane collects the texts the handler
 * sends to the message pane.
 */
#include "engine/action_handler.h"
#include "engine/status_text.h"
#include "image_store_camera.h"
#include "platform/dispatch_queue.h"
#include "platform/tick_clock.h"
#include "support/scoped_engine_services.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using qm::test::ImageStoreCamera;

constexpr std::time_t kStart = 1734141786;

// An upload that starts or refuses as the test says, counting the attempts.
struct FakeUpload : CUploadJob {
    // Holds references into the fixture, so a test can change the outcome of later starts after
    // the handler has made its single job.
    explicit FakeUpload(int& starts, bool& startSucceeds)
        : m_starts(starts), m_startSucceeds(startSucceeds) {}
    BOOL StartUpload() override {
        ++m_starts;
        return m_startSucceeds ? TRUE : FALSE;
    }
    // Never running, so each completed picture may start the upload again.
    BOOL IsRunning() const override { return FALSE; }
    int& m_starts;
    bool& m_startSucceeds;
};

// An SMTP server that connects and sends as the test says.
struct FakeSmtp : CSmtpSession {
    explicit FakeSmtp(bool connects) : m_connects(connects) {}
    BOOL Connect(const std::string&, const std::string&) override {
        // The error text is set on every connect and is what GetLastErrorText gives back; a
        // refused connect leaves the text the mail test expects in the pane.
        m_error = m_connects ? "OK" : "connect: Connection refused";
        return m_connects ? TRUE : FALSE;
    }
    BOOL SendMail(const CAlarmMail&) override { return TRUE; }
    std::string GetLastErrorText() const override { return m_error; }
    void Disconnect() override {}
    bool m_connects;
    std::string m_error;
};

// The main frame's message pane.
struct StatusPane : qm::MessageTarget {
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM) override {
        if (message == UM_SETSTATUSTEXT) {
            // wParam carries the address of a std::string, which is copied at once.
            m_texts.push_back(*reinterpret_cast<const std::string*>(wParam));
        }
        return 0;
    }
    std::vector<std::string> m_texts;
};

class ActionLimits : public ::testing::Test {
protected:
    // Services are installed before ScanAndRead, so the camera reads its records with the fake
    // upload, SMTP and status pane in place.
    ActionLimits() {
        qm::SetTimeSource([this] { return m_now; });
        qm::EngineServices services;
        services.transports.makeUploadJob = [this](CCameraContext&,
                                                   CActionTransports::ConnectionRelease) {
            ++m_jobsMade;
            return std::make_unique<FakeUpload>(m_starts, m_startSucceeds);
        };
        services.transports.openSmtp = [this](const std::string&, int) {
            return std::make_unique<FakeSmtp>(m_smtpConnects);
        };
        services.alarm.minimizeForegroundWindow = [this] { ++m_minimized; };
        services.statusWindow = m_paneHandle.Get();
        m_services.emplace(services);
        m_camera.ScanAndRead();
        // Reading posts progress texts to the pane; clearing them leaves only what the tests
        // cause.
        m_pane.m_texts.clear(); // the reader's progress
        EditEvents([&](CEventSettings& events) { events.m_freeSpaceMinimum = 0; });
        Handler().OpenRateLimits();
    }
    ~ActionLimits() override {
        // The services go before the clock, reversing the order in which they were set up.
        m_services.reset();
        qm::SetTimeSource({});
    }

    template <typename Change> void EditEvents(Change change) {
        m_camera.Doc().Records().Edit(
            [&](CCameraRecordSet& records) { change(records.m_eventSettings); });
    }
    template <typename Change> void EditUpload(Change change) {
        m_camera.Doc().Records().Edit(
            [&](CCameraRecordSet& records) { change(records.m_uploadSettings); });
    }
    CActionHandler& Handler() { return m_camera.Doc().m_actionHandler; }

    // A saved motion picture whose work is completed, as the image worker does it.
    void CompletePicture() {
        auto entry = m_camera.NewPicture(EVT_MOTION, m_now, 16, 16);
        entry->Save(FMT_JPG);
        CImageEntry* record = entry.get();
        m_camera.Doc().AppendImage(std::move(entry));
        Handler().CompleteImage(record);
    }

    // A plain time_t: in this file the clock is read only on the test's thread.
    std::time_t m_now = kStart;
    qm::DispatchQueue m_queue;
    ImageStoreCamera m_camera;
    int m_jobsMade = 0;
    int m_starts = 0;
    bool m_startSucceeds = true;
    bool m_smtpConnects = true;
    int m_minimized = 0;
    StatusPane m_pane;
    // Declared after m_pane, so the handle refers to a pane that is already built.
    qm::WindowHandle m_paneHandle{m_pane};
    std::optional<qm::test::ScopedEngineServices> m_services;
};

// With "Use Timeout" the due flag goes whatever happens; without it an upload that fails to
// start stays due and is tried again with the next completed picture.
TEST_F(ActionLimits, UploadRateLimitAndRetry) {
    struct Case {
        const char* name;
        BOOL useTimeout;
        int secondsSinceLastUpload; // -1: no upload yet
        bool startSucceeds;
        int starts;
        bool dueAfter;
    };
    const Case cases[] = {
        {"first upload", TRUE, -1, true, 1, false},
        {"start refused, rate limited", TRUE, -1, false, 1, false},
        {"within the timeout", TRUE, 599, true, 0, false},
        {"timeout just over", TRUE, 600, true, 1, false},
        {"no rate limit, just uploaded", FALSE, 1, true, 1, false},
        {"start refused, no rate limit", FALSE, -1, false, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_starts = 0;
        m_startSucceeds = c.startSucceeds;
        EditUpload([&](CUploadSettings& upload) {
            upload.m_rateLimitOn = c.useTimeout;
            upload.m_rateLimit = 600;
        });
        Handler().OpenRateLimits();
        // With -1 the last upload stays as OpenRateLimits left it, which counts as no upload yet.
        if (c.secondsSinceLastUpload >= 0) {
            Handler().m_lastUpload.store(m_now - c.secondsSinceLastUpload);
        }
        const std::time_t lastBefore = Handler().m_lastUpload.load();
        Handler().SetUploadDue();
        CompletePicture();
        EXPECT_EQ(m_starts, c.starts);
        EXPECT_EQ(Handler().IsUploadDue() != FALSE, c.dueAfter);
        // The last-upload time moves to now only when a start was attempted and succeeded.
        EXPECT_EQ(Handler().m_lastUpload.load(), c.starts && c.startSucceeds ? m_now : lastBefore);
    }
    // All six cases share the one job made for the first upload.
    EXPECT_EQ(m_jobsMade, 1) << "one job per camera";

    // The upload left due starts with the next completed picture, without a new one asking.
    m_startSucceeds = true;
    m_now += 5;
    CompletePicture();
    EXPECT_EQ(m_starts, 2);
    EXPECT_FALSE(Handler().IsUploadDue());
    EXPECT_EQ(Handler().m_lastUpload.load(), m_now);
}

// No on-switch is set, yet a second minimise 599 s later is ignored and one at exactly 600 s goes
// through.
TEST_F(ActionLimits, MinimiseIsAlwaysRateLimited) {
    EditEvents([&](CEventSettings& events) { events.m_minimizeRateLimit = 600; });
    Handler().MinimizeForegroundWindow();
    EXPECT_EQ(m_minimized, 1);
    m_now += 599;
    Handler().MinimizeForegroundWindow();
    EXPECT_EQ(m_minimized, 1);
    m_now += 1;
    Handler().MinimizeForegroundWindow();
    EXPECT_EQ(m_minimized, 2);
    EXPECT_EQ(Handler().m_lastMinimize.load(), m_now);
}

TEST_F(ActionLimits, SmtpMailNeedsAnAddressAndShowsItsOutcome) {
    auto entry = m_camera.NewPicture(EVT_MOTION, m_now, 16, 16);
    entry->Save(FMT_JPG);

    EditEvents([&](CEventSettings& events) { events.m_mailRecipients.clear(); });
    // With no recipient, 2006 is returned and nothing is shown in the pane.
    EXPECT_EQ(Handler().SendMailSmtp(entry.get(), {entry.get()}), 2006);
    EXPECT_TRUE(m_pane.m_texts.empty());

    EditEvents([&](CEventSettings& events) { events.m_mailRecipients = {"guard@example.com"}; });
    EXPECT_EQ(Handler().SendMailSmtp(entry.get(), {entry.get()}), 0);
    // The pane is expected to show exactly this text, spelling included.
    EXPECT_EQ(m_pane.m_texts, std::vector<std::string>{"Mail was succsessfully sent."});

    m_smtpConnects = false;
    // A refused connect returns 1 and shows the SMTP session's own error text, even with no
    // attachments.
    EXPECT_EQ(Handler().SendMailSmtp(entry.get(), {}), 1);
    ASSERT_EQ(m_pane.m_texts.size(), 2u);
    EXPECT_EQ(m_pane.m_texts[1], "connect: Connection refused");
}

} // namespace
