#pragma once

#include "netservices/update_check.h"
#include "platform/dispatch_wait.h"
#include "platform/gui/message_event.h"

#include <atomic>
#include <string>
#include <wx/dialog.h>

class CLinkButton;
class wxButton;
class wxCheckBox;
class wxStaticText;
class wxTextCtrl;

// "Quillmere AutoUpdate" (dialog 147): the first OK checks the update information, the next one
// (or the opening while an update is known) downloads the setup program and, once its signature
// verifies, starts it and closes the program. The downloads run on a worker thread while the
// dialog stays modal with the wait cursor, so the cameras and the web server keep running;
// closing the dialog cancels and joins them.
class CAutoUpdateDlg : public wxDialog {
public:
    static constexpr int kDialogId = 147;
    static constexpr int IDC_STATUS = 1040;
    static constexpr int IDC_MESSAGE = 1054;
    static constexpr int IDC_START_CHECK = 1055;
    static constexpr int IDC_SECOND_TEXT = 1056;
    static constexpr int IDC_WHAT_IS_NEW = 1011;

    // updateState is the application's (0, or kUpdateFound); place says where the files go and
    // which version runs.
    CAutoUpdateDlg(wxWindow* parent, std::atomic<int>& updateState, UpdateCheckPlace place);
    ~CAutoUpdateDlg() override;

    bool OnInitDialog();
    // saveAndValidate: the controls to the data; else the data to the controls.
    void DoDataExchange(bool saveAndValidate);
    void OnOK();
    void CheckForUpdate();
    void AppendStatus(const std::string& text);
    LRESULT RefreshControls(WPARAM = 0, LPARAM = 0);
    void OnStartCheckClicked();
    void OnDrawItem(wxDC& dc, const wxRect& rect, bool focused);
    void OnWhatIsNew();
    void OnShowWindow();
    // Base behaviour, data from the controls, update state 0; also run by the destructor.
    void OnDestroy();

    // While a download runs, or its end has not been shown yet.
    bool IsBusy() const { return m_busyCursor; }
    // The status box as downloads write to it (WM_GETTEXT, WM_SETTEXT).
    HWND GetStatusWindow() const { return m_statusTarget.Get(); }

    wxButton* m_okButton = nullptr;
    wxTextCtrl* m_statusBox = nullptr;
    std::string m_statusLog;
    std::string m_message;
    std::string m_secondText;
    bool m_startCheck = false;

private:
    // The status box as a download sees it: it gives and takes its whole text.
    class StatusBoxTarget : public qm::MessageTarget {
    public:
        explicit StatusBoxTarget(CAutoUpdateDlg& dialog) : m_dialog(dialog) {}
        LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
        HWND Get() const { return m_handle.Get(); }
        void Release() { m_handle.Release(); }

    private:
        CAutoUpdateDlg& m_dialog;
        qm::WindowHandle m_handle{*this};
    };

    void StartSetupDownload();
    void RunOnWorker(std::function<void()> step);
    LRESULT OnStepDone(WPARAM setupStep, LPARAM);
    void FinishCheck();
    void FinishSetupDownload();
    void StopWorker();
    void OnCancel();
    void Finish(int result);
    void SetBusy(bool busy);

    std::atomic<int>& m_updateState;
    UpdateCheckPlace m_place;
    wxStaticText* m_messageText = nullptr;
    wxStaticText* m_secondTextCtrl = nullptr;
    wxCheckBox* m_startCheckBox = nullptr;
    CLinkButton* m_whatIsNew = nullptr;
    bool m_busyCursor = false;
    bool m_destroyed = false;
    // Written by the worker before it posts UM_UPDATESTEPDONE, read after it arrived.
    UpdateInfoResult m_checkResult;
    SetupOutcome m_setupOutcome = SetupOutcome::DownloadFailed;
    std::string m_setupAddress;
    std::atomic<bool> m_cancel{false};
    StatusBoxTarget m_statusTarget{*this};
    qm::gui::WindowMessageTarget m_target{*this};
    qm::WorkerThread m_worker;

    wxDECLARE_EVENT_TABLE();
};
