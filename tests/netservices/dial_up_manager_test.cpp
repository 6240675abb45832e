/*
 * Tests CDialUpManager and the RAS enumeration helpers against a shell script named nmcli that is
 * kept in files. The fixture seeds its profile, active and call files before each test. Dial and
 * HangUp then run the script, and the tests read back the recorded command lines and the state
 * files. Together they pin down reference-counted dialling, taking down only connections this
 * manager brought up, passing passwords through a private file, filtering profiles down to gsm and
 * vpn types, and failing at once when nmcli cannot be found.
 */
#include "netservices/dial_up_manager.h"
#include "platform/nmcli_ras.h"
#include "support/fake_program.h"
#include "support/temp_dir.h"
#include "support/test_camera.h"

#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>

namespace {

using qm::test::FakeProgram;
using testing::HasSubstr;
using testing::Not;

// A NetworkManager in files beside the script: "profiles" and "active" hold "name:type" lines,
// "calls" every command line it got; "Failing" cannot be brought up. It keeps the password
// file it was given, and that file's mode, as "secrets" and "secrets-mode".
constexpr char kFakeNmcli[] = R"(dir=$(dirname "$0")
printf '%s\n' "$*" >> "$dir/calls"
if [ "$1" = "-t" ]; then
    if [ "$6" = "--active" ]; then cat "$dir/active"; else cat "$dir/profiles"; fi
    exit 0
fi
if [ "$1" = "--wait" ]; then shift 2; fi
name=$4
case "$2" in
up)
    if [ -n "$6" ]; then
        cat "$6" > "$dir/secrets"
        stat -c %a "$6" > "$dir/secrets-mode"
        echo "$6" > "$dir/secrets-path"
    fi
    if [ "$name" = Failing ]; then
        echo "Error: Connection activation failed: No carrier." >&2
        exit 4
    fi
    grep "^$name:" "$dir/profiles" >> "$dir/active"
    ;;
down)
    if ! grep -q "^$name:" "$dir/active"; then
        echo "Error: '$name' is not an active connection." >&2
        exit 10
    fi
    grep -v "^$name:" "$dir/active" > "$dir/active.new"
    mv "$dir/active.new" "$dir/active"
    ;;
*) exit 2 ;;
esac)";

// Each test gets a fresh script folder and manager, so lock counts and the call log start empty.
class DialUp : public testing::Test {
protected:
    DialUp() : m_nmcli("nmcli", kFakeNmcli) {
        // Six profiles: only the gsm and vpn ones count as dial-up entries. Wired and WiFi are
        // already active, so they must never appear in entry lists or be touched.
        Write("profiles", "Wired connection 1:802-3-ethernet\nHome WiFi:802-11-wireless\n"
                          "Mobile:gsm\nOffice VPN:vpn\nFailing:gsm\nUsers VPN:vpn\n");
        Write("active", "Wired connection 1:802-3-ethernet\nHome WiFi:802-11-wireless\n");
        // The call log is emptied so that UpsAndDowns sees only this test's commands.
        Write("calls", "");
    }

    void Write(const std::string& file, const std::string& content) {
        std::ofstream(m_nmcli.Folder() / file) << content;
    }
    // The up and down commands nmcli got, in order.
    std::vector<std::string> UpsAndDowns() {
        std::istringstream calls(m_nmcli.Read("calls"));
        std::vector<std::string> commands;
        std::string line;
        while (std::getline(calls, line)) {
            if (line.find("connection up") != std::string::npos ||
                line.find("connection down") != std::string::npos) {
                commands.push_back(line);
            }
        }
        return commands;
    }
    // The user is always "user" and the fourth argument is empty; only the entry and the password
    // vary between tests.
    BOOL Dial(const std::string& entry, const std::string& password = "") {
        return m_manager.Dial(entry, "user", password, "", m_resultText);
    }

    FakeProgram m_nmcli;
    CDialUpManager m_manager;
    std::string m_resultText;
};

TEST_F(DialUp, TwoUsersOfOneEntryDialOnceAndTheLastHangUpTakesItDown) {
    ASSERT_TRUE(Dial("Mobile"));
    EXPECT_EQ(m_resultText, "Successfully connected.");
    ASSERT_TRUE(Dial("Mobile"));
    EXPECT_EQ(m_manager.GetLockCount(), 2);
    // The first HangUp only lowers the count from 2 to 1, so the log still holds just the single
    // up.
    EXPECT_TRUE(m_manager.HangUp());
    EXPECT_EQ(UpsAndDowns(), std::vector<std::string>{"--wait 90 connection up id Mobile"});
    EXPECT_TRUE(m_manager.HangUp());
    EXPECT_EQ(m_manager.GetLockCount(), 0);
    EXPECT_EQ(UpsAndDowns(), (std::vector<std::string>{"--wait 90 connection up id Mobile",
                                                       "connection down id Mobile"}));
}

TEST_F(DialUp, FailedDialKeepsTheCountAndIsTakenDownAgain) {
    ASSERT_TRUE(Dial("Mobile"));
    // The script's stderr line becomes the result text. The failed entry is not counted, yet a
    // down is still sent for it, which the script rejects because it is not active.
    EXPECT_FALSE(Dial("Failing"));
    EXPECT_EQ(m_resultText, "Error: Connection activation failed: No carrier.");
    EXPECT_EQ(m_manager.GetLockCount(), 1);
    EXPECT_EQ(UpsAndDowns().back(), "connection down id Failing");
}

TEST_F(DialUp, FailedDialOfAnotherEntryIsDialledAgainNextTime) {
    ASSERT_TRUE(Dial("Mobile"));
    EXPECT_FALSE(Dial("Failing"));
    EXPECT_FALSE(Dial("Failing"));
    EXPECT_EQ(m_manager.GetLockCount(), 1);
    // Failing is brought up again on every attempt because no failure is remembered, while Mobile,
    // already up, is only counted on the second Dial.
    ASSERT_TRUE(Dial("Mobile"));
    EXPECT_EQ(m_manager.GetLockCount(), 2);
    std::vector<std::string> commands = UpsAndDowns();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "--wait 90 connection up id Failing"),
              2);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "--wait 90 connection up id Mobile"), 1);
}

TEST_F(DialUp, HangUpTakesDownOnlyWhatThisProgramBroughtUp) {
    Write("active", "Wired connection 1:802-3-ethernet\nUsers VPN:vpn\n");
    ASSERT_TRUE(Dial("Office VPN"));
    // The user's own VPN is already up: used as it is, never dialled or taken down.
    ASSERT_TRUE(Dial("Users VPN"));
    EXPECT_TRUE(m_manager.HangUp());
    EXPECT_TRUE(m_manager.HangUp());
    // At a count of 0, HangUp still succeeds and sends nothing.
    EXPECT_TRUE(m_manager.HangUp()); // at 0 already
    EXPECT_EQ(UpsAndDowns(), (std::vector<std::string>{"--wait 90 connection up id Office VPN",
                                                       "connection down id Office VPN"}));
    // The active file ends exactly as the test set it, showing that the user's VPN survived.
    EXPECT_EQ(m_nmcli.Read("active"), "Wired connection 1:802-3-ethernet\nUsers VPN:vpn\n");
}

TEST_F(DialUp, PasswordTravelsInAPrivateFileThatIsRemovedAfterwards) {
    ASSERT_TRUE(Dial("Office VPN", "s3cret pass"));
    EXPECT_THAT(m_nmcli.Read("calls"), Not(HasSubstr("s3cret")));
    // The script copies the password file, so its name, content format and mode 600 can be checked
    // after the manager has deleted it.
    EXPECT_EQ(m_nmcli.Read("secrets"), "vpn.secrets.password:s3cret pass\n");
    EXPECT_EQ(m_nmcli.Read("secrets-mode"), "600\n");
    std::string path = m_nmcli.Read("secrets-path");
    ASSERT_FALSE(path.empty());
    // Drops the newline that echo added, leaving the bare path.
    path.pop_back();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_THAT(m_nmcli.Read("calls"),
                HasSubstr("connection up id Office VPN passwd-file " + path));
}

TEST_F(DialUp, DialInUsesTheCamerasEntryAndPassword) {
    qm::test::TestCamera camera;
    // DialIn takes its entry, user and password from the camera's RAS settings, not from
    // arguments.
    camera.Records().Edit([&](CCameraRecordSet& records) {
        records.m_rasSettings.m_entry = "Office VPN";
        records.m_rasSettings.m_userName = "cam";
        records.m_rasSettings.m_password = "camera secret";
    });
    ASSERT_TRUE(m_manager.DialIn(camera));
    EXPECT_EQ(m_manager.GetLockCount(), 1);
    EXPECT_EQ(m_nmcli.Read("secrets"), "vpn.secrets.password:camera secret\n");
}

TEST_F(DialUp, EntriesAndConnectionsAreDialUpAndVpnProfilesOnly) {
    std::vector<std::string> entries;
    ASSERT_TRUE(qm::RasEnumEntries(entries));
    // The entries come in profile-file order and include only gsm and vpn types. Connections list
    // only active entries of those types, so the wired and WiFi connections are absent.
    EXPECT_EQ(entries, (std::vector<std::string>{"Mobile", "Office VPN", "Failing", "Users VPN"}));
    ASSERT_TRUE(Dial("Mobile"));
    std::vector<std::string> connections;
    ASSERT_TRUE(qm::RasEnumConnections(connections));
    EXPECT_EQ(connections, std::vector<std::string>{"Mobile"});
}

TEST(DialUpWithoutNmcli, EveryCallFailsAtOnce) {
    qm::test::TempDir empty;
    // While noPrograms holds, the empty folder stands in for the program path, so nmcli cannot be
    // found. Resetting it before the last check restores the program path.
    std::optional<qm::test::ScopedPath> noPrograms(std::in_place, empty.Path().string());
    CDialUpManager manager;
    std::string resultText;
    EXPECT_FALSE(manager.Dial("Mobile", "", "", "", resultText));
    EXPECT_FALSE(manager.HangUp());
    std::vector<std::string> names;
    EXPECT_FALSE(qm::RasEnumEntries(names));
    EXPECT_FALSE(qm::RasEnumConnections(names));
    noPrograms.reset();
    // A dial that could not start must leave the count at zero.
    EXPECT_EQ(manager.GetLockCount(), 0);
}

} // namespace
