#pragma once

#include "platform/win_types.h"
#include "settings/editable_list.h"
#include "settings/gui/field_binder.h"
#include "settings/gui/page_test_run.h"
#include "settings/gui/property_sheet.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class CDialUpManager;
class CImageEntry;
class CQuillmereDoc;
class wxComboBox;

// "Send Message / Mail": the net-send message and the mail of an alarm, with tests that send
// both at once with a fresh test picture. Dialling, sending and hanging up run off the GUI
// thread while the sheet waits.
class CPropAction2 : public CPropertyPage {
public:
    static constexpr int IDC_MAIL_SERVER = 1007;
    static constexpr int IDC_MSG_RATE_LIMIT_ON = 1008;
    static constexpr int IDC_MAIL_RATE_LIMIT_ON = 1010;
    static constexpr int IDC_TEST_MESSAGE = 1011;
    static constexpr int IDC_TEST_MAIL = 1012;
    static constexpr int IDC_ADDRESSES = 1013;
    static constexpr int IDC_NEW_ADDRESS = 1015;
    static constexpr int IDC_DELETE_ADDRESS = 1016;
    static constexpr int IDC_RESULT = 1017;
    static constexpr int IDC_ATTACH = 1018;
    static constexpr int IDC_COMPUTERS = 1019;
    static constexpr int IDC_NEW_COMPUTER = 1020;
    static constexpr int IDC_DELETE_COMPUTER = 1021;
    static constexpr int IDC_MSG_DIAL_IN = 1033;
    static constexpr int IDC_MAIL_DIAL_IN = 1034;
    static constexpr int IDC_NET_SEND = 1055;
    static constexpr int IDC_SEND_MAIL = 1057;
    static constexpr int IDC_MAPI = 1058;
    static constexpr int IDC_SMTP = 1059;
    static constexpr int IDC_SENDER = 1060;
    static constexpr int IDC_SUBJECT = 1061;
    static constexpr int IDC_MSG_RATE_LIMIT = 1076;
    static constexpr int IDC_MSG_TEXT = 1077;
    static constexpr int IDC_MAIL_RATE_LIMIT = 1078;
    static constexpr int IDC_MAIL_TEXT = 1079;
    static constexpr int IDC_ATTACH_COUNT = 1173;
    static constexpr int IDC_MAIL_USER = 1193;
    static constexpr int IDC_MAIL_PASSWORD = 1194;
    static constexpr int kSmtpPort = 25;
    static constexpr int kDefaultAttachCount = 5;
    static constexpr int kMinAttachCount = 1;
    static constexpr int kMaxAttachCount = 100000;

    CPropAction2(CQuillmereDoc* doc, CDialUpManager* dialUp);

    bool OnInitDialog() override;
    bool OnApply() override;
    void OnControlChanged();
    void UpdateControls();
    void OnTestMessage();
    void OnTestMail();
    bool IsTestRunning() const { return m_testRun.IsRunning(); }

    // The sheet's test picture: made fresh at each call; null when none could be made.
    std::function<const CImageEntry*()> m_makeTestImage;

    CEditableList m_addresses;
    CEditableList m_computers;

private:
    wxComboBox* Combo(int id) const;
    void ShowList(int comboId, const CEditableList& list);
    // The example a list shows while it has no entry of the user's; never stored or sent.
    static std::string PlaceholderOf(int comboId);
    static std::vector<std::string> TypedEntries(int comboId, const CEditableList& list);
    void CommitList(int comboId, CEditableList& list);
    void BindList(int comboId, int newId, int deleteId, CEditableList& list, UINT placeholder);
    void SetResult(const std::string& text);
    // The pictures a mail takes while attaching is on; shows a count to start from while off.
    std::optional<CNumberEdit> m_attachCount;

    CQuillmereDoc* m_pDoc;
    CDialUpManager* m_pDialUp;
    CPageTestRun m_testRun;
    bool m_initialising = false;
    CFieldBinder m_fields{[this] { OnControlChanged(); }};
};
