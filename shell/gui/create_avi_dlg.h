#pragma once

#include "platform/dispatch_wait.h"
#include "platform/gui/message_event.h"
#include "shell/create_avi_job.h"
#include "shell/gui/close_rule.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <wx/dialog.h>

class CAviWriter;
class wxButton;
class wxGauge;
class wxStaticText;
class wxTextCtrl;

// Turns chosen pictures into a video, one picture per frame, written on a worker thread while
// the dialog shows the progress. Recordings and pictures that are gone are left out, and the
// user is told how many. The frames go into a file beside the target, which takes the target's
// place only once a run has written to it, so a file chosen for replacing is never lost to a run
// that never started. A complete file is opened with its program when the dialog closes; a
// stopped run keeps the frames written so far and opens nothing. A close of the program stops
// the run: what it cut short never takes the target's place, and nothing is opened.
class CCreateAviDlg : public wxDialog, public CCloseAwareDialog {
public:
    using WriterFactory =
        std::function<std::unique_ptr<CAviWriter>(const std::string& fileName, wxWindow* owner,
                                                  UINT frameRate, int width, int height, BOOL ask)>;
    // Tests write through writers of their own.
    static void SetWriterFactory(WriterFactory factory);

    CCreateAviDlg(wxWindow* parent, std::vector<std::string> imagePaths, int frameRate);
    ~CCreateAviDlg() override;

    // Asks for the target file unless one is set, then shows the dialog; wxID_CANCEL at once
    // with no pictures (told when there were items but none of them is a readable picture), no
    // file or a writer that failed. Closing opens a complete file.
    int Run();
    void SetTargetPath(const std::string& path) { m_targetPath = path; }
    // Where the save dialog starts: the first picture's folder (the camera's image folder, or a
    // folder below it), and a name from the time that picture was saved, "yy-mm-dd_hh-mm-ss.avi".
    std::string SuggestedTargetPath() const;
    const std::string& GetTargetPath() const { return m_targetPath; }
    int GetFrameRate() const { return m_frameRate; }
    std::string GetStatusText() const;
    bool IsStartEnabled() const;

    void OnOK();
    void OnChangeCompressor();
    void OnCloseAsked() override;
    virtual LRESULT OnCreateAviStatus(WPARAM wParam, LPARAM lParam);

private:
    // The file the writer fills until the run ends.
    std::string WritingPath() const { return m_targetPath + ".part"; }
    bool CreateWriter(bool ask);
    void EnableControls(bool enable);
    // Stops and joins the worker, closes the file and opens it when the run was complete.
    void OnDestroy();

    qm::gui::WindowMessageTarget m_messages{*this};
    bool m_frameRateChanged = false;
    std::string m_targetPath;
    int m_frameRate;
    std::unique_ptr<CAviWriter> m_writer;
    CCreateAviJob m_job;
    qm::WorkerThread m_worker;
    bool m_started = false;
    bool m_destroyed = false;
    bool m_closing = false;

    wxTextCtrl* m_frameRateEdit = nullptr;
    wxStaticText* m_compressor = nullptr;
    wxButton* m_change = nullptr;
    wxStaticText* m_status = nullptr;
    wxGauge* m_progress = nullptr;
    wxButton* m_start = nullptr;

    wxDECLARE_EVENT_TABLE();
};
