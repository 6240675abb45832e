/*
 * Edits the mail and net-send actions of an alarm and lets the user test them. OnInitDialog binds
 * the plain fields to the event settings through m_fields, loads the two recipient lists into
 * CEditableList members shown in combo boxes, and wires every control to OnControlChanged, which
 * re-enables controls and marks the page modified. Text typed into a list's edit reaches the list
 * only through CommitList. OnApply commits both lists and writes everything into the document's
 * records. The test buttons gather the page's values on the GUI thread and hand copies to
 * m_testRun, which runs the dial, send and hang-up.
 */
#include "settings/gui/prop_action2.h"

#include "engine/action_transports.h"
#include "engine/camera_settings_fields.h"
#include "engine/image_entry.h"
#include "engine/keyword_expansion.h"
#include "engine/quillmere_doc.h"
#include "netservices/dial_up_manager.h"
#include "netservices/mapi_mail.h"
#include "netservices/net_messenger.h"
#include "platform/gui/string_text.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "settings/gui/field_edit.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// What a mail test sends, gathered on the GUI thread.
struct MailTest {
    // Chooses the sending path in the worker: true sends over SMTP with the server and login
    // below, false sends through the mail system.
    bool smtp = false;
    std::string server;
    std::string user;
    std::string password;
    CAlarmMail mail;
};

// Opens a session to the server on kSmtpPort, logs in and sends, and returns the text shown under
// the tests. A missing openSmtp transport gives the same message as a failed open.
std::string SendOverSmtp(const MailTest& test) {
    auto open = GetActionTransports().openSmtp;
    std::unique_ptr<CSmtpSession> session =
        open ? open(test.server, CPropAction2::kSmtpPort) : nullptr;
    if (!session) {
        return qm::LoadString(IDS_MAIL_INIT_FAILED);
    }
    if (!session->Connect(test.user, test.password)) {
        return session->GetLastErrorText();
    }
    // The result is taken before Disconnect, so the error text still comes from the failed send. A
    // failed Connect has already returned without Disconnect.
    std::string result = session->SendMail(test.mail) ? qm::LoadString(IDS_SMTP_MAIL_SENT)
                                                      : session->GetLastErrorText();
    session->Disconnect();
    return result;
}

// Sends through the mail system instead of SMTP: only the recipients, subject, text and
// attachments are used, and the sender, server and login are ignored.
std::string SendThroughMailSystem(const MailTest& test) {
    CMapiMail mail;
    if (mail.TakeError()) {
        return qm::LoadString(IDS_MAIL_INIT_FAILED);
    }
    // With no recipient nothing is sent, and the user is told the address is wrong.
    if (test.mail.m_recipients.empty()) {
        return qm::LoadString(IDS_BAD_MAIL_ADDRESS);
    }
    for (const std::string& recipient : test.mail.m_recipients) {
        mail.AddRecipient(recipient);
    }
    mail.SetSubject(test.mail.m_subject);
    mail.SetNoteText(test.mail.m_text);
    for (const std::string& path : test.mail.m_attachments) {
        mail.AddAttachment(path);
    }
    mail.Send();
    // A nonzero error is itself used as the string id, so the message shown is that error's own
    // text. Zero gives the sent message.
    const int error = mail.TakeError();
    return qm::LoadString(error ? static_cast<UINT>(error) : IDS_MAIL_SENT);
}

} // namespace

CPropAction2::CPropAction2(CQuillmereDoc* doc, CDialUpManager* dialUp)
    : CPropertyPage(qm::gui::LoadText(IDS_PAGE_MESSAGE_MAIL), "IDD_PROP_ACTION2"), m_pDoc(doc),
      m_pDialUp(dialUp), m_testRun(this) {
    // Lets wx validation and data transfer recurse into the page's child controls.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_VALIDATE_RECURSIVELY);
}

wxComboBox* CPropAction2::Combo(int id) const {
    return static_cast<wxComboBox*>(FindWindow(id));
}

void CPropAction2::SetResult(const std::string& text) {
    FindWindow(IDC_RESULT)->SetLabel(wxString::FromUTF8(text));
}

std::string CPropAction2::PlaceholderOf(int comboId) {
    // Any id other than IDC_ADDRESSES gets the computer placeholder.
    return qm::LoadString(comboId == IDC_ADDRESSES ? IDS_MAIL_ADDRESS_PLACEHOLDER
                                                   : IDS_COMPUTER_PLACEHOLDER);
}

std::vector<std::string> CPropAction2::TypedEntries(int comboId, const CEditableList& list) {
    std::vector<std::string> entries = list.m_entries;
    // Removes every entry equal to the placeholder, wherever it sits: {"a@b", placeholder, "c@d"}
    // becomes {"a@b", "c@d"}. Only text the user typed is stored or sent.
    std::erase(entries, PlaceholderOf(comboId));
    return entries;
}

void CPropAction2::ShowList(int comboId, const CEditableList& list) {
    wxComboBox* combo = Combo(comboId);
    // The items are rebuilt from the list each time, so the combo box never holds an item the list
    // lacks.
    combo->Clear();
    const std::string placeholder = PlaceholderOf(comboId);
    combo->SetHint(wxString::FromUTF8(placeholder));
    for (const std::string& entry : list.m_entries) {
        combo->Append(wxString::FromUTF8(entry));
    }
    // The list keeps its own order, so the combo box needs none of its own and the positions
    // stay the list's.
    // The placeholder is an example to type over: the edit shows it as its hint.
    if (list.m_selected >= 0) {
        // ChangeValue, unlike SetValue, sends no text event, so showing a list neither marks the
        // page modified nor clears the result. A selected placeholder leaves the edit empty so
        // that its hint shows.
        combo->SetSelection(list.m_selected);
        combo->ChangeValue(list.Selected() == placeholder ? wxString()
                                                          : wxString::FromUTF8(list.Selected()));
    }
}

void CPropAction2::CommitList(int comboId, CEditableList& list) {
    const std::string typed = Combo(comboId)->GetValue().utf8_string();
    // Only a changed, non-empty text replaces the selected entry. Clearing the edit keeps the
    // entry, and with no selection there is nothing to replace. ShowList then puts the new text
    // into the item at the same position.
    if (list.m_selected >= 0 && !typed.empty() && typed != list.Selected()) {
        list.Commit(typed);
        ShowList(comboId, list);
    }
}

void CPropAction2::BindList(int comboId, int newId, int deleteId, CEditableList& list,
                            UINT placeholder) {
    // The handlers hold the list by reference. It is a member of this page, so it lives as long as
    // the combo box's bindings.
    wxComboBox* combo = Combo(comboId);
    // Committing before the drop-down opens lets the text just typed appear among the items.
    combo->Bind(wxEVT_COMBOBOX_DROPDOWN,
                [this, comboId, &list](wxCommandEvent&) { CommitList(comboId, list); });
    combo->Bind(wxEVT_KILL_FOCUS, [this, comboId, &list](wxFocusEvent& event) {
        CommitList(comboId, list);
        // Skip lets wx finish its own focus handling after the commit.
        event.Skip();
    });
    combo->Bind(wxEVT_COMBOBOX, [this, comboId, &list](wxCommandEvent&) {
        // Picking an item only moves the list's selection; the edit already shows the item's text.
        list.m_selected = Combo(comboId)->GetSelection();
    });
    combo->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnControlChanged(); });
    FindWindow(newId)->Bind(wxEVT_BUTTON, [this, comboId, &list, placeholder](wxCommandEvent&) {
        // The pending text is committed first, because otherwise the new entry would replace it in
        // the edit and it would be lost.
        CommitList(comboId, list);
        list.New(qm::LoadString(placeholder));
        ShowList(comboId, list);
        // Giving the edit focus with everything selected lets the first keystroke replace the
        // placeholder.
        Combo(comboId)->SetFocus();
        Combo(comboId)->SelectAll();
        OnControlChanged();
    });
    FindWindow(deleteId)->Bind(wxEVT_BUTTON, [this, comboId, &list, placeholder](wxCommandEvent&) {
        // Deletes through the list, passing it the placeholder text, then redraws the combo box
        // from the list.
        list.Delete(qm::LoadString(placeholder));
        ShowList(comboId, list);
        OnControlChanged();
    });
}

bool CPropAction2::OnInitDialog() {
    // While this flag is set, OnControlChanged returns at once, so filling the controls below
    // marks nothing modified.
    m_initialising = true;
    m_fields.Bind(Check(IDC_SEND_MAIL), qm::kEventSendMail);
    m_fields.Bind(Check(IDC_MAIL_RATE_LIMIT_ON), qm::kEventMailRateLimitOn);
    m_fields.BindDuration(Edit(IDC_MAIL_RATE_LIMIT), qm::kEventMailRateLimit, false);
    m_fields.Bind(Edit(IDC_MAIL_TEXT), qm::kEventMailText);
    m_fields.Bind(Edit(IDC_SUBJECT), qm::kEventMailSubject);
    m_fields.Bind(Edit(IDC_MAIL_USER), qm::kEventMailUser);
    m_fields.Bind(Edit(IDC_MAIL_PASSWORD), qm::kEventMailPassword);
    m_fields.Bind(Check(IDC_MAIL_DIAL_IN), qm::kEventMailOverDialUp);
    m_fields.BindExample(Edit(IDC_MAIL_SERVER), qm::kEventMailServer);
    m_fields.Bind(Edit(IDC_SENDER), qm::kEventSender);
    m_fields.Bind(Check(IDC_NET_SEND), qm::kEventNetSend);
    m_fields.Bind(Check(IDC_MSG_RATE_LIMIT_ON), qm::kEventNetSendRateLimitOn);
    m_fields.Bind(Edit(IDC_MSG_TEXT), qm::kEventNetSendText);
    m_fields.BindDuration(Edit(IDC_MSG_RATE_LIMIT), qm::kEventNetSendRateLimit, false);
    m_fields.Bind(Check(IDC_MSG_DIAL_IN), qm::kEventNetSendOverDialUp);
    // A copy of the stored events: the page edits only its controls until OnApply writes them
    // back.
    const CEventSettings settings = m_pDoc->Records().Events();
    m_fields.Write(settings);
    // Attaching is on while there is a count; the count edit takes its own range and shows a
    // count to start from while it is off.
    ShowCheck(IDC_ATTACH, settings.m_picturesPerMail != 0);
    m_attachCount.emplace(static_cast<wxTextCtrl*>(FindWindow(IDC_ATTACH_COUNT)),
                          NumberRule{NumberRule::Kind::kWhole, kMinAttachCount, kMaxAttachCount});
    // Example: a stored count of 0 turns attaching off and shows kDefaultAttachCount, 5, as the
    // count to start from. A stored 3 turns it on and shows 3.
    m_attachCount->Show(settings.m_picturesPerMail != 0 ? settings.m_picturesPerMail
                                                        : kDefaultAttachCount);
    static_cast<wxRadioButton*>(FindWindow(settings.m_useSmtp ? IDC_SMTP : IDC_MAPI))
        ->SetValue(true);

    // Each list gets the placeholder it shows while it holds no typed entry.
    m_addresses.Load(settings.m_mailRecipients, qm::LoadString(IDS_MAIL_ADDRESS_PLACEHOLDER));
    m_computers.Load(settings.m_netSendRecipients, qm::LoadString(IDS_COMPUTER_PLACEHOLDER));
    ShowList(IDC_ADDRESSES, m_addresses);
    ShowList(IDC_COMPUTERS, m_computers);
    // Hidden, but the message test still reads its check state as its dial flag.
    FindWindow(IDC_MSG_DIAL_IN)->Hide();

    FindWindow(IDC_ATTACH_COUNT)->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnControlChanged(); });
    FindWindow(IDC_ATTACH)->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnControlChanged(); });
    // The radio buttons also switch the SMTP-only fields through UpdateControls.
    for (int id : {IDC_MAPI, IDC_SMTP}) {
        FindWindow(id)->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnControlChanged(); });
    }
    BindList(IDC_ADDRESSES, IDC_NEW_ADDRESS, IDC_DELETE_ADDRESS, m_addresses,
             IDS_MAIL_ADDRESS_PLACEHOLDER);
    BindList(IDC_COMPUTERS, IDC_NEW_COMPUTER, IDC_DELETE_COMPUTER, m_computers,
             IDS_COMPUTER_PLACEHOLDER);
    FindWindow(IDC_TEST_MESSAGE)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnTestMessage(); });
    FindWindow(IDC_TEST_MAIL)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnTestMail(); });
    // Sets the enabled state once for the loaded values, since no change event has run yet.
    UpdateControls();
    m_initialising = false;
    return true;
}

void CPropAction2::UpdateControls() {
    const bool mail = Checked(IDC_SEND_MAIL);
    for (int id :
         {IDC_MAIL_RATE_LIMIT_ON, IDC_ADDRESSES, IDC_MAIL_TEXT, IDC_SUBJECT, IDC_TEST_MAIL,
          IDC_ATTACH, IDC_NEW_ADDRESS, IDC_DELETE_ADDRESS, IDC_MAIL_DIAL_IN, IDC_MAPI, IDC_SMTP}) {
        FindWindow(id)->Enable(mail);
    }
    // The rate-limit edit needs both the action and its own check box to be on.
    FindWindow(IDC_MAIL_RATE_LIMIT)->Enable(mail && Checked(IDC_MAIL_RATE_LIMIT_ON));
    const bool smtp = static_cast<wxRadioButton*>(FindWindow(IDC_SMTP))->GetValue();
    for (int id : {IDC_MAIL_SERVER, IDC_SENDER, IDC_MAIL_USER, IDC_MAIL_PASSWORD}) {
        // The server, sender and login fields matter only for SMTP, so they stay disabled while
        // the mail system is chosen.
        FindWindow(id)->Enable(mail && smtp);
    }
    FindWindow(IDC_ATTACH_COUNT)->Enable(mail && Checked(IDC_ATTACH));
    const bool message = Checked(IDC_NET_SEND);
    for (int id : {IDC_MSG_RATE_LIMIT_ON, IDC_COMPUTERS, IDC_NEW_COMPUTER, IDC_DELETE_COMPUTER,
                   IDC_MSG_TEXT, IDC_TEST_MESSAGE, IDC_MSG_DIAL_IN}) {
        FindWindow(id)->Enable(message);
    }
    FindWindow(IDC_MSG_RATE_LIMIT)->Enable(message && Checked(IDC_MSG_RATE_LIMIT_ON));
}

void CPropAction2::OnControlChanged() {
    if (m_initialising) {
        return;
    }
    UpdateControls();
    // The last test result no longer describes the settings, so it is cleared.
    SetResult("");
    SetModified();
}

bool CPropAction2::OnApply() {
    // Enter on OK moves no focus, so a text typed into a list is taken here too.
    CommitList(IDC_ADDRESSES, m_addresses);
    CommitList(IDC_COMPUTERS, m_computers);
    // A bad number keeps the page open with nothing written, because both checks run before any
    // change to the records.
    if (!m_fields.TakeCounts() || !m_attachCount->Take()) {
        return false;
    }
    m_pDoc->Records().Edit([&](CCameraRecordSet& records) {
        CEventSettings& settings = records.m_eventSettings;
        m_fields.Read(settings);
        settings.m_picturesPerMail =
            Checked(IDC_ATTACH) ? static_cast<int>(m_attachCount->Value().value_or(0)) : 0;
        // Placeholders are dropped, so only typed recipients are stored.
        settings.m_mailRecipients = TypedEntries(IDC_ADDRESSES, m_addresses);
        settings.m_useSmtp = static_cast<wxRadioButton*>(FindWindow(IDC_SMTP))->GetValue();
        settings.m_netSendRecipients = TypedEntries(IDC_COMPUTERS, m_computers);
    });
    return CPropertyPage::OnApply();
}

void CPropAction2::OnTestMessage() {
    // One test runs at a time: a click while one is running does nothing.
    if (m_testRun.IsRunning()) {
        return;
    }
    CommitList(IDC_COMPUTERS, m_computers);
    const CImageEntry* testImage = m_makeTestImage ? m_makeTestImage() : nullptr;
    // Keywords are expanded on the GUI thread with the fresh test picture; the worker gets only
    // the finished text.
    const std::string text = ExpandKeywords(m_pDoc, EditText(IDC_MSG_TEXT), testImage);
    // The worker lambda captures copies and the two pointers, never the page's controls. Its empty
    // result and the empty completion leave the result line as it was.
    m_testRun.Start(
        [doc = m_pDoc, dialUp = m_pDialUp, dial = Checked(IDC_MSG_DIAL_IN), text,
         computers = TypedEntries(IDC_COMPUTERS, m_computers)] {
            // Hung up exactly when this test dialled: after a failed dial the lock belongs to
            // another user.
            const bool dialled = dial && dialUp && dialUp->DialIn(*doc);
            CNetMessenger messenger;
            messenger.SetText(text);
            for (const std::string& computer : computers) {
                messenger.AddRecipient(computer);
            }
            messenger.Send();
            if (dialled) {
                dialUp->HangUp();
            }
            return std::string();
        },
        [](const std::string&) {});
}

void CPropAction2::OnTestMail() {
    if (m_testRun.IsRunning()) {
        return;
    }
    CommitList(IDC_ADDRESSES, m_addresses);
    // An invalid attach count stops the test before anything is gathered.
    if (!m_attachCount->Take()) {
        return;
    }
    MailTest test;
    test.smtp = static_cast<wxRadioButton*>(FindWindow(IDC_SMTP))->GetValue();
    test.server = EditText(IDC_MAIL_SERVER);
    test.user = EditText(IDC_MAIL_USER);
    test.password = EditText(IDC_MAIL_PASSWORD);
    const CImageEntry* testImage = m_makeTestImage ? m_makeTestImage() : nullptr;
    test.mail.m_from = EditText(IDC_SENDER);
    test.mail.m_subject = ExpandKeywords(m_pDoc, EditText(IDC_SUBJECT), testImage);
    test.mail.m_text = ExpandKeywords(m_pDoc, EditText(IDC_MAIL_TEXT), testImage);
    test.mail.m_recipients = TypedEntries(IDC_ADDRESSES, m_addresses);
    // A test attaches at most the one fresh test picture, whatever count above zero is set.
    if (Checked(IDC_ATTACH) && m_attachCount->Value().value_or(0) > 0 && testImage) {
        test.mail.m_attachments.push_back(testImage->GetFullPath());
    }
    // The worker returns the text from the chosen send path, and the completion shows it in
    // IDC_RESULT.
    m_testRun.Start(
        [doc = m_pDoc, dialUp = m_pDialUp, dial = Checked(IDC_MAIL_DIAL_IN), test] {
            // As in the message test, a hang-up follows only a dial that this test made itself.
            const bool dialled = dial && dialUp && dialUp->DialIn(*doc);
            std::string result = test.smtp ? SendOverSmtp(test) : SendThroughMailSystem(test);
            if (dialled) {
                dialUp->HangUp();
            }
            return result;
        },
        [this](const std::string& result) { SetResult(result); });
}
