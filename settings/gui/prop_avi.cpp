/*
 * Sets how motion recordings are made and lets the user try them on the live camera. Edits go
 * straight into the sheet's copy of the capture settings through m_fields and OnControlChanged, so
 * a test records with them. While sound is on, StartLevelDisplay opens a sound object, hands it to
 * the alarm engine and makes this page its notify window. Each UM_AUDIODATA buffer then moves the
 * level gauges and goes on to the engine. Test gives the engine a recorder writing the test file,
 * and while it runs each UM_NEWIMAGE adds a stamped frame. Leaving, applying, cancelling or
 * destroying the page ends the recording and closes the sound.
 */
#include "settings/gui/prop_avi.h"

#include "engine/action_handler.h"
#include "engine/camera_settings_fields.h"
#include "engine/capture_control.h"
#include "engine/gui/kestra_combo_box.h"
#include "engine/image_entry.h"
#include "engine/kestra_library.h"
#include "engine/quillmere_doc.h"
#include "imaging/avi_writer.h"
#include "imaging/image.h"
#include "platform/child_process.h"
#include "platform/gui/string_text.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/tick_clock.h"
#include "platform/window_messages.h"
#include "settings/gui/prop_sheet.h"

#include <charconv>
#include <cstdio>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

namespace {

// Frames per second with two decimals at most ("1.29", "0.5", "12"), with a point whatever the
// locale. No rate can be told in the millisecond the recording started.
std::string RateText(int frames, DWORD elapsedMs) {
    if (elapsedMs == 0) {
        return "0";
    }
    char text[32];
    const double rate = frames * 1000.0 / elapsedMs;
    const auto end = std::to_chars(text, text + sizeof text, rate, std::chars_format::fixed, 2).ptr;
    std::string shown(text, end);
    // Trailing zeros are removed first and then a bare point: 3 frames in 2000 ms gives "1.50",
    // shown as "1.5". 24 frames in 2000 ms gives "12.00", then "12." and finally "12". 0 frames
    // gives "0".
    shown.erase(shown.find_last_not_of('0') + 1);
    if (shown.back() == '.') {
        shown.pop_back();
    }
    return shown;
}

// The bytes a buffer needs before its first sample frame can be read for the levels.
DWORD LevelBytes(const WAVEFORMATEX& format) {
    // Example: 16-bit stereo needs 4 bytes, two per channel; 16-bit mono needs 2, 8-bit stereo 2,
    // and anything else 1.
    if (format.wBitsPerSample == 16) {
        return format.nChannels == 2 ? 4 : 2;
    }
    return format.wBitsPerSample == 8 && format.nChannels == 2 ? 2 : 1;
}

int HighBytePlus128(const BYTE* sample) {
    // Takes the signed high byte of a little-endian 16-bit sample and shifts it into 0..255, the
    // gauges' range: -128 becomes 0, 0 becomes 128 and 127 becomes 255.
    return static_cast<signed char>(sample[1]) + 128;
}

} // namespace

wxBEGIN_EVENT_TABLE(CPropAvi, CPropertyPage)
    EVT_USER_MESSAGE(UM_AUDIODATA, CPropAvi::OnAudioMessage)
    EVT_USER_MESSAGE(UM_NEWIMAGE, CPropAvi::OnNewImage)
wxEND_EVENT_TABLE()

CPropAvi::CPropAvi(CQuillmereDoc* doc)
    : CPropertyPage(qm::gui::LoadText(IDS_PAGE_AVI), "IDD_PROP_AVI"), m_pDoc(doc) {
    // xdg-open picks the desktop's program for the file's type.
    m_openTestFile = [](const std::string& path) { qm::StartDetachedProcess({"xdg-open", path}); };
}

// Leaving the sheet by any way ends the test recording, so monitoring never writes its frames
// into the test file, and gives back the sound object.
CPropAvi::~CPropAvi() {
    m_messages.Release();
    // IsBuilt keeps the cleanup away from a page whose controls were never made, since
    // EndTestRecording relabels the Test button.
    if (IsBuilt()) {
        EndTestRecording();
        Engine().CloseSound();
    }
}

CCaptureSettings& CPropAvi::Settings() const {
    // Every read and write on this page goes to the sheet's copy of the settings.
    return *CPropSheet::GetSheetSettings(const_cast<CPropAvi*>(this));
}

CActionHandler& CPropAvi::Engine() const {
    return m_pDoc->m_actionHandler;
}

CKestraLibrary* CPropAvi::SoundLibrary() {
    return CActionHandler::GetServices().soundLibrary;
}

bool CPropAvi::IsSoundLibraryPresent() {
    CKestraLibrary* library = SoundLibrary();
    // Sound features need both a library object and a bound library. The check is made again at
    // each call, so it follows the library's state at that moment.
    return library && library->IsBound();
}

wxString CPropAvi::ChoiceText(int id) const {
    return static_cast<wxChoice*>(FindWindow(id))->GetStringSelection();
}

std::string CPropAvi::GetTestFilePath() const {
    // The folder is joined directly to the file name, so m_imageDir is expected to end with a
    // separator.
    return Settings().m_imageDir + kTestFileName;
}

bool CPropAvi::OnInitDialog() {
    // Stops OnControlChanged and StartLevelDisplay while the controls are being filled.
    m_initialising = true;
    CCaptureSettings& settings = Settings();
    FindWindow(IDC_TRIGGER_AVI)->Hide();
    m_leftLevel = static_cast<wxGauge*>(FindWindow(IDC_LEFT_LEVEL));
    m_rightLevel = static_cast<wxGauge*>(FindWindow(IDC_RIGHT_LEVEL));
    // Both gauges span 0..255, the range of the level values computed in OnAudioLevel.
    m_leftLevel->SetRange(kLevelRange);
    m_rightLevel->SetRange(kLevelRange);
    m_fields.Bind(Check(IDC_CAPTURE_AVI), qm::kCaptureAlarmRecording);
    m_fields.BindWholeSeconds(Edit(IDC_INCLUDE_NEXT), qm::kCaptureRecordingAfterMotion);
    m_fields.Bind(Check(IDC_ADD_SOUND), qm::kCaptureRecordSound);
    m_fields.Write(settings);
    ShowCompressorName();
    auto* devices = static_cast<wxChoice*>(FindWindow(IDC_SOUND_DEVICE));
    auto* formats = static_cast<wxChoice*>(FindWindow(IDC_SOUND_FORMAT));
    // The sound library lists the devices and formats and chooses the camera's as it lists them.
    if (IsSoundLibraryPresent()) {
        CKestraLibrary* library = SoundLibrary();
        // The device list is filled first, because the format list is filled for whichever device
        // ends up selected.
        if (void* object = library->KESTRA_CreateObject()) {
            library->KESTRA_FillDeviceList(object, MakeKestraComboBox(*devices),
                                           settings.m_soundDevice);
            library->KESTRA_FillFormatList(object, MakeKestraComboBox(*formats),
                                           devices->GetStringSelection().utf8_string(),
                                           settings.m_soundFormat.c_str());
            library->KESTRA_CloseKestra(object);
        }
    } else {
        // Without the library the sound check box is cleared, and UpdateControls keeps it
        // disabled.
        ShowCheck(IDC_ADD_SOUND, false);
    }

    formats->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnControlChanged(); });
    // A new device needs a new format list, so it goes through OnSoundDeviceChanged rather than
    // straight to OnControlChanged.
    devices->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnSoundDeviceChanged(); });
    FindWindow(IDC_CHANGE_COMPRESSOR)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        OnChangeCompressor();
    });
    FindWindow(IDC_TEST)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnTest(); });

    UpdateControls();
    m_initialising = false;
    // Runs after the flag is cleared, since StartLevelDisplay returns at once during
    // initialisation.
    StartLevelDisplay();
    return true;
}

bool CPropAvi::OnSetActive() {
    // Makes this page the live settings window, which is when it gets the frame notifications
    // handled by OnFrameProcessed. It also reopens the level display that OnKillActive closed.
    Settings().m_liveSettingsWnd = GetSafeHwnd();
    StartLevelDisplay();
    return true;
}

void CPropAvi::UpdateControls() {
    const bool capture = Checked(IDC_CAPTURE_AVI);
    const bool sound = capture && Checked(IDC_ADD_SOUND);
    FindWindow(IDC_INCLUDE_NEXT)->Enable(capture);
    FindWindow(IDC_CHANGE_COMPRESSOR)->Enable(capture);
    FindWindow(IDC_ADD_SOUND)->Enable(capture && IsSoundLibraryPresent());
    FindWindow(IDC_SOUND_DEVICE)->Enable(sound);
    FindWindow(IDC_SOUND_FORMAT)->Enable(sound);
}

void CPropAvi::OnControlChanged() {
    if (m_initialising) {
        return;
    }
    UpdateControls();
    CCaptureSettings& settings = Settings();
    // Edits reach the sheet's copy at once, not only on Apply.
    m_fields.Read(settings);
    // A list without a choice (no sound library, or the camera's device is not plugged in)
    // keeps the camera's device and format for when they are back.
    const wxString device = ChoiceText(IDC_SOUND_DEVICE);
    const wxString format = ChoiceText(IDC_SOUND_FORMAT);
    if (!device.empty()) {
        settings.m_soundDevice = device.utf8_string();
    }
    if (!format.empty()) {
        settings.m_soundFormat = format.utf8_string();
    }
    SetModified();
    // Reopens the sound with the new device and format, or leaves it closed when sound is now off.
    StartLevelDisplay();
}

void CPropAvi::OnSoundDeviceChanged() {
    if (IsSoundLibraryPresent()) {
        CKestraLibrary* library = SoundLibrary();
        if (void* object = library->KESTRA_CreateObject()) {
            library->KESTRA_FillFormatList(
                object, MakeKestraComboBox(*static_cast<wxChoice*>(FindWindow(IDC_SOUND_FORMAT))),
                ChoiceText(IDC_SOUND_DEVICE).utf8_string(), nullptr);
            library->KESTRA_CloseKestra(object);
        }
    }
    OnControlChanged();
}

void CPropAvi::StartLevelDisplay() {
    if (m_initialising) {
        return;
    }
    // Any earlier object is closed first, so only one sound object is open and the gauges restart
    // from zero.
    Engine().CloseSound();
    m_leftLevel->SetValue(0);
    m_rightLevel->SetValue(0);
    if (!Checked(IDC_ADD_SOUND) || !Checked(IDC_CAPTURE_AVI) || !IsSoundLibraryPresent()) {
        return;
    }
    CKestraLibrary* library = SoundLibrary();
    void* object = library->KESTRA_CreateObject();
    if (!object) {
        return;
    }
    const CCaptureSettings& settings = Settings();
    // A buffer that cannot be made is closed again here, since the engine has not taken it.
    if (!library->KESTRA_CreateBuffer(object, settings.m_soundDevice, settings.m_soundFormat)) {
        library->KESTRA_CloseKestra(object);
        return;
    }
    Engine().SetSoundObject(object);
    // From here on, the sound object's buffers reach this page as UM_AUDIODATA.
    library->KESTRA_SetNotifyWnd(object, GetSafeHwnd());
}

LRESULT CPropAvi::OnAudioMessage(WPARAM wParam, LPARAM lParam) {
    // The message carries the buffer pointer in wParam and its length in lParam.
    OnAudioLevel(reinterpret_cast<const BYTE*>(wParam), static_cast<DWORD>(lParam));
    return 0;
}

void CPropAvi::OnAudioLevel(const BYTE* buffer, DWORD length) {
    CKestraLibrary* library = SoundLibrary();
    void* object = Engine().GetSoundObject();
    WAVEFORMATEX format{};
    // Levels are drawn only when the buffer holds a whole first sample frame; the buffer goes on
    // to the engine in every case.
    if (buffer && library && object && library->KESTRA_GetFormat(object, &format) &&
        length >= LevelBytes(format)) {
        // 8-bit samples are unsigned, so the first byte is already in 0..255. For mono, both
        // gauges show it.
        int left = buffer[0];
        int right = buffer[0];
        if (format.wBitsPerSample == 16) {
            left = HighBytePlus128(buffer);
            // Stereo 16-bit frames hold left then right, so the right channel's high byte is at
            // offset 3.
            right = format.nChannels == 2 ? HighBytePlus128(buffer + 2) : left;
        } else if (format.wBitsPerSample == 8 && format.nChannels == 2) {
            right = buffer[1];
        }
        m_leftLevel->SetValue(left);
        m_rightLevel->SetValue(right);
    }
    Engine().OnAudioData(buffer, length);
}

BOOL CPropAvi::IsTestRunning() const {
    // A test counts as running while the engine holds a recorder.
    return Engine().GetRecorder() != nullptr ? TRUE : FALSE;
}

std::unique_ptr<CImageEntry> CPropAvi::NewStampedFrame() const {
    CCaptureControl* capture = m_pDoc->GetCaptureControl();
    if (!capture) {
        return nullptr;
    }
    std::unique_ptr<CImageEntry> record(capture->NewImageEntry(EVT_TEMPORARY, 0));
    // An entry without an image counts as no picture.
    if (!record || !record->GetImage()) {
        return nullptr;
    }
    record->ApplyOverlay();
    return record;
}

void CPropAvi::ShowTestText(const wxString& text) {
    static_cast<wxStaticText*>(FindWindow(IDC_TEST_STATISTICS))->SetLabel(text);
}

void CPropAvi::ShowNoPicture() {
    if (const CCaptureControl* capture = m_pDoc->GetCaptureControl()) {
        ShowTestText(wxString::FromUTF8(capture->GetNoPictureReason()));
    }
}

void CPropAvi::EndTestRecording() {
    if (!IsTestRunning()) {
        return;
    }
    Engine().SetRecorder(nullptr);
    FindWindow(IDC_TEST)->SetLabel(qm::gui::LoadText(IDS_AVI_TEST));
}

void CPropAvi::OnTest() {
    if (IsTestRunning()) {
        EndTestRecording();
        // A second click stops the test and opens the file it made.
        m_openTestFile(GetTestFilePath());
        return;
    }
    std::unique_ptr<CImageEntry> frame = NewStampedFrame();
    if (!frame) {
        ShowNoPicture();
        return;
    }
    const std::string path = GetTestFilePath();
    // Any earlier test file is deleted before the new writer opens the path; a missing file is not
    // an error.
    std::remove(path.c_str());
    const CImage* image = frame->GetImage();
    // The writer takes the camera's frame interval and the size of this first stamped frame.
    Engine().SetRecorder(std::make_unique<CAviWriter>(
        path, this, static_cast<UINT>(m_pDoc->GetCaptureControl()->GetFrameInterval()),
        image->GetWidth(), image->GetHeight(), FALSE));
    // With no compressor stored yet the writer has just stored the default.
    ShowCompressorName();
    // Elapsed times and frame numbers in OnFrameProcessed count from here.
    m_testStartTick = qm::TickCount();
    m_frameCount = 0;
    FindWindow(IDC_TEST)->SetLabel(qm::gui::LoadText(IDS_AVI_TEST_STOP));
}

LRESULT CPropAvi::OnNewImage(WPARAM, LPARAM) {
    OnFrameProcessed();
    return 0;
}

void CPropAvi::OnFrameProcessed() {
    CAviWriter* recorder = Engine().GetRecorder();
    if (!recorder) {
        return;
    }
    std::unique_ptr<CImageEntry> frame = NewStampedFrame();
    if (!frame) {
        return;
    }
    // Example: a frame arriving 2500 ms after the start is added with time 2500 and shown as 2
    // seconds.
    const auto elapsed = static_cast<DWORD>(qm::TickCount() - m_testStartTick);
    // A failed add ends the test, so no further frames are tried.
    if (!recorder->AddImage(frame->GetImage(), elapsed)) {
        EndTestRecording();
        ShowTestText(qm::gui::LoadText(IDS_AVI_ADD_IMAGE_FAILED));
        return;
    }
    // The frame number shown is m_frameCount + 1, while the rate counts only the frames before
    // this one, so the first frame shows a rate of "0".
    ShowTestText(wxString::FromUTF8(
        qm::FormatString(IDS_AVI_TEST_STATISTICS, static_cast<int>(elapsed / 1000),
                         m_frameCount + 1, RateText(m_frameCount, elapsed).c_str())));
    ++m_frameCount;
}

void CPropAvi::OnChangeCompressor() {
    // The frame is made only to learn whether the camera has a picture, and is dropped at once.
    if (!NewStampedFrame()) {
        ShowNoPicture();
        return;
    }
    EndTestRecording();
    // Only the choice is kept, as the program's setting: no recording is made, so none is left
    // without frames.
    AVICOMPRESSOPTIONS chosen;
    qm::ChooseAviCompression(this, chosen);
    // Shows the choice just stored.
    ShowCompressorName();
}

void CPropAvi::ShowCompressorName() {
    ShowText(IDC_COMPRESSOR, AviCompressorNameInUse());
}

// The sound object notifies this page: left open, it would keep the capture window from
// getting the sound once monitoring restarts.
bool CPropAvi::OnKillActive() {
    EndTestRecording();
    Engine().CloseSound();
    return CPropertyPage::OnKillActive();
}

bool CPropAvi::OnApply() {
    // Counts are checked before anything ends or is committed, so a bad entry leaves the test and
    // the sound running and the page open.
    if (!m_fields.TakeCounts()) {
        return false;
    }
    EndTestRecording();
    // Commits the sheet's copy, which OnControlChanged has already edited.
    CPropSheet::FromPage(this)->CommitCaptureSettings();
    Engine().CloseSound();
    return CPropertyPage::OnApply();
}

void CPropAvi::OnCancel() {
    // Cancel also ends the test and gives back the sound, as OnKillActive does.
    EndTestRecording();
    Engine().CloseSound();
    CPropertyPage::OnCancel();
}
