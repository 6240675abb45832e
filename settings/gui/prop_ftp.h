#pragma once

#include "engine/html_settings.h"
#include "engine/upload_settings.h"
#include "platform/win_types.h"
#include "settings/gui/field_binder.h"
#include "settings/gui/folder_check.h"
#include "settings/gui/page_test_run.h"
#include "settings/gui/property_sheet.h"
#include "settings/upload_target_text.h"

#include <string>
#include <wx/timer.h>

class CDialUpManager;
class CQuillmereDoc;
class wxListBox;
class wxTextCtrl;

// "HTML Page / Server Upload / Dial In": the camera's page template, its upload to an FTP
// server or a folder, and the dial-up entry, with tests of the upload and of the dial-in.
class CPropFTP : public CPropertyPage {
public:
    static constexpr int IDC_SERVER = 1000;
    static constexpr int IDC_DIRECTORY = 1002;
    static constexpr int IDC_SOURCE_FILE = 1007;
    static constexpr int IDC_LOGIN = 1009;
    static constexpr int IDC_PASSWORD = 1010;
    static constexpr int IDC_BROWSE = 1011;
    static constexpr int IDC_DESTINATION = 1020;
    static constexpr int IDC_VIEW_SOURCE = 1021;
    static constexpr int IDC_UPLOAD_ON = 1023;
    static constexpr int IDC_RATE_LIMIT_ON = 1031;
    static constexpr int IDC_RATE_LIMIT = 1032;
    static constexpr int IDC_USE_DIAL_IN = 1035;
    static constexpr int IDC_PHONEBOOK = 1036;
    static constexpr int IDC_DIAL_RESULT = 1040;
    static constexpr int IDC_RAS_USER = 1041;
    static constexpr int IDC_RAS_PASSWORD = 1042;
    static constexpr int IDC_RAS_DOMAIN = 1043;
    static constexpr int IDC_TEST_DIAL_IN = 1044;
    static constexpr int IDC_TEST_UPLOAD = 1046;
    static constexpr int IDC_LOG = 1053;
    static constexpr int IDC_FTP = 1123;
    static constexpr int IDC_LAN = 1124;
    static constexpr int IDC_LOCAL = 1125;
    static constexpr int IDC_STATIC_NAMES = 1132;
    static constexpr int kUploadPollMs = 100;

    CPropFTP(CQuillmereDoc* doc, CDialUpManager* dialUp);
    ~CPropFTP() override;

    bool OnInitDialog() override;
    bool OnApply() override;

    void OnControlChanged();
    void NormalizeTarget();
    void OnFtp();
    void OnLan();
    void OnLocal();
    void OnSelectPhonebookEntry();
    // 1 dials, 0 hangs up, -1 toggles. Dials only while the page has not dialled, and hangs up
    // only a line it dialled, so the line's lock count stays even.
    void DialTest(int mode, std::function<void()> then = {});
    void OnTestDialIn() { DialTest(-1); }
    void OnTestUpload();
    void OnViewSource();
    void OnBrowseTemplate();

    bool IsTestRunning() const { return m_testRun.IsRunning() || m_uploadTimer.IsRunning(); }
    // Whether the page's dial test holds the line; one flag for the whole program.
    static bool HasDialled();
    // How pages made afterwards tell a network folder (LAN) from a local one; run off the GUI
    // thread (CFolderCheck). Tests put in a mount of their own; null puts the file system's back.
    static void SetNetworkFolderTest(NetworkFolderTest test);
    bool IsNetworkCheckPending() const { return m_networkCheck.IsPending(); }

private:
    // The server's kind as far as the network check has answered: a folder not yet known is
    // taken as local until its answer arrives.
    UploadConnection KnownConnection() const;
    // The radios, and the login fields only an FTP server has.
    void ShowConnection();
    void SetText(int id, const std::string& text);
    // False, with the user told, for an upload to an FTP name that holds no usable host or port.
    bool TakeServer();
    std::string SelectedEntry() const;
    void SetResult(const std::string& text);
    void ShowLog(const std::string& log);
    void StartTestUpload();
    void OnUploadTimer();
    void EndTestUpload();

    CQuillmereDoc* m_pDoc;
    CDialUpManager* m_pDialUp;
    CPageTestRun m_testRun;
    CFolderCheck<bool> m_networkCheck;
    wxTimer m_uploadTimer;
    // The camera's target while a test upload runs with the page's values.
    CUploadSettings m_savedUpload;
    CHtmlSettings m_savedHtml;
    // What a test upload tries; the rest is taken only at Apply, the dial-in login only with a
    // phonebook entry chosen.
    CFieldBinder m_target{[this] { OnControlChanged(); }};
    CFieldBinder m_fields{[this] { OnControlChanged(); }};
    CFieldBinder m_dialIn{[this] { OnControlChanged(); }};
    bool m_testDialled = false;
    bool m_initialising = false;
};
