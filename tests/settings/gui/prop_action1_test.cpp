/*
 * Tests the first action page of the camera settings sheet. It checks that a test run of the
 * program passes the picture name and keyword values as whole arguments, that a program that
 * cannot start gives one message, and that Apply writes the program fields while running is
 * unchecked. Each test builds a sheet holding one CPropAction1 page over a DocumentCamera. Message
 * boxes are collected into a list instead of being shown. A shell script in a temporary folder
 * records the arguments it is started with.
 */
#include "engine/keyword_expansion.h"
#include "platform/user_services.h"
#include "settings/gui/prop_action1.h"
#include "support/document_camera.h"
#include "support/program_process.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

namespace {

using namespace std::chrono_literals;

// Writes each argument it gets on a line of its own into the file named by its first argument.
constexpr char kRecorder[] = "#!/bin/sh\nout=$1\nshift\nfor a in \"$@\"; do printf '%s\\n' "
                             "\"$a\" >> \"$out.part\"; done\nmv \"$out.part\" \"$out\"\n";

class PropAction1 : public ::testing::Test {
protected:
    void SetUp() override {
        // Returning IDOK lets the page carry on as if the user had confirmed; TearDown installs an
        // empty set of services again.
        qm::InstallUserServices({.messageBox = [this](const std::string& text, UINT) {
            m_messages.push_back(text);
            return qm::IDOK;
        }});
        // The script's path holds a space, so the test can only pass if the page starts the path
        // as a single program.
        m_script = m_files.Path() / "record args";
        std::ofstream(m_script) << kRecorder;
        // owner_all gives the owner read, write and execute; without execute the script could not
        // be started at all.
        std::filesystem::permissions(m_script, std::filesystem::perms::owner_all);
        m_page = new CPropAction1(&m_camera.Doc());
        // The page takes its test picture from this hook, so the picture name in the expected
        // output comes from the picture added here.
        m_page->m_makeTestImage = [this] { return &m_camera.AddPicture(EVT_TIMER, 5); };
        m_sheet.AddPage(m_page);
        m_sheet.Show();
    }
    void TearDown() override {
        m_sheet.Destroy();
        qm::InstallUserServices({});
    }
    void Set(int id, const std::string& text) {
        static_cast<wxTextCtrl*>(m_page->FindWindow(id))->SetValue(wxString::FromUTF8(text));
    }
    std::string WaitForOutput(const std::filesystem::path& path) {
        // The script writes to a ".part" file and renames it at the end, so once the path exists
        // its content is complete.
        qm::test::WaitFor([&] { return std::filesystem::exists(path); }, 10s);
        std::ifstream file(path);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    qm::test::DocumentCamera m_camera;
    qm::test::TempDir m_files;
    std::filesystem::path m_script;
    std::vector<std::string> m_messages;
    CPropertySheet& m_sheet = *new CPropertySheet(nullptr, "Sheet");
    CPropAction1* m_page = nullptr;
};

TEST_F(PropAction1, TestRunGetsThePictureNameAndKeywordValuesAsWholeArguments) {
    // The title holds quotes, a semicolon, a command substitution and a newline, and all of them
    // must reach the program unchanged.
    m_camera.Doc().SetTitle("my \"cam\"; $(touch x)\n2.qlm");
    const auto out = m_files.Path() / "args";
    Set(CPropAction1::IDC_PROGRAM, m_script.string());
    Set(CPropAction1::IDC_PARAMETER,
        "\"" + out.string() + "\" &ImageShortName& -x \"&CameraName&\" &CameraName&");
    m_page->OnTestProgram();
    // The script uses the first argument as its output path, so the file lists only the rest. The
    // camera name is the title without ".qlm", the same whether quoted or not, and its newline
    // splits it over two lines.
    EXPECT_EQ(WaitForOutput(out), "ts_24-12-14_02-03-11.jpg\n-x\nmy \"cam\"; $(touch x)\n2\n"
                                  "my \"cam\"; $(touch x)\n2\n");
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(PropAction1, MissingOrNotExecutableProgramGivesTheMessage) {
    const auto plain = m_files.Path() / "plain";
    // Nothing here sets an execute bit, so this file exists but cannot be run.
    std::ofstream(plain) << "#!/bin/sh\n";
    // There are three cases: a path with no file, a file that cannot be executed, and an empty
    // program field. Each must give exactly one message.
    for (const std::string& program :
         {(m_files.Path() / "missing").string(), plain.string(), std::string()}) {
        m_messages.clear();
        Set(CPropAction1::IDC_PROGRAM, program);
        m_page->OnTestProgram();
        EXPECT_EQ(m_messages, std::vector<std::string>{"Could not start program."}) << program;
    }
}

TEST_F(PropAction1, UncheckedProgramDisablesItsControlsButApplyStillWritesThem) {
    // The program is typed while running is checked, and the box is cleared afterwards, so the
    // values Apply must write sit in disabled controls.
    static_cast<wxCheckBox*>(m_page->FindWindow(CPropAction1::IDC_RUN_PROGRAM))->SetValue(true);
    Set(CPropAction1::IDC_PROGRAM, "/bin/true");
    static_cast<wxCheckBox*>(m_page->FindWindow(CPropAction1::IDC_RUN_PROGRAM))->SetValue(false);
    Set(CPropAction1::IDC_RATE_LIMIT, "2 min");
    EXPECT_FALSE(m_page->FindWindow(CPropAction1::IDC_PROGRAM)->IsEnabled());
    EXPECT_FALSE(m_page->FindWindow(CPropAction1::IDC_TEST)->IsEnabled());
    ASSERT_TRUE(m_sheet.PressApply());
    EXPECT_EQ(m_camera.Doc().Records().Events().m_program, "/bin/true");
    // "2 min" is stored as 120 seconds.
    EXPECT_EQ(m_camera.Doc().Records().Events().m_runRateLimit, 120);
    EXPECT_FALSE(m_camera.Doc().Records().Events().m_runProgram);
}

} // namespace
