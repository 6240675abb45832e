#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "support/private_display.h"
#include "support/program_process.h"
#include "support/temp_dir.h"

#include <array>
#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sys/wait.h>

namespace {

using namespace std::chrono_literals;

const std::string kProgramKey = "SOFTWARE\\Merrowin\\Quillmere";
// A start, and the sanitizers' leak check at the end, on a machine whose cores are all busy.
constexpr auto kStart = 180s;
constexpr auto kEndAfterClose = 60s;

using StoredPosition = std::array<LONG, 4>;

class MainFramePositionRun : public testing::Test {
protected:
    void SetUp() override {
        qm::SetProfileKey(kProgramKey);
        m_key.Create(kProgramKey);
        const std::string camera = (m_dir / "Door.qlm").string();
        std::ofstream(camera) << "[Capture Settings]\nDevice Name = Test Pattern\nSourceType = 1\n"
                              << "[Save Image]\nDirectory = " << (m_dir / "Images").string()
                              << "/\n";
        m_key.WriteString("Open1", camera);
        m_key.WriteDword("DisableTaskbarIcon", 1);
    }

    // Starts the program, waits for its main window and ends it as the desktop's log-out does;
    // the frame's place as it stored it.
    std::optional<StoredPosition> StartAndEnd() {
        qm::test::ProgramProcess program("quillmere");
        if (!qm::test::WaitFor([&] { return qm::test::HasWindowTitled(program, "^Quillmere$"); },
                               kStart)) {
            return std::nullopt;
        }
        program.Signal(SIGTERM);
        const std::optional<int> status = program.WaitEnd(kEndAfterClose);
        if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
            return std::nullopt;
        }
        StoredPosition position{};
        DWORD size = sizeof position;
        if (!m_key.ReadBinary("Position", position.data(), size) || size != sizeof position) {
            return std::nullopt;
        }
        return position;
    }

    qm::test::TempDir m_dir;
    CRegistry m_key{HKEY_CURRENT_USER};
};

// The window manager's borders reach the toolkit only once the frame shows, after the size was
// set from the stored one: the next start must still make the same window, not one a few
// pixels taller each time.
TEST_F(MainFramePositionRun, AStartRestoresTheWindowThePreviousStored) {
    qm::test::PrivateDisplay display(true);
    ASSERT_TRUE(display.Ready());

    const std::optional<StoredPosition> first = StartAndEnd();
    ASSERT_TRUE(first.has_value()) << "the first start shows its window and stores its place";
    const std::optional<StoredPosition> second = StartAndEnd();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, *first) << "stored height " << (*first)[3] - (*first)[1] << ", then "
                               << (*second)[3] - (*second)[1];
}

} // namespace
