#pragma once

#include "platform/dispatch.h"
#include "platform/user_services.h"

#include <wx/dialog.h>

class wxTextCtrl;

namespace qm::gui {

// Asks for the user name and password a site wants. The password is shown as dots and the
// answer is handed back only; nothing is remembered here.
class LoginDialog : public wxDialog {
public:
    LoginDialog(wxWindow* owner, const LoginQuestion& question);

    LoginAnswer GetAnswer() const;
    void SetAnswer(const LoginAnswer& answer);

private:
    wxTextCtrl* m_user = nullptr;
    wxTextCtrl* m_password = nullptr;
};

// Answers qm::AskLogin with LoginDialog over the program's top window. Made on the GUI thread;
// a worker's question is sent to it and waits until the dialog closes (a wait of the GUI thread
// answers it meanwhile). Once it is gone, questions are answered IDCANCEL.
class LoginQuestionService : private MessageTarget {
public:
    LoginQuestionService();
    LoginQuestionService(const LoginQuestionService&) = delete;
    LoginQuestionService& operator=(const LoginQuestionService&) = delete;

    // For UserServices::askLogin; holds only this service's handle, never the object.
    std::function<int(const LoginQuestion&, LoginAnswer&)> AskFunction() const;

private:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    WindowHandle m_handle{*this};
};

} // namespace qm::gui
