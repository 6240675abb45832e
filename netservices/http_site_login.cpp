#include "netservices/http_connection.h"
#include "netservices/http_password.h"
#include "netservices/http_path.h"
#include "netservices/http_request.h"
#include "netservices/http_site.h"
#include "platform/ascii_case.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

// The site's login: who may ask, the login and logout pages, and the password checks.

namespace {

constexpr const char* kLoginPage = "/login.htm";
constexpr const char* kLogoutPage = "/logout.htm";
constexpr const char* kIndexPage = "/index.htm";
// The login page's own query: the page asked for before the login, and whether a password was
// just refused or could not be checked yet (for the page to say so).
constexpr const char* kTargetArgument = "Target";
constexpr const char* kRefusedArgument = "Refused";
constexpr const char* kBusyArgument = "Busy";
constexpr size_t kMaxTargetLength = 2048;
// Parts of the shipped pages that only mean something with a login, such as "Log out".
constexpr std::string_view kLoginPartStart = "<!LoginStart>";
constexpr std::string_view kLoginPartEnd = "<!LoginEnd>";

std::vector<std::string> ArgumentNames(const std::string& query) {
    std::vector<std::string> names;
    for (const std::string& argument : SplitQuery(query)) {
        names.push_back(argument.substr(0, argument.find('=')));
    }
    return names;
}

bool HasArgument(const std::string& query, const std::string& name) {
    const std::vector<std::string> names = ArgumentNames(query);
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A query the login page itself is asked with: none, or only its own arguments.
bool IsLoginPageQuery(const std::string& query) {
    if (query.empty()) {
        return true;
    }
    for (const std::string& name : ArgumentNames(query)) {
        if (name != kTargetArgument && name != kRefusedArgument && name != kBusyArgument) {
            return false;
        }
    }
    return true;
}

// The shipped login form posts the password to the login page, so it stays out of the address.
bool IsLoginForm(const CRequest& request) {
    return request.m_url == kLoginPage && qm::EqualsNoCase(request.m_method, "POST");
}

// The monitoring switch in its path form, which a request for it makes at once.
bool IsAction(const std::string& target) {
    return qm::EqualsNoCase(target.substr(target.find_last_of('/') + 1), "switcher");
}

// A page of this server that a login may lead to; empty for anything else, so that no link can
// send a user elsewhere, or make the server act, through the login.
std::string SafeTarget(const std::string& target) {
    if (target.empty() || target.size() > kMaxTargetLength || target[0] != '/' ||
        (target.size() > 1 && (target[1] == '/' || target[1] == '\\')) || target == kLoginPage ||
        target == kLogoutPage || IsAction(target)) {
        return {};
    }
    for (unsigned char c : target) {
        if (c < 0x20 || c == 0x7F) {
            return {};
        }
    }
    return target;
}

// The page the request wants once logged in: the login page carries it in its query, any
// other request is itself that page.
std::string TargetOf(const CRequest& request) {
    if (request.m_url == kLoginPage) {
        return SafeTarget(DecodeFormValue(GetQueryArgument(request.m_query, kTargetArgument)));
    }
    return SafeTarget(request.m_url);
}

// reason: the argument that tells the page why it is shown again, or null.
std::string LoginPageUrl(const std::string& target, const char* reason) {
    std::string url = kLoginPage;
    if (reason) {
        url += std::string("?") + reason + "=1";
    }
    if (!target.empty()) {
        url += std::string(reason ? "&" : "?") + kTargetArgument + "=" + PercentEncodePath(target);
    }
    return url;
}

std::string WithoutLoginParts(std::string page) {
    for (size_t start = page.find(kLoginPartStart); start != std::string::npos;
         start = page.find(kLoginPartStart, start)) {
        size_t end = page.find(kLoginPartEnd, start);
        if (end == std::string::npos) {
            break;
        }
        page.erase(start, end + kLoginPartEnd.size() - start);
    }
    return page;
}

} // namespace

void CHttpSite::CheckPasswordsOnWorker(CHttpPasswordChecker::Deliver deliver, size_t maxWaiting) {
    m_checker = std::make_unique<CHttpPasswordChecker>(std::move(deliver), maxWaiting);
}

void CHttpSite::StopPasswordChecks() {
    m_checker.reset();
    m_waitingForLogin.clear();
}

CHttpSite::Login CHttpSite::CheckLogin(CHttpConnection& connection) {
    CRequest& request = connection.GetRequest();
    if (request.m_url == kLogoutPage) {
        Logout(connection);
        return Login::Decided;
    }
    const bool form = IsLoginForm(request);
    std::string token = CHttpLogin::TokenFromCookieHeader(request.GetHeader("Cookie"));
    if (!m_login.IsEnabled() || m_login.IsClientAuthorized(token, request.m_clientAddress)) {
        // Without a password there is no login page to show.
        if (form || (!m_login.IsEnabled() && request.m_url == kLoginPage)) {
            connection.Redirect(PageAfterLogin(request));
        }
        return Login::Decided;
    }
    std::string password = DecodeFormValue(
        GetQueryArgument(form ? request.m_body : request.m_query, kPasswordArgument));
    CHttpLogin::Check check = password.empty()
                                  ? CHttpLogin::Check::Refused
                                  : m_login.BeginCheck(password, request.m_clientAddress);
    if (check == CHttpLogin::Check::Hash && m_checker) {
        const std::uint64_t number = m_lastCheck + 1;
        if (m_checker->Check(request.m_clientAddress, m_login.GetPasswordHash(), password,
                             [this, number, password](CHttpPasswordChecker::Result result) {
                                 FinishLogin(number, password, result);
                             })) {
            m_lastCheck = number;
            m_waitingForLogin[number] = &connection;
            connection.SetLoginCheck(number);
            return Login::Pending;
        }
        check = CHttpLogin::Check::Busy;
    }
    if (check == CHttpLogin::Check::Hash) {
        bool verified = VerifyHttpPassword(m_login.GetPasswordHash(), password);
        m_login.FinishCheck(password, verified);
        check = verified ? CHttpLogin::Check::Accepted : CHttpLogin::Check::Refused;
    }
    if (check == CHttpLogin::Check::Accepted) {
        AcceptLogin(connection);
    } else if (check == CHttpLogin::Check::Busy) {
        TurnAwayLogin(connection);
    } else {
        RefuseLogin(connection);
    }
    return Login::Decided;
}

void CHttpSite::FinishLogin(std::uint64_t check, const std::string& password,
                            CHttpPasswordChecker::Result result) {
    using Result = CHttpPasswordChecker::Result;
    if (result != Result::TurnedAway) {
        m_login.FinishCheck(password, result == Result::Verified);
    }
    auto waiting = m_waitingForLogin.find(check);
    if (waiting == m_waitingForLogin.end()) {
        return;
    }
    CHttpConnection& connection = *waiting->second;
    m_waitingForLogin.erase(waiting);
    connection.SetLoginCheck(0);
    if (result == Result::Verified) {
        AcceptLogin(connection);
    } else if (result == Result::Wrong) {
        RefuseLogin(connection);
    } else {
        TurnAwayLogin(connection);
    }
    connection.ResumeAfterLogin();
}

void CHttpSite::ForgetLogin(CHttpConnection& connection) {
    m_waitingForLogin.erase(connection.GetLoginCheck());
}

std::string CHttpSite::PageAfterLogin(const CRequest& request) {
    std::string target = TargetOf(request);
    return target.empty() ? "/" : PercentEncodePath(target);
}

void CHttpSite::AcceptLogin(CHttpConnection& connection) {
    CRequest& request = connection.GetRequest();
    std::string token = m_login.AuthorizeClient(request.m_clientAddress);
    connection.AddResponseHeader("Set-Cookie", CHttpLogin::CookieValue(token));
    if (request.m_url == kLoginPage) {
        connection.Redirect(PageAfterLogin(request));
        return;
    }
    // Any other page was asked for with the password in its query. Encoded anew, so that
    // only what the password is goes into the header.
    const std::string password =
        DecodeFormValue(GetQueryArgument(request.m_query, kPasswordArgument));
    connection.CarryIntoRedirects(std::string(kPasswordArgument) + "=" +
                                  PercentEncodePath(password));
}

void CHttpSite::RefuseLogin(CHttpConnection& connection) {
    CRequest& request = connection.GetRequest();
    const bool form = IsLoginForm(request);
    if (request.m_url == kLoginPage && !form && IsLoginPageQuery(request.m_query)) {
        return; // the login page itself
    }
    const bool refused = form || HasArgument(request.m_query, kPasswordArgument);
    connection.Redirect(LoginPageUrl(TargetOf(request), refused ? kRefusedArgument : nullptr));
}

// The password was not looked at: a person is sent back to the form, which says to try again
// in a moment; a program is told the same, with when to try.
void CHttpSite::TurnAwayLogin(CHttpConnection& connection) {
    CRequest& request = connection.GetRequest();
    if (IsLoginForm(request)) {
        connection.Redirect(LoginPageUrl(TargetOf(request), kBusyArgument));
        return;
    }
    connection.AnswerBusy();
}

void CHttpSite::FitPageToLogin(const std::string& page) const {
    if (m_login.IsEnabled()) {
        return;
    }
    std::ifstream in(page, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    in.close();
    const std::string built = text.str();
    const std::string fitted = WithoutLoginParts(built);
    if (fitted.size() != built.size()) {
        std::ofstream(page, std::ios::binary | std::ios::trunc) << fitted;
    }
}

CHttpSessions CHttpSite::HandOverSessions() const {
    return {GetAddress(), m_login.GetPasswordHash(), m_login.GetSessions()};
}

void CHttpSite::TakeOverSessions(CHttpSessions sessions) {
    if (m_login.IsEnabled() && sessions.passwordHash == m_login.GetPasswordHash() &&
        sessions.address == GetAddress()) {
        m_login.TakeOverSessions(std::move(sessions.sessions));
    }
}

void CHttpSite::Logout(CHttpConnection& connection) {
    CRequest& request = connection.GetRequest();
    if (!m_login.IsEnabled()) {
        connection.Redirect(kIndexPage);
        return;
    }
    m_login.EndSession(CHttpLogin::TokenFromCookieHeader(request.GetHeader("Cookie")),
                       request.m_clientAddress);
    connection.AddResponseHeader("Set-Cookie", CHttpLogin::ExpiredCookieValue());
    connection.Redirect(kLoginPage);
}
