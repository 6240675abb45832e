#pragma once

#include "platform/win_types.h"
#include "settings/gui/field_binder.h"
#include "settings/gui/property_sheet.h"

#include <wx/colour.h>
#include <wx/timer.h>

class CQuillmereDoc;
class wxChoice;

// "External Switches": the game-port trigger that saves pictures and the switch that turns
// monitoring on and off, with both inputs shown live ten times a second.
class CPropExt : public CPropertyPage {
public:
    static constexpr int IDC_SWITCH_ENABLE = 1008;
    static constexpr int IDC_TRIGGER_ENABLE = 1062;
    static constexpr int IDC_PERIOD = 1070;
    static constexpr int IDC_KEEP_LATEST = 1105;
    static constexpr int IDC_LATEST_COUNT = 1106;
    static constexpr int IDC_HOLD = 1109;
    static constexpr int IDC_PRE_EVENT = 1110;
    static constexpr int IDC_TRIGGER_PORT = 1116;
    static constexpr int IDC_SWITCH_PORT = 1117;
    static constexpr int IDC_TRIGGER_PIN = 1118;
    static constexpr int IDC_SWITCH_PIN = 1120;
    static constexpr int IDC_TRIGGER_READING = 1126;
    static constexpr int IDC_SWITCH_READING = 1127;
    static constexpr int IDC_TRIGGER_INVERSE = 1128;
    static constexpr int IDC_SWITCH_INVERSE = 1129;
    static constexpr int IDC_SWITCH_CONNECTOR = 1131;
    static constexpr int IDC_TRIGGER_CONNECTOR = 1132;
    static constexpr int kJoystickCount = 16;
    static constexpr int kMarkerWidth = 10;
    static constexpr int kReadingPeriodMs = 100;

    explicit CPropExt(CQuillmereDoc* doc);
    ~CPropExt() override;

    bool OnInitDialog() override;
    bool OnApply() override;
    // Rebuilds both flag words from the controls and enables the controls by them.
    void UpdateFlags();

    // The reading's bar colour: green below 50 %, yellow below 60 %, red from 60 %.
    static wxColour ReadingColour(int percent);
    // The left edge of the marker in a reading control of that width.
    static int MarkerLeft(int width, int percent);

    int m_triggerFlags = 0;
    int m_switchFlags = 0;

private:
    void OnControlChanged();
    void PaintReading(wxWindow* control, int flags, int pinControl);
    wxChoice* Choice(int id) const;
    // The joystick id the port list's selection carries; the kept id when none is selected.
    int SelectedPort(int id, int keptFlags) const;

    CQuillmereDoc* m_pDoc;
    wxTimer m_readingTimer;
    // The flags as the camera had them: a port that is not plugged in keeps its number.
    int m_storedTriggerFlags = 0;
    int m_storedSwitchFlags = 0;
    bool m_initialising = false;
    CFieldBinder m_fields{[this] { OnControlChanged(); }};
};
