#include "netservices/http_site.h"

#include "netservices/http_connection.h"
#include "netservices/http_path.h"
#include "netservices/http_request.h"
#include "netservices/http_status.h"
#include "netservices/unreadable_template.h"
#include "platform/ascii_case.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/string_table_format.h"

#include <cctype>
#include <filesystem>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kIndexPage = "/index.htm";
constexpr const char* kIconsFolder = "SvrAdmin";
constexpr const char* kCameraPrefix = "/doc$";
constexpr const char* kCameraTemplates = "/doc$/";
constexpr const char* kCameraTemplateFolder = "doc$";
constexpr const char* kLivePicture = "live.jpg";

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A name the web server makes pages for from the web root's templates.
bool IsPageName(const std::string& name) {
    const std::string lower = qm::AsciiLower(name);
    return lower.ends_with(".htm") || lower.ends_with(".html");
}

// The camera number of "doc$N..." text after its prefix and where the digits end; 0 when none.
int CameraNumber(const std::string& text, size_t from, size_t& end) {
    int number = 0;
    end = from;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])) &&
           number < 100000) {
        number = number * 10 + (text[end++] - '0');
    }
    return end == from ? 0 : number;
}

} // namespace

CHttpSite::CHttpSite(CHttpServerSettings settings, CHttpCameraDirectory* cameras)
    : m_settings(std::move(settings)), m_cameras(cameras),
      m_login(m_settings.passwordHash, m_settings.loginValidity) {
    while (m_settings.root.size() > 1 && m_settings.root.back() == '/') {
        m_settings.root.pop_back();
    }
    if (!m_settings.root.empty()) {
        std::error_code error;
        std::filesystem::path full = std::filesystem::absolute(m_settings.root, error);
        if (!error) {
            m_settings.root = full.lexically_normal().string();
        }
    }
    m_serverName = ChooseHttpServerName(m_settings.serverName, ReadHostName(), ReadComputerName());
    m_icons = !m_settings.root.empty() && IsFolder(m_settings.root + "/" + kIconsFolder);
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-http-XXXXXX").string();
    if (mkdtemp(pattern.data())) {
        m_temporaryFolder = pattern;
    }
}

CHttpSite::~CHttpSite() {
    if (!m_temporaryFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_temporaryFolder, ignored);
    }
}

std::string CHttpSite::NewTemporaryFile() {
    std::string pattern = m_temporaryFolder + "/pageXXXXXX";
    int file = mkstemp(pattern.data());
    if (file < 0) {
        return {};
    }
    close(file);
    return pattern;
}

std::string CHttpSite::GetAddress() const {
    std::string homepage = HttpServerHomepage(m_serverName, m_settings.port);
    homepage.pop_back();
    return homepage;
}

bool CHttpSite::IsTemplatePath(const std::string& relative) const {
    return qm::EqualsNoCase(relative.substr(0, relative.find('/')), kCameraTemplateFolder);
}

BOOL CHttpSite::RedirectToIndex(CHttpConnection& connection) {
    if (connection.GetRequest().m_url.size() > 1) {
        return FALSE;
    }
    connection.Redirect(kIndexPage);
    return TRUE;
}

BOOL CHttpSite::MapUrlToFile(CServedTarget& target, CHttpConnection& connection) {
    std::string url = qm::AsciiLower(connection.GetRequest().m_url);
    if (url == kIndexPage) {
        return BuildIndexPage(target, connection);
    }
    if (url.size() < 4 || url.compare(0, 5, kCameraPrefix) != 0) {
        return FALSE;
    }
    return MapCameraUrl(target, connection);
}

BOOL CHttpSite::BuildIndexPage(CServedTarget& target, CHttpConnection& connection) {
    std::string templatePath = ReadHttpServerIndex();
    if (templatePath.empty() && !m_settings.root.empty()) {
        templatePath = m_settings.root + kIndexPage;
    }
    // Without a web root a file request, which finds none.
    if (templatePath.empty()) {
        return FALSE;
    }
    if (AnswerUnreadableServerTemplate(templatePath, connection)) {
        return TRUE;
    }
    std::string output = NewTemporaryFile();
    if (!output.empty()) {
        connection.SetTemporaryFile(output);
    }
    if (output.empty() || !m_cameras || !m_cameras->BuildIndexPage(templatePath, output)) {
        connection.AppendErrorStatus(kHttpUnavailable);
        return TRUE;
    }
    FitPageToLogin(output);
    target.ownFile = output;
    return TRUE;
}

bool CHttpSite::AnswerUnreadableServerTemplate(const std::string& templatePath,
                                               CHttpConnection& connection) {
    const std::string problem = TemplateReadProblem(templatePath);
    if (problem.empty()) {
        return false;
    }
    ReportUnreadableServerTemplate(templatePath, problem);
    AnswerUnreadableTemplate(templatePath, problem, connection);
    return true;
}

// 404 with the reason, as the live picture says why it has none: a page that cannot be made is
// not there, and an empty page would pass for one.
void CHttpSite::AnswerUnreadableTemplate(const std::string& templatePath,
                                         const std::string& problem, CHttpConnection& connection) {
    const std::string name = templatePath.substr(templatePath.find_last_of('/') + 1);
    connection.AppendText(
        kHttpNotFound, "text/plain; charset=utf-8",
        qm::FormatString(IDS_HTTP_TEMPLATE_UNREADABLE, name.c_str(), problem.c_str()));
}

BOOL CHttpSite::MapCameraUrl(CServedTarget& target, CHttpConnection& connection) {
    const std::string& url = connection.GetRequest().m_url;
    size_t end = 0;
    int number = CameraNumber(url, 5, end);
    if (number == 0 || (end < url.size() && url[end] != '/')) {
        return FALSE;
    }
    CHttpCamera* camera = m_cameras ? m_cameras->GetCamera(number) : nullptr;
    if (!camera) {
        return FALSE;
    }
    if (end == url.size()) {
        // The camera's folder, named without its "/".
        connection.Redirect("/Doc$" + std::to_string(number) + "/");
        return TRUE;
    }
    std::string name = url.substr(end + 1);
    const std::string lowerName = qm::AsciiLower(name);
    // The page answers to its name in any case; the file keeps the camera's own spelling.
    const std::string pageName = camera->GetPageName();
    const bool isPage = !name.empty() && lowerName == qm::AsciiLower(pageName);
    target.urlPrefix = "/Doc$" + std::to_string(number) + "/";
    target.camera = camera;
    // The live picture, asked for many times a second, touches neither disk nor image folder.
    if (lowerName == kLivePicture && !isPage) {
        return ServeLivePicture(*camera, target, connection);
    }
    if (isPage) {
        name = pageName;
    }
    target.base = camera->GetImageFolder();
    target.relative = name;

    // The camera writes its file names in one spelling, and its page is matched above.
    CResolvedPath inFolder = ResolveInside(target.base, name, false);
    if (inFolder.status == kHttpBadRequest) {
        return FALSE;
    }
    if (isPage) {
        const std::string pageTemplate = camera->GetPageTemplate();
        if (camera->BuildPage(pageTemplate, target.base + "/" + name)) {
            return TRUE;
        }
        // An older page is served as it stands; without one the answer says why there is none.
        // The camera's page builder tells the user, pointing at the camera's settings.
        const std::string problem =
            pageTemplate.empty() ? std::string() : TemplateReadProblem(pageTemplate);
        if (inFolder.status != 0 && !problem.empty()) {
            AnswerUnreadableTemplate(pageTemplate, problem, connection);
            return TRUE;
        }
    }
    if (lowerName == kLivePicture) {
        return ServeLivePicture(*camera, target, connection);
    }
    if (lowerName == "switcher") {
        if (!m_settings.disallowAdmin) {
            camera->ToggleMonitoring();
        }
        connection.Redirect(kIndexPage);
        return TRUE;
    }
    if (inFolder.status == 0 && qm::EqualsNoCase(inFolder.relative, name)) {
        return TRUE;
    }
    CResolvedPath templateFile = ResolveInside(m_settings.root, kCameraTemplates + name);
    const bool templateIsFile =
        templateFile.status == 0 && !templateFile.isFolder && IsFile(templateFile.path);
    // A page that neither the image folder nor a template file gives is made from a template
    // that is missing or no file: told as the index page's, not answered as a name unknown.
    if (!templateIsFile && IsPageName(name) &&
        (templateFile.status == kHttpNotFound ||
         (templateFile.status == 0 && templateFile.isFolder))) {
        const std::string templatePath =
            templateFile.status == 0
                ? templateFile.path
                : (std::filesystem::path(m_settings.root + kCameraTemplates + name))
                      .lexically_normal()
                      .string();
        return AnswerUnreadableServerTemplate(templatePath, connection) ? TRUE : FALSE;
    }
    if (templateIsFile) {
        if (AnswerUnreadableServerTemplate(templateFile.path, connection)) {
            return TRUE;
        }
        std::string output = NewTemporaryFile();
        if (!output.empty()) {
            connection.SetTemporaryFile(output);
            if (camera->BuildPage(templateFile.path, output)) {
                FitPageToLogin(output);
                target.ownFile = output;
                target.typeName = name;
                return TRUE;
            }
        }
    }
    return FALSE;
}

BOOL CHttpSite::ServeLivePicture(CHttpCamera& camera, CServedTarget& target,
                                 CHttpConnection& connection) {
    target.memoryBody = camera.GetLiveJpeg();
    if (target.memoryBody) {
        target.typeName = kLivePicture;
    } else {
        connection.AppendText(kHttpNotFound, "text/plain; charset=utf-8",
                              camera.GetNoPictureReason());
    }
    return TRUE;
}

void CHttpSite::HandleQuery(CHttpConnection& connection) {
    if (m_settings.disallowAdmin || !m_cameras) {
        return;
    }
    // The switch is the query's only argument besides the password, which a script sends with
    // every request.
    const std::string passwordKey = std::string(kPasswordArgument) + "=";
    std::vector<std::string> arguments = SplitQuery(connection.GetRequest().m_query);
    std::erase_if(arguments, [&](const std::string& argument) {
        return argument.compare(0, passwordKey.size(), passwordKey) == 0;
    });
    if (arguments.size() != 1) {
        return;
    }
    const std::string& argument = arguments.front();
    size_t equals = argument.find('=');
    if (equals == std::string::npos) {
        return;
    }
    std::string name = qm::AsciiLower(argument.substr(0, equals));
    if (name.compare(0, 4, "doc$") != 0 ||
        qm::AsciiLower(argument.substr(equals + 1)) != "switcher") {
        return;
    }
    size_t end = 0;
    int number = CameraNumber(name, 4, end);
    if (end != name.size()) {
        return;
    }
    if (CHttpCamera* camera = m_cameras->GetCamera(number)) {
        camera->ToggleMonitoring();
        // Back to the page without the switch, which then shows the new state; reloading it
        // does not switch again.
        connection.Redirect(PercentEncodePath(connection.GetRequest().m_url));
    }
}
