#pragma once

#include "platform/gui/message_event.h"
#include "platform/win_types.h"
#include "settings/gui/field_binder.h"
#include "settings/gui/property_sheet.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CActionHandler;
class CCaptureControl;
class CImageEntry;
class CKestraLibrary;
class CQuillmereDoc;
class wxGauge;
struct CCaptureSettings;

// "AVI": whether motion starts a recording, how long it runs on, its compressor and its sound.
// While sound is on the page shows the chosen device's levels, and Test records the live camera
// into "test.avi" of the image folder with the page's settings. The page borrows the camera's
// alarm engine's sound object and recorder while the sheet keeps monitoring stopped.
class CPropAvi : public CPropertyPage {
public:
    static constexpr int IDC_TEST_STATISTICS = 1040;
    static constexpr int IDC_TEST = 1192;
    static constexpr int IDC_CHANGE_COMPRESSOR = 1218;
    static constexpr int IDC_ADD_SOUND = 1219;
    static constexpr int IDC_INCLUDE_NEXT = 1220;
    static constexpr int IDC_COMPRESSOR = 1221;
    static constexpr int IDC_CAPTURE_AVI = 1222;
    static constexpr int IDC_TRIGGER_AVI = 1223;
    static constexpr int IDC_SOUND_DEVICE = 1224;
    static constexpr int IDC_SOUND_FORMAT = 1225;
    static constexpr int IDC_LEFT_LEVEL = 1226;
    static constexpr int IDC_RIGHT_LEVEL = 1227;
    static constexpr int kLevelRange = 255;
    static constexpr char kTestFileName[] = "test.avi";

    explicit CPropAvi(CQuillmereDoc* doc);
    ~CPropAvi() override;

    bool OnInitDialog() override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    bool OnApply() override;
    void OnCancel() override;

    void OnControlChanged();
    void OnSoundDeviceChanged();
    void UpdateControls();
    void StartLevelDisplay();
    // A sound buffer of the level display; it goes on to the alarm engine's recorder.
    void OnAudioLevel(const BYTE* buffer, DWORD length);
    // After each frame of the camera window while the page is its live settings window.
    virtual void OnFrameProcessed();
    void OnChangeCompressor();
    void OnTest();

    BOOL IsTestRunning() const;
    HWND GetSafeHwnd() const { return m_messages.GetSafeHwnd(); }
    // The full name of the test file in the image folder of the sheet's copy.
    std::string GetTestFilePath() const;

    // How the finished test file is shown to the user; by default the desktop's program for it.
    std::function<void(const std::string& path)> m_openTestFile;

private:
    LRESULT OnAudioMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnNewImage(WPARAM wParam, LPARAM lParam);
    CCaptureSettings& Settings() const;
    CActionHandler& Engine() const;
    static CKestraLibrary* SoundLibrary();
    static bool IsSoundLibraryPresent();
    // A stamped picture of the camera's current frame; null when there is none.
    std::unique_ptr<CImageEntry> NewStampedFrame() const;
    // Finishes the test file, gives up the recorder and resets the button.
    void EndTestRecording();
    // The program's stored compressor in the read-only field; left as it was when none is stored.
    void ShowCompressorName();
    void ShowTestText(const wxString& text);
    // Test and Change need the camera's picture: without one the page says why.
    void ShowNoPicture();
    wxString ChoiceText(int id) const;

    qm::gui::WindowMessageTarget m_messages{*this};
    CQuillmereDoc* m_pDoc;
    int m_frameCount = 0;
    wxGauge* m_rightLevel = nullptr;
    wxGauge* m_leftLevel = nullptr;
    std::uint64_t m_testStartTick = 0;
    bool m_initialising = false;
    // Taken into the sheet's copy as they are edited, so that the test records with them.
    CFieldBinder m_fields{[this] { OnControlChanged(); }};

    wxDECLARE_EVENT_TABLE();
};
