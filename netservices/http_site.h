#pragma once

#include "netservices/http_camera.h"
#include "netservices/http_login.h"
#include "netservices/http_password_checker.h"
#include "netservices/http_server_settings.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CHttpConnection;
class CRequest;

// What a URL means to the web server, where it leads on disk and who may ask for it: the login,
// the index page, the camera URLs "/Doc$N/..." and the files of the web root. It knows no sockets;
// the server's socket side derives from it.
struct CServedTarget {
    std::string base;              // folder the file must lie in: the web root or an image folder
    std::string relative;          // decoded URL path below base
    std::string urlPrefix;         // URL of base: "/" or "/Doc$N/"
    CHttpCamera* camera = nullptr; // set when base is this camera's image folder
    std::string ownFile;           // a page built for this request: served as it is
    CHttpCamera::Jpeg memoryBody;  // the live picture
    std::string typeName;          // the name whose extension gives the content type
};

// The sessions of a server that is replaced by a new one (the settings applied): the new server
// keeps them while the password and the address are the same, so that applying settings that
// change neither logs nobody out.
struct CHttpSessions {
    std::string address;
    std::string passwordHash;
    std::vector<CHttpLogin::Session> sessions;
};

class CHttpSite {
public:
    // The query argument that carries the password, for programs and scripts that keep no
    // cookie.
    static constexpr const char* kPasswordArgument = "Password";

    CHttpSite(CHttpServerSettings settings, CHttpCameraDirectory* cameras);
    virtual ~CHttpSite();
    CHttpSite(const CHttpSite&) = delete;
    CHttpSite& operator=(const CHttpSite&) = delete;

    const CHttpServerSettings& GetSettings() const { return m_settings; }
    const std::string& GetRoot() const { return m_settings.root; }
    const std::string& GetServerName() const { return m_serverName; }
    // "http://" and the server name, with the port listened on unless it is 80.
    std::string GetAddress() const;
    bool HasIcons() const { return m_icons; }
    // The path below the web root (as ResolveInside gives it) lies in the folder of camera page
    // templates, which are served only as built for a camera.
    bool IsTemplatePath(const std::string& relative) const;

    // Runs before every route: may answer with a redirect to the login page (which carries the
    // page asked for, so the login leads there), takes the password from the login page's query
    // or from its form posted, and logs out on "/logout.htm". Pending when the
    // password is being compared on the checker's thread: the site then calls the connection's
    // ResumeAfterLogin once the check is done (never after the connection has gone).
    enum class Login { Decided, Pending };
    Login CheckLogin(CHttpConnection& connection);
    // The connection goes away: a check it waits for must not reach it.
    void ForgetLogin(CHttpConnection& connection);
    CHttpSessions HandOverSessions() const;
    // Once listening, so that the address is known.
    void TakeOverSessions(CHttpSessions sessions);
    // "/" and the empty URL go to "/index.htm"; TRUE when it answered.
    BOOL RedirectToIndex(CHttpConnection& connection);
    // TRUE when the URL was taken here; target then says what to serve.
    BOOL MapUrlToFile(CServedTarget& target, CHttpConnection& connection);
    // "doc$N=switcher" in the query of a GET, alone or beside the password argument, switches
    // that camera's monitoring and redirects to the URL without the switch.
    void HandleQuery(CHttpConnection& connection);

    // A new empty file in the server's private folder, for a page built for one request.
    std::string NewTemporaryFile();
    const std::string& GetTemporaryFolder() const { return m_temporaryFolder; }

protected:
    // The port the server listens on, once it does (the settings may say 0: any).
    void SetListeningPort(int port) { m_settings.port = port; }
    // Passwords are then compared on a worker, the result delivered to this site's thread;
    // without it they are compared where the request is answered. maxWaiting: connections that
    // may wait for a check at once; more are told the server is busy.
    void CheckPasswordsOnWorker(CHttpPasswordChecker::Deliver deliver,
                                size_t maxWaiting = CHttpPasswordChecker::kMaxWaitingAddresses);
    // Waits for the check under way and drops the others; their connections get no answer.
    void StopPasswordChecks();

private:
    static std::string PageAfterLogin(const CRequest& request);
    void AcceptLogin(CHttpConnection& connection);
    void RefuseLogin(CHttpConnection& connection);
    void TurnAwayLogin(CHttpConnection& connection);
    // Takes the parts that only mean something with a login (the "Log out" link) out of a page
    // built for a request, when there is no login.
    void FitPageToLogin(const std::string& page) const;
    void Logout(CHttpConnection& connection);
    void FinishLogin(std::uint64_t check, const std::string& password,
                     CHttpPasswordChecker::Result result);

    BOOL MapCameraUrl(CServedTarget& target, CHttpConnection& connection);
    // The camera's current frame from memory, or 404 with the reason it has none.
    BOOL ServeLivePicture(CHttpCamera& camera, CServedTarget& target, CHttpConnection& connection);
    BOOL BuildIndexPage(CServedTarget& target, CHttpConnection& connection);
    // A template of the server's own pages that cannot be read: the user is told once, pointing
    // at the web root, and the request answered with the reason; false when it can be read.
    bool AnswerUnreadableServerTemplate(const std::string& templatePath,
                                        CHttpConnection& connection);
    void AnswerUnreadableTemplate(const std::string& templatePath, const std::string& problem,
                                  CHttpConnection& connection);

    CHttpServerSettings m_settings;
    CHttpCameraDirectory* m_cameras;
    CHttpLogin m_login;
    std::unique_ptr<CHttpPasswordChecker> m_checker;
    std::map<std::uint64_t, CHttpConnection*> m_waitingForLogin; // by check number
    std::uint64_t m_lastCheck = 0;
    std::string m_serverName;
    bool m_icons = false;
    std::string m_temporaryFolder;
};
