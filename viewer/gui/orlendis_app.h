#pragma once

#include "platform/gui/login_dialog.h"
#include "platform/gui/wx_dispatch.h"

#include <memory>
#include <string>
#include <wx/app.h>

class wxDocManager;

// Orlendis: one window per process showing one camera of a running Quillmere.
class COrlendisApp : public wxApp {
public:
    COrlendisApp();
    ~COrlendisApp() override;

    bool OnInit() override;
    int OnExit() override;
    bool InitInstance();

    // The program key of the main frame's values.
    const std::string m_programKey = "SOFTWARE\\Merrowin\\Orlendis";

    static constexpr int kRecentFiles = 4;
    static constexpr char kNewWindowArgument[] = "FileNew";

private:
    // The file to open at start-up: the one named, else the most recent; empty for a new one.
    std::string FileToOpen() const;
    void LoadRecentFiles();
    void SaveRecentFiles();

    std::unique_ptr<qm::gui::WxDispatch> m_dispatch;
    std::unique_ptr<qm::gui::LoginQuestionService> m_loginQuestion;
    wxDocManager* m_docManager = nullptr;
    bool m_socketsStarted = false;
};
