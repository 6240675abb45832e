#pragma once

#include "platform/win_types.h"

#include <atomic>
#include <functional>
#include <string>

namespace qm {

// What core code may ask of the user interface without knowing of windows. The programs install
// services that show real message boxes; without them (tests, worker-only tools) a message goes
// to standard error and a question is answered with its default.
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_ICONSTOP = 0x0010;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONINFORMATION = 0x0040;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// A server wants a login the program does not have: the origin that asked ("http://host:port")
// and the realm it named, if any.
struct LoginQuestion {
    std::string site;
    std::string realm;
    // When set (by another thread), the question is withdrawn: AskLogin returns IDCANCEL at once
    // and the prompt goes away. Null: it waits for the user.
    const std::atomic<bool>* cancel = nullptr;
};
// What the user typed; used for that one origin only and never stored.
struct LoginAnswer {
    std::string user;
    std::string password;
};

// Something the program tells the user of without waiting for an answer. A repeat of the same
// kind for the same camera (empty: the program as a whole) while one is on screen is counted in
// it rather than shown again.
struct Notice {
    std::string kind;
    std::string camera;
    std::string text;
};

struct UserServices {
    // Shows text with the MB_* style and returns the ID* of the button chosen.
    std::function<int(const std::string& text, UINT style)> messageBox = {};
    // Asks for a user name and password; IDOK with the answer filled, or IDCANCEL. Called from
    // any thread; the dialog runs on the GUI thread while the caller waits.
    std::function<int(const LoginQuestion& question, LoginAnswer& answer)> askLogin = {};
    // Shows the notice on the GUI thread and returns at once, without waiting for the user.
    std::function<void(const Notice& notice)> notice = {};
};

void InstallUserServices(UserServices services);

// Shows a message box (on the GUI thread) or, without installed services, logs the text and
// answers IDOK, or IDYES for questions.
int MessageBox(const std::string& text, UINT style = MB_OK);

// Tells the user something from any thread without waiting for an answer: the caller (a web
// request, an upload, a frame, the start-up) goes on while the notice shows. Without installed
// services the text goes to standard error. The first form is its own kind.
void ShowNotice(const std::string& text);
void ShowNotice(const std::string& kind, const std::string& camera, const std::string& text);

// Asks the user for a login from any thread. Without installed services (tests, worker-only
// tools) the answer is IDCANCEL and nobody is asked.
int AskLogin(const LoginQuestion& question, LoginAnswer& answer);

} // namespace qm
