/*
 * Runs the video dialog. Run picks the target, builds the first writer and shows the dialog
 * modally. OnOK (Start) checks the frame rate, rebuilds the writer when needed and starts the
 * worker on the shared job. The worker's status messages come back through OnCreateAviStatus,
 * which moves the gauge and ends the modal loop when the run finishes. OnDestroy, reached from Run
 * and again from the destructor but acting only once, cancels and joins the worker, drops the
 * writer, and then either removes the partial file or renames it onto the target.
 */
#include "shell/gui/create_avi_dlg.h"

#include "imaging/avi_writer.h"
#include "imaging/image.h"
#include "platform/child_process.h"
#include "platform/gui/string_text.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/string_table_format.h"
#include "platform/user_services.h"
#include "platform/window_messages.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

wxBEGIN_EVENT_TABLE(CCreateAviDlg, wxDialog)
    EVT_USER_MESSAGE(UM_CREATEAVISTATUS, CCreateAviDlg::OnCreateAviStatus)
wxEND_EVENT_TABLE()

namespace {

// Only rates from 1 to 60 are accepted, and only once the edit has been changed; the rate passed
// to the constructor is not checked.
constexpr int kMinFrameRate = 1;
constexpr int kMaxFrameRate = 60;

// A function-local static shared by every dialog; while it is empty, CreateWriter builds a
// CAviWriter itself.
CCreateAviDlg::WriterFactory& Factory() {
    static CCreateAviDlg::WriterFactory factory;
    return factory;
}

} // namespace

void CCreateAviDlg::SetWriterFactory(WriterFactory factory) {
    Factory() = std::move(factory);
}

CCreateAviDlg::CCreateAviDlg(wxWindow* parent, std::vector<std::string> imagePaths, int frameRate)
    : wxDialog(parent, wxID_ANY, qm::gui::LoadText(IDS_CREATE_AVI_CAPTION)),
      m_frameRate(frameRate) {
    m_job.m_imagePaths = std::move(imagePaths);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* rate = new wxBoxSizer(wxHORIZONTAL);
    rate->Add(new wxStaticText(this, wxID_ANY, qm::gui::LoadText(IDS_CREATE_AVI_FRAME_RATE)), 0,
              wxALIGN_CENTER_VERTICAL);
    m_frameRateEdit = new wxTextCtrl(this, 1007, wxString::Format("%d", m_frameRate),
                                     wxDefaultPosition, wxSize(60, -1));
    // Any typing marks the rate as changed, so Start parses and checks it again.
    m_frameRateEdit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_frameRateChanged = true; });
    rate->Add(m_frameRateEdit, 0, wxLEFT | wxRIGHT, 6);
    rate->Add(new wxStaticText(this, wxID_ANY, qm::gui::LoadText(IDS_CREATE_AVI_FPS)), 0,
              wxALIGN_CENTER_VERTICAL);
    top->Add(rate, 0, wxALL, 8);

    auto* compression = new wxBoxSizer(wxHORIZONTAL);
    compression->Add(
        new wxStaticText(this, wxID_ANY, qm::gui::LoadText(IDS_CREATE_AVI_COMPRESSION)), 0,
        wxALIGN_CENTER_VERTICAL);
    m_compressor = new wxStaticText(this, 1181, wxEmptyString, wxDefaultPosition, wxSize(200, -1));
    compression->Add(m_compressor, 1, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
    m_change = new wxButton(this, 1011, qm::gui::LoadText(IDS_CREATE_AVI_CHANGE));
    m_change->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnChangeCompressor(); });
    compression->Add(m_change, 0, wxLEFT, 6);
    top->Add(compression, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);

    m_status = new wxStaticText(this, 1040, wxEmptyString, wxDefaultPosition, wxSize(320, -1));
    top->Add(m_status, 0, wxEXPAND | wxALL, 8);
    // The range is the picture count minus one, with a floor of 1: 5 pictures give 4, and one
    // picture gives 1 rather than 0.
    m_progress = new wxGauge(this, 1056, std::max<int>(1, m_job.m_imagePaths.size() - 1));
    top->Add(m_progress, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_start = new wxButton(this, wxID_OK, qm::gui::LoadText(IDS_CREATE_AVI_START));
    m_start->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
    buttons->AddStretchSpacer();
    buttons->Add(m_start, 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL));
    top->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);
    // Cleared after the controls are built, so no text event from their setup counts as a change
    // by the user.
    m_frameRateChanged = false;
}

CCreateAviDlg::~CCreateAviDlg() {
    // OnDestroy guards itself, so after Run it does nothing here; it acts only when Run never
    // reached it.
    OnDestroy();
    m_messages.Release();
}

int CCreateAviDlg::Run() {
    if (m_job.m_imagePaths.empty()) {
        return wxID_CANCEL;
    }
    // A target that was set beforehand, as tests do through SetCreateAviTarget, skips the save
    // dialog.
    if (m_targetPath.empty()) {
        const std::filesystem::path suggested = SuggestedTargetPath();
        wxFileDialog ask(GetParent(), qm::gui::LoadText(IDS_CREATE_AVI_CAPTION),
                         wxString::FromUTF8(suggested.parent_path().string()),
                         wxString::FromUTF8(suggested.filename().string()), "*.avi|*.avi",
                         wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (ask.ShowModal() != wxID_OK) {
            return wxID_CANCEL;
        }
        wxString path = ask.GetPath();
        // The check ignores case, so "Clip.AVI" keeps its name while "clip" becomes "clip.avi".
        if (!path.Lower().EndsWith(".avi")) {
            path += ".avi";
        }
        m_targetPath = path.utf8_string();
    }
    // The first writer is built before the dialog appears, so the dialog is never shown without a
    // picture or with a failed writer.
    if (!CreateWriter(false)) {
        return wxID_CANCEL;
    }
    m_progress->SetRange(std::max<int>(1, m_job.m_imagePaths.size() - 1));
    const int result = ShowModal();
    // Ending the modal loop is not enough: the worker is joined and the file is settled before Run
    // returns.
    OnDestroy();
    return result;
}

std::string CCreateAviDlg::SuggestedTargetPath() const {
    // Pictures that IsLeftOutOfAvi excludes are passed over; with no usable picture or a failed
    // stat, the path is empty and the save dialog starts without a suggestion.
    const auto first = std::find_if(m_job.m_imagePaths.begin(), m_job.m_imagePaths.end(),
                                    [](const std::string& path) { return !IsLeftOutOfAvi(path); });
    struct stat status {};
    if (first == m_job.m_imagePaths.end() || stat(first->c_str(), &status) != 0) {
        return "";
    }
    std::tm local{};
    // The name comes from the picture file's modification time, in local time.
    localtime_r(&status.st_mtime, &local);
    char name[32];
    std::strftime(name, sizeof name, "%y-%m-%d_%H-%M-%S.avi", &local);
    return (std::filesystem::path(*first).parent_path() / name).string();
}

// Built anew for every run that follows written frames, so a second Start never appends to the
// frames of a stopped one; the file starts over.
bool CCreateAviDlg::CreateWriter(bool ask) {
    // The old writer is released before the new one is made for the same path.
    m_writer.reset();
    // The frame size is the first picture's that the run will write.
    CImage first;
    // any_of stops at the first picture that is not left out and loads, which leaves it in first;
    // unreadable pictures are skipped.
    const bool found = std::any_of(
        m_job.m_imagePaths.begin(), m_job.m_imagePaths.end(),
        [&first](const std::string& path) { return !IsLeftOutOfAvi(path) && first.Load(path); });
    if (!found) {
        qm::MessageBox(qm::LoadString(IDS_AVI_NO_PICTURE), qm::MB_OK | qm::MB_ICONEXCLAMATION);
        return false;
    }
    const int width = first.GetWidth();
    const int height = first.GetHeight();
    const UINT rate = static_cast<UINT>(m_frameRate);
    const std::string file = WritingPath();
    // OnChangeCompressor passes true for ask; Run and Start pass false.
    m_writer = Factory() ? Factory()(file, this, rate, width, height, ask ? TRUE : FALSE)
                         : std::make_unique<CAviWriter>(file, this, rate, width, height,
                                                        ask ? TRUE : FALSE);
    if (!m_writer || !m_writer->IsOK()) {
        m_writer.reset();
        return false;
    }
    std::string name;
    // The label changes only when a name is known, so a failed lookup keeps the previous one.
    if (GetAviCompressorName(name)) {
        m_compressor->SetLabel(wxString::FromUTF8(name));
    }
    // A fresh writer has not been used by any run, so Start may use it without building another.
    m_started = false;
    return true;
}

void CCreateAviDlg::OnChangeCompressor() {
    if (!CreateWriter(true)) {
        // A failed rebuild leaves no writer, so the dialog ends with Cancel.
        EndModal(wxID_CANCEL);
    }
}

void CCreateAviDlg::EnableControls(bool enable) {
    m_change->Enable(enable);
    m_start->Enable(enable);
    m_frameRateEdit->Enable(enable);
}

void CCreateAviDlg::OnOK() {
    // A writer is reused only when no run has used it and it is still OK; a changed rate forces a
    // new one as well.
    bool rebuild = m_started || !m_writer || !m_writer->IsOK();
    if (m_frameRateChanged) {
        long rate = 0;
        if (!m_frameRateEdit->GetValue().ToLong(&rate) || rate < kMinFrameRate ||
            rate > kMaxFrameRate) {
            qm::MessageBox(qm::LoadString(IDS_FRAME_RATE_RANGE), qm::MB_OK);
            return;
        }
        m_frameRate = static_cast<int>(rate);
        m_frameRateChanged = false;
        rebuild = true;
    }
    // Any earlier run's worker is joined first, since the job and the writer it uses are about to
    // change.
    m_worker.Join();
    if (rebuild && !CreateWriter(false)) {
        EndModal(wxID_CANCEL);
        return;
    }
    // The cancel flag left by a stopped run or a close is cleared before the job starts again.
    m_job.m_cancel.Reset();
    // Start, Change and the rate edit stay disabled until a kAviFrameRefused status enables them
    // again.
    EnableControls(false);
    m_status->SetLabel(wxEmptyString);
    m_job.m_writer = m_writer.get();
    // The job holds raw pointers to the writer and the message target; OnDestroy joins the worker
    // before it drops the writer.
    m_job.m_dialog = m_messages.GetSafeHwnd();
    m_started = true;
    m_worker.Start([this] { CreateAviThreadProc(m_job); });
}

LRESULT CCreateAviDlg::OnCreateAviStatus(WPARAM wParam, LPARAM lParam) {
    const int count = static_cast<int>(m_job.m_imagePaths.size());
    const int index = static_cast<int>(wParam);
    if (lParam == kAviFinished) {
        // On the finish, the count of left-out pictures is reported unless a close is under way.
        // The modal loop then ends with Cancel either way, so a finished run and a stopped one
        // return alike.
        const int leftOut = m_job.m_leftOut.load();
        if (leftOut && !m_closing) {
            qm::MessageBox(qm::FormatString(IDS_AVI_LEFT_OUT, leftOut, count),
                           qm::MB_OK | qm::MB_ICONINFORMATION);
        }
        if (IsModal()) {
            EndModal(wxID_CANCEL);
        }
        return 0;
    }
    if (lParam == kAviWriting) {
        // The index is clamped to the gauge range: index 7 on a range of 4 shows 4.
        m_progress->SetValue(std::min(index, m_progress->GetRange()));
    } else if (lParam == kAviFrameRefused) {
        EnableControls(true);
    }
    // Every status except the finish, a refused frame included, also sets the label.
    m_status->SetLabel(
        wxString::FromUTF8(CreateAviStatusText(static_cast<int>(lParam), index, count)));
    return 0;
}

std::string CCreateAviDlg::GetStatusText() const {
    return m_status->GetLabel().utf8_string();
}

bool CCreateAviDlg::IsStartEnabled() const {
    return m_start->IsEnabled();
}

void CCreateAviDlg::OnCloseAsked() {
    // m_closing later keeps the finish from showing its message, and keeps OnDestroy from keeping
    // or opening a file the close cut short.
    m_closing = true;
    m_job.m_cancel.Set();
}

void CCreateAviDlg::OnDestroy() {
    if (m_destroyed) {
        return;
    }
    m_destroyed = true;
    m_job.m_cancel.Set();
    // Tells whether the current writer was started; CreateWriter sets it back to false.
    const bool ran = m_started;
    m_worker.Join();
    m_writer.reset();
    // With no target there is no partial file to settle.
    if (m_targetPath.empty()) {
        return;
    }
    // The chosen file is replaced only by a file a run wrote to, and by none that a close cut
    // short.
    const bool complete = ran && m_job.m_exitCode.load() == 0;
    std::error_code error;
    // The partial file is removed, with errors ignored, when nothing was written or a close cut
    // the run short.
    if (!ran || (m_closing && !complete)) {
        std::filesystem::remove(WritingPath(), error);
        return;
    }
    // A stopped run still takes the target's place with the frames it wrote; only a complete run
    // outside a close is opened, detached, with xdg-open.
    std::filesystem::rename(WritingPath(), m_targetPath, error);
    if (!error && complete && !m_closing) {
        qm::StartDetachedProcess({"xdg-open", m_targetPath});
    }
}
