#pragma once

#include "platform/gui/message_event.h"
#include "platform/win_types.h"
#include "settings/gui/field_binder.h"
#include "settings/gui/property_sheet.h"

#include <optional>
#include <string>

class CCaptureWnd;
class CCheckItemCombo;
class CSourceCombo;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxPaintEvent;
class wxRadioButton;
class wxSpinEvent;
class wxStaticText;
class wxTextCtrl;
class wxToggleButton;
struct CCaptureSettings;

// "Motion Detection": chooses the camera's image source and shows it live, and sets how motion
// and inactivity are detected. Every change goes into the sheet's copy at once and restarts the
// camera window on it, so the preview and the levels follow the change.
class CPropSens : public CPropertyPage {
public:
    CPropSens();
    ~CPropSens() override;

    bool OnInitDialog() override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    bool OnApply() override;

    virtual void OnFrameProcessed(DWORD level);
    HWND GetSafeHwnd() const { return m_messages.GetSafeHwnd(); }

    void FillSourceList();
    BOOL SelectSource(const std::string& name, int type);
    void UpdateSourceControls();
    void OnSelChangeSource();
    void OnSelChangeDetection();
    void OnSettingChanged();
    void ShowMotionValues(DWORD level);
    void SetViewMode(int mode);
    std::string GetOverlayText() const;
    void OnMask();

    // The source type of the list's current entry (0 for a heading or none).
    int GetSelectedSourceType() const;

private:
    LRESULT OnMotionValues(WPARAM wParam, LPARAM lParam);
    LRESULT OnNewImage(WPARAM wParam, LPARAM lParam);
    LRESULT OnCheckItemChanged(WPARAM wParam, LPARAM lParam);
    CCaptureSettings& Settings() const;
    void FindControls();
    void BindControls();
    // Shown while the list's entry is the URL or file source.
    void ShowUrlControls();
    // The address edit's text; empty while only its hint shows.
    std::string TypedAddress() const;
    // The copy's address when its source is the URL or file source, else empty.
    std::string AddressInUse() const;
    // Takes the typed address: opens the URL or file source on it (the list's entry being that
    // source's), or gives the open one the new address.
    void OnGo();
    void LayoutControls();
    // Shown for the screen source only.
    void ShowRatioRadios(int type);
    void UpdateOverlayButton();
    void ReadControls();
    void EnableTriggerEdits();
    void OnSourceList(wxCommandEvent& event);
    void OnInputList(wxCommandEvent& event);
    void OnRotation(wxCommandEvent& event);
    void OnRatio(wxCommandEvent& event);
    void OnOverlay(wxCommandEvent& event);
    void OnViewSpin(wxSpinEvent& event);
    void OnFixedValueChanged(wxCommandEvent& event);
    void OnLoginChanged();
    void OnSourceButton(wxCommandEvent& event);
    void OnPaintPreview(wxPaintEvent& event);
    void OnPaintLevelBar(wxPaintEvent& event);
    bool MotionItemSelected() const;

    qm::gui::WindowMessageTarget m_messages{*this};
    CCheckItemCombo* m_detectionCombo = nullptr;
    wxChoice* m_inputCombo = nullptr;
    CSourceCombo* m_sourceCombo = nullptr;
    bool m_initializing = false;
    CCaptureWnd* m_captureWnd = nullptr;
    DWORD m_lastLevel = 0;
    int m_aspect = 0;
    int m_lastSourceIndex = -1;

    wxStaticText* m_format = nullptr;
    wxStaticText* m_info = nullptr;
    wxTextCtrl* m_address = nullptr;
    wxTextCtrl* m_user = nullptr;
    wxTextCtrl* m_password = nullptr;
    wxWindow* m_sourceButtons = nullptr;
    wxCheckBox* m_mirrored = nullptr;
    wxToggleButton* m_interlace = nullptr;
    wxToggleButton* m_overlay = nullptr;
    wxStaticText* m_level = nullptr;
    wxStaticText* m_average = nullptr;
    wxRadioButton* m_fixed = nullptr;
    wxRadioButton* m_dynamic = nullptr;
    wxTextCtrl* m_fixedValue = nullptr;
    wxTextCtrl* m_dynamicValue = nullptr;
    wxTextCtrl* m_compare = nullptr;
    wxStaticText* m_row1Label = nullptr;
    wxTextCtrl* m_row1Value = nullptr;
    wxStaticText* m_row1Tail = nullptr;
    wxStaticText* m_row2Label = nullptr;
    wxTextCtrl* m_row2Value = nullptr;
    wxStaticText* m_viewModeName = nullptr;
    wxWindow* m_levelBar = nullptr;
    wxWindow* m_preview = nullptr;
    wxCheckBox* m_useMask = nullptr;
    wxButton* m_maskButton = nullptr;
    // The rows whose meaning follows the detection item; made with the controls.
    std::optional<CNumberEdit> m_row1Number;
    std::optional<CNumberEdit> m_row2Number;
    std::optional<CNumberEdit> m_fixedNumber;
    std::optional<CNumberEdit> m_dynamicNumber;
    // The fields that restart the camera window on a change, and the login, which does not.
    CFieldBinder m_fields{[this] { OnSettingChanged(); }};
    CFieldBinder m_login{[this] { OnLoginChanged(); }};

    wxDECLARE_EVENT_TABLE();
};
