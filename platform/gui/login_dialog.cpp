/*
 * Builds the login dialog and routes questions from any thread to the service's handle. Without a
 * cancel flag, or on the GUI thread, the asker sends UM_ASKLOGIN with pointers to its own question
 * and answer and blocks until the dialog returns. Otherwise it posts a heap shared_ptr to a
 * WithdrawableQuestion and polls the answered event. When the flag turns, it marks the question
 * withdrawn and leaves. The GUI side owns the posted pointer, skips a withdrawn question and
 * closes an open dialog once its timer sees the withdrawal. Shared ownership keeps the question
 * alive for whichever side finishes last.
 */
#include "platform/gui/login_dialog.h"

#include "platform/dispatch_wait.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/window_messages.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

namespace {

constexpr int kFieldWidth = 240;

wxString Text(const std::string& text) {
    return wxString::FromUTF8(text);
}

constexpr int kWithdrawCheckMs = 50;

// Points into the sender's stack, valid only because the sender blocks until OnMessage returns.
struct PendingQuestion {
    const qm::LoginQuestion* question;
    qm::LoginAnswer* answer;
};

// A question that may be withdrawn: the asker waits for it only until then, so it keeps its own
// copy of everything the dialog uses.
struct WithdrawableQuestion {
    qm::LoginQuestion question;
    qm::LoginAnswer answer;
    // Stays IDCANCEL unless the dialog ends with OK.
    int result = qm::IDCANCEL;
    std::atomic<bool> withdrawn = false;
    // Manual reset, so once Set every later poll by the asker sees it.
    qm::Event answered{true, false};
};

} // namespace

namespace qm::gui {

LoginDialog::LoginDialog(wxWindow* owner, const LoginQuestion& question)
    : wxDialog(owner, wxID_ANY, Text(LoadString(IDS_LOGIN_TITLE))) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(
        new wxStaticText(this, wxID_ANY, Text(FormatString(IDS_LOGIN_SITE, question.site.c_str()))),
        wxSizerFlags().Border(wxALL));
    if (!question.realm.empty()) {
        column->Add(new wxStaticText(this, wxID_ANY,
                                     Text(FormatString(IDS_LOGIN_REALM, question.realm.c_str()))),
                    wxSizerFlags().Border(wxLEFT | wxRIGHT | wxBOTTOM));
    }
    // Two columns with 8-pixel gaps; only the field column grows with the dialog.
    auto* fields = new wxFlexGridSizer(2, wxSize(8, 8));
    fields->AddGrowableCol(1);
    m_user =
        new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(kFieldWidth, -1));
    m_password = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                wxSize(kFieldWidth, -1), wxTE_PASSWORD);
    fields->Add(new wxStaticText(this, wxID_ANY, Text(LoadString(IDS_LOGIN_USER))),
                wxSizerFlags().CenterVertical());
    fields->Add(m_user, wxSizerFlags().Expand());
    fields->Add(new wxStaticText(this, wxID_ANY, Text(LoadString(IDS_LOGIN_PASSWORD))),
                wxSizerFlags().CenterVertical());
    fields->Add(m_password, wxSizerFlags().Expand());
    column->Add(fields, wxSizerFlags().Expand().Border(wxALL));
    column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), wxSizerFlags().Expand().Border());
    SetSizerAndFit(column);
    m_user->SetFocus();
    CentreOnParent();
}

LoginAnswer LoginDialog::GetAnswer() const {
    return {m_user->GetValue().utf8_string(), m_password->GetValue().utf8_string()};
}

void LoginDialog::SetAnswer(const LoginAnswer& answer) {
    m_user->SetValue(Text(answer.user));
    m_password->SetValue(Text(answer.password));
}

LoginQuestionService::LoginQuestionService() = default;

std::function<int(const LoginQuestion&, LoginAnswer&)> LoginQuestionService::AskFunction() const {
    HWND target = m_handle.Get();
    return [target](const LoginQuestion& question, LoginAnswer& answer) {
        // Asked on the GUI thread itself, the question can only be shown where it is asked.
        if (!question.cancel || IsGuiThread()) {
            PendingQuestion pending{&question, &answer};
            LRESULT result =
                SendMessage(target, UM_ASKLOGIN, 0, reinterpret_cast<LPARAM>(&pending));
            // Any result other than IDOK is reported as IDCANCEL.
            return result == IDOK ? IDOK : IDCANCEL;
        }
        auto pending = std::make_shared<WithdrawableQuestion>();
        // The copy drops the cancel pointer, since the asker's flag may be gone by the time the
        // dialog runs; withdrawal travels through withdrawn instead.
        pending->question = {question.site, question.realm, nullptr};
        // The message carries a new shared_ptr that OnMessage takes over and deletes; when posting
        // fails it is deleted here instead.
        auto* posted = new std::shared_ptr<WithdrawableQuestion>(pending);
        if (!PostMessage(target, UM_ASKLOGIN, 1, reinterpret_cast<LPARAM>(posted))) {
            delete posted;
            return IDCANCEL;
        }
        // Each timed wait lasts at most kWithdrawCheckMs, so a cancel is seen within about 50 ms,
        // whether or not the dialog has been shown yet.
        while (!pending->answered.Wait(std::chrono::milliseconds(kWithdrawCheckMs))) {
            if (question.cancel->load()) {
                pending->withdrawn = true;
                return IDCANCEL;
            }
        }
        // answered is set only after answer and result are written, so both are complete here.
        answer = pending->answer;
        return pending->result;
    };
}

LRESULT LoginQuestionService::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != UM_ASKLOGIN) {
        return 0;
    }
    // A nonzero wParam marks the posted, withdrawable form; zero marks the sent form carrying a
    // PendingQuestion.
    if (wParam != 0) {
        std::unique_ptr<std::shared_ptr<WithdrawableQuestion>> posted(
            reinterpret_cast<std::shared_ptr<WithdrawableQuestion>*>(lParam));
        WithdrawableQuestion& pending = **posted;
        // Withdrawn before the message arrived: the asker has already returned, so no dialog is
        // shown.
        if (pending.withdrawn) {
            return 0;
        }
        LoginDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, pending.question);
        // Declared after dialog so it is destroyed first; it checks for withdrawal while ShowModal
        // runs its loop.
        wxTimer check(&dialog);
        dialog.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (pending.withdrawn) {
                dialog.EndModal(wxID_CANCEL);
            }
        });
        check.Start(kWithdrawCheckMs);
        if (dialog.ShowModal() == wxID_OK) {
            pending.answer = dialog.GetAnswer();
            pending.result = IDOK;
        }
        // Set on cancel too, so the waiting asker always leaves its loop.
        pending.answered.Set();
        return 0;
    }
    const auto& pending = *reinterpret_cast<const PendingQuestion*>(lParam);
    LoginDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, *pending.question);
    if (dialog.ShowModal() != wxID_OK) {
        return IDCANCEL;
    }
    *pending.answer = dialog.GetAnswer();
    return IDOK;
}

} // namespace qm::gui
