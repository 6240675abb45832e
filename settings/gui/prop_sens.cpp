/*
 * Page for the capture source and for motion or inactivity detection. It edits the sheet's copy of
 * CCaptureSettings while a shared capture window previews the result. Each user change passes
 * through OnSettingChanged, which stops the capture window, reads the controls into the copy
 * through ReadControls and starts it again. The source list, the input list and the per-source
 * buttons go through SelectSource and UpdateSourceControls. One set of four number rows serves
 * both detection kinds, and OnSelChangeDetection swaps their rules, labels and values.
 * UM_MOTIONVALUES from the capture window refreshes the level labels, the level bar and the
 * preview. m_initializing keeps the page's own control writes from counting as changes.
 */
#include "settings/gui/prop_sens.h"

#include "engine/camera_settings_fields.h"
#include "engine/gui/capture_wnd.h"
#include "engine/password_scrambler.h"
#include "engine/quillmere_doc.h"
#include "imaging/image.h"
#include "imaging/image_source_settings.h"
#include "platform/gui/string_text.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/window_messages.h"
#include "settings/gui/check_item_combo.h"
#include "settings/gui/field_edit.h"
#include "settings/gui/image_mask_dlg.h"
#include "settings/gui/prop_sheet.h"
#include "settings/gui/source_combo.h"
#include "settings/gui/source_preview.h"
#include "settings/source_type_defaults.h"
#include "shell/duration_text.h"

#include <cstdint>
#include <iterator>
#include <type_traits>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/xrc/xmlres.h>

namespace {

// Button ids 3000..3010 form the range bound to OnSourceButton. A source dialog id i gets button
// id 3000 + i, so ids above 10 get no button.
constexpr int kFirstSourceButton = 3000;
constexpr int kLastSourceButton = 3010;
// Layout of m_rotateMirror: the low two bits hold the index into kRotationRadios (0..3), bit 4 is
// mirror and bit 8 is interlace. For example, 6 is the third rotation radio, mirrored.
constexpr int kRotationMask = 3;
constexpr int kMirrorBit = 4;
constexpr int kInterlaceBit = 8;
// Number of named view modes, one for each kViewModeNames entry. OnViewSpin wraps the mode within
// 0..7.
constexpr int kViewModeCount = 8;
// The values OnSelChangeSource shows in the dynamic row when the source type changes: the first
// for a screen source, the second for any other source.
constexpr int kScreenPercentage = 1000;
constexpr int kOtherPercentage = 10;
// Positions of the two check items in the detection list, in the order OnInitDialog adds them.
constexpr int kMotionItem = 0;
constexpr int kInactivityItem = 1;
// The level bar turns on red once the level passes this share of the threshold; a worked case is
// at the paint handler.
constexpr double kYellowShare = 0.8;

const char* const kRotationRadios[] = {"IDC_ROTATE_0", "IDC_ROTATE_90", "IDC_ROTATE_180",
                                       "IDC_ROTATE_270"};
const char* const kRatioRadios[] = {"IDC_RATIO_1", "IDC_RATIO_2", "IDC_RATIO_3", "IDC_RATIO_4"};
const char* const kUrlControls[] = {"IDC_ADDRESS", "IDC_GO",       "IDC_USER_LABEL",
                                    "IDC_USER",    "IDC_PASSWORD", "IDC_PASSWORD_LABEL"};
constexpr UINT kViewModeNames[] = {IDS_VIEW_MODE_IMAGE,          IDS_VIEW_MODE_MASK,
                                   IDS_VIEW_MODE_MASKED_IMAGE,   IDS_VIEW_MODE_CHANGES,
                                   IDS_VIEW_MODE_MASKED_CHANGES, IDS_VIEW_MODE_IMAGE_AND_CHANGES,
                                   IDS_VIEW_MODE_EDGES,          IDS_VIEW_MODE_EDGE_OF_CHANGES};

// dynamic_cast gives null for a missing control or one of another type. IsChecked relies on this.
template <typename Control> Control* Find(wxWindow* page, const char* name) {
    return dynamic_cast<Control*>(page->FindWindow(XRCID(name)));
}

// A radio that is missing from the resource counts as not checked.
bool IsChecked(wxWindow* page, const char* name) {
    auto* radio = Find<wxRadioButton>(page, name);
    return radio && radio->GetValue();
}

} // namespace

// Routes the capture window's user messages to the page's handlers.
wxBEGIN_EVENT_TABLE(CPropSens, CPropertyPage)
    EVT_USER_MESSAGE(UM_MOTIONVALUES, CPropSens::OnMotionValues)
    EVT_USER_MESSAGE(UM_NEWIMAGE, CPropSens::OnNewImage)
    EVT_USER_MESSAGE(UM_CHECKITEMCHANGED, CPropSens::OnCheckItemChanged)
wxEND_EVENT_TABLE()

CPropSens::CPropSens()
    : CPropertyPage(qm::gui::LoadText(IDS_TAB_MOTION_DETECTION), "IDD_PROP_SENS") {
    SetHasHelp(true);
}

CPropSens::~CPropSens() {
    m_messages.Release();
    if (m_captureWnd) {
        m_captureWnd->Stop(FALSE);
    }
}

// Returns the sheet's copy, not the document's settings; every edit on this page lands here until
// Apply commits it. The const_cast is needed because GetSheetSettings takes a non-const page.
CCaptureSettings& CPropSens::Settings() const {
    return *CPropSheet::GetSheetSettings(const_cast<CPropSens*>(this));
}

// Must run first in OnInitDialog, since every other method uses these cached pointers. The number
// edits start with the motion rules, and OnSelChangeDetection replaces them.
void CPropSens::FindControls() {
    m_format = Find<wxStaticText>(this, "IDC_FORMAT");
    m_info = Find<wxStaticText>(this, "IDC_SOURCE_INFO");
    m_address = Find<wxTextCtrl>(this, "IDC_ADDRESS");
    m_user = Find<wxTextCtrl>(this, "IDC_USER");
    m_password = Find<wxTextCtrl>(this, "IDC_PASSWORD");
    m_inputCombo = Find<wxChoice>(this, "IDC_INPUT");
    m_sourceButtons = FindWindow(XRCID("IDC_SOURCE_BUTTONS"));
    m_mirrored = Find<wxCheckBox>(this, "IDC_MIRRORED");
    m_interlace = Find<wxToggleButton>(this, "IDC_INTERLACE");
    m_overlay = Find<wxToggleButton>(this, "IDC_OVERLAY");
    m_level = Find<wxStaticText>(this, "IDC_LEVEL");
    m_average = Find<wxStaticText>(this, "IDC_AVERAGE");
    m_fixed = Find<wxRadioButton>(this, "IDC_FIXED");
    m_dynamic = Find<wxRadioButton>(this, "IDC_DYNAMIC");
    m_fixedValue = Find<wxTextCtrl>(this, "IDC_FIXED_VALUE");
    m_dynamicValue = Find<wxTextCtrl>(this, "IDC_DYNAMIC_VALUE");
    m_compare = Find<wxTextCtrl>(this, "IDC_COMPARE");
    m_row1Label = Find<wxStaticText>(this, "IDC_ROW1_LABEL");
    m_row1Value = Find<wxTextCtrl>(this, "IDC_ROW1_VALUE");
    m_row1Tail = Find<wxStaticText>(this, "IDC_ROW1_TAIL");
    m_row2Label = Find<wxStaticText>(this, "IDC_ROW2_LABEL");
    m_row2Value = Find<wxTextCtrl>(this, "IDC_ROW2_VALUE");
    m_viewModeName = Find<wxStaticText>(this, "IDC_VIEW_MODE");
    m_levelBar = FindWindow(XRCID("IDC_LEVEL_BAR"));
    m_preview = FindWindow(XRCID("IDC_PREVIEW"));
    m_useMask = Find<wxCheckBox>(this, "IDC_USE_MASK");
    m_maskButton = Find<wxButton>(this, "IDC_MASK");
    m_row1Number.emplace(m_row1Value, RuleOf(qm::kCaptureAlarmLimit, NumberRule::Kind::kWhole));
    m_row2Number.emplace(m_row2Value, RuleOf(qm::kCaptureStartDelay, NumberRule::Kind::kSeconds));
    m_fixedNumber.emplace(m_fixedValue,
                          RuleOf(qm::kCaptureMotionThreshold, NumberRule::Kind::kWhole));
    m_dynamicNumber.emplace(m_dynamicValue,
                            RuleOf(qm::kCaptureMotionOffset, NumberRule::Kind::kWhole));

    // The placeholders may sit in different group boxes: the page itself is searched, and each
    // list is made in its placeholder's own parent, into which it then moves.
    const auto holderParent = [this](const char* name) {
        // A placeholder is looked up as the name plus "_container". Without one, the list is
        // created directly in the page.
        wxWindow* holder = FindWindow(wxString(name) + "_container");
        return holder ? holder->GetParent() : static_cast<wxWindow*>(this);
    };
    m_sourceCombo = new CSourceCombo(holderParent("IDC_SOURCE"), XRCID("IDC_SOURCE"));
    // Puts the created list in place of the resource's unknown-control placeholder.
    wxXmlResource::Get()->AttachUnknownControl("IDC_SOURCE", m_sourceCombo, this);
    m_detectionCombo = new CCheckItemCombo(holderParent("IDC_DETECTION"), XRCID("IDC_DETECTION"));
    wxXmlResource::Get()->AttachUnknownControl("IDC_DETECTION", m_detectionCombo, this);
}

// Called near the end of OnInitDialog, after every control holds its stored value. The four
// rotation radios and the mirror box share OnRotation.
void CPropSens::BindControls() {
    m_sourceCombo->Bind(wxEVT_COMBOBOX, &CPropSens::OnSourceList, this);
    m_inputCombo->Bind(wxEVT_CHOICE, &CPropSens::OnInputList, this);
    m_detectionCombo->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnSelChangeDetection(); });
    for (const char* name : kRotationRadios) {
        Bind(wxEVT_RADIOBUTTON, &CPropSens::OnRotation, this, XRCID(name));
    }
    m_mirrored->Bind(wxEVT_CHECKBOX, &CPropSens::OnRotation, this);
    for (const char* name : kRatioRadios) {
        Bind(wxEVT_RADIOBUTTON, &CPropSens::OnRatio, this, XRCID(name));
    }
    m_overlay->Bind(wxEVT_TOGGLEBUTTON, &CPropSens::OnOverlay, this);
    auto* spin = Find<wxSpinButton>(this, "IDC_VIEW_SPIN");
    // A range of -1..1 starting at 0 gives OnViewSpin room to move both up and down.
    spin->SetRange(-1, 1);
    spin->SetValue(0);
    spin->Bind(wxEVT_SPIN_UP, &CPropSens::OnViewSpin, this);
    spin->Bind(wxEVT_SPIN_DOWN, &CPropSens::OnViewSpin, this);
    // The fixed edit goes through OnFixedValueChanged, which only counts changes while the fixed
    // radio is chosen. The other edits always count.
    m_fixedValue->Bind(wxEVT_TEXT, &CPropSens::OnFixedValueChanged, this);
    auto changed = [this](wxCommandEvent&) { OnSettingChanged(); };
    for (wxTextCtrl* edit : {m_dynamicValue, m_row1Value, m_row2Value}) {
        edit->Bind(wxEVT_TEXT, changed);
    }
    m_fixed->Bind(wxEVT_RADIOBUTTON, changed);
    m_dynamic->Bind(wxEVT_RADIOBUTTON, changed);
    m_interlace->Bind(wxEVT_TOGGLEBUTTON, changed);
    // Typing an address only marks the page as modified. The source changes on Go, or on Apply
    // when the typed address differs from the one in use.
    m_address->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { SetModified(); });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnGo(); }, XRCID("IDC_GO"));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnMask(); }, XRCID("IDC_MASK"));
    // One handler serves the whole id range of the source buttons.
    Bind(wxEVT_BUTTON, &CPropSens::OnSourceButton, this, kFirstSourceButton, kLastSourceButton);
    m_preview->Bind(wxEVT_PAINT, &CPropSens::OnPaintPreview, this);
    m_levelBar->Bind(wxEVT_PAINT, &CPropSens::OnPaintLevelBar, this);
}

bool CPropSens::OnInitDialog() {
    FindControls();
    m_initializing = true;
    CCaptureSettings& settings = Settings();
    settings.m_liveSettingsWnd = GetSafeHwnd();
    // The low two bits pick the rotation radio, for example 7 picks IDC_ROTATE_270.
    Find<wxRadioButton>(this, kRotationRadios[settings.m_rotateMirror & kRotationMask])
        ->SetValue(true);
    m_mirrored->SetValue((settings.m_rotateMirror & kMirrorBit) != 0);
    m_interlace->SetValue((settings.m_rotateMirror & kInterlaceBit) != 0);
    ShowRatioRadios(settings.m_sourceType);
    m_address->SetHint(qm::gui::LoadText(IDS_ADDRESS_HINT));

    // Each check item starts from its stored flag. OnSettingChanged later reads the item data back
    // into the same flags.
    m_detectionCombo->AddString(qm::gui::LoadText(IDS_ENABLE_MOTION_DETECTION),
                                settings.m_motionDetection);
    m_detectionCombo->AddString(qm::gui::LoadText(IDS_ENABLE_INACTIVITY_DETECTION),
                                settings.m_inactivityOn);
    m_detectionCombo->SetSelection(kMotionItem);

    // There may be no capture window. Every use checks for null, and without one no source opens
    // and the preview has nothing to show.
    m_captureWnd = settings.m_pCaptureWnd;
    if (m_captureWnd) {
        m_captureWnd->SetConfig(&settings);
        m_captureWnd->SetStatusViewer(m_preview);
        // The name and type passed in equal the stored ones, so SelectSource neither stops nor
        // reopens the source; it only fills the info label and the source controls.
        SelectSource(settings.m_deviceName, settings.m_sourceType);
    }
    FillSourceList();
    ShowUrlControls();

    m_fields.BindDuration(m_compare, qm::kCaptureMotionCheckPeriod, true);
    m_fields.Bind(m_useMask, qm::kCaptureUseMask);
    m_fields.Write(settings);
    m_maskButton->Enable(settings.m_useMask != FALSE);
    UpdateOverlayButton();
    m_login.Bind(m_user, qm::kCaptureDownloadUser);
    m_login.Bind(m_password, qm::kCaptureDownloadPassword);
    m_login.Write(settings);
    // Out of range gives mode 0; 8 and 9 are known to the capture window but have no name.
    SetViewMode(settings.m_viewMode >= 0 && settings.m_viewMode <= 9 ? settings.m_viewMode : 0);
    OnSelChangeDetection();
    BindControls();
    m_initializing = false;
    // With no source type or device name the list drops down for the user. CallAfter delays this
    // until initialization has returned.
    if (settings.m_sourceType == 0 || settings.m_deviceName.empty()) {
        CallAfter([this] { m_sourceCombo->Popup(); });
    }
    return true;
}

// The capture runs only while this page is showing; OnKillActive stops it again.
bool CPropSens::OnSetActive() {
    if (m_captureWnd) {
        m_captureWnd->Start();
    }
    Settings().m_liveSettingsWnd = GetSafeHwnd();
    return true;
}

bool CPropSens::OnKillActive() {
    if (m_captureWnd) {
        m_captureWnd->Stop(FALSE);
    }
    return true;
}

// Every count and all four number rows must hold valid values, or Apply is refused before anything
// is committed.
bool CPropSens::OnApply() {
    if (!m_fields.TakeCounts()) {
        return false;
    }
    for (const auto* number : {&m_row1Number, &m_fixedNumber, &m_dynamicNumber, &m_row2Number}) {
        if (!(*number)->Take()) {
            return false;
        }
    }
    // An address typed without "Go" is the one the user means.
    if (GetSelectedSourceType() == kUrlSourceType && TypedAddress() != AddressInUse()) {
        OnGo();
    }
    CPropSheet* sheet = CPropSheet::FromPage(this);
    CQuillmereDoc* doc = sheet->GetDocument();
    doc->SetModifiedFlag();
    sheet->CommitCaptureSettings();
    // Read back from the document after the commit, so the ini gets the committed pair; the
    // password is written scrambled.
    const CCaptureSettings own = doc->Records().Capture();
    const std::string& user = own.m_downloadUser;
    const std::string& password = own.m_downloadPassword;
    // A download starting from now on reads the new pair before the camera file is saved.
    doc->m_iniFile.WriteString(qm::kCaptureDownloadUser.m_section, qm::kCaptureDownloadUser.m_key,
                               user);
    doc->m_iniFile.WriteString(qm::kCaptureDownloadPassword.m_section,
                               qm::kCaptureDownloadPassword.m_key, ScramblePassword(password));
    return CPropertyPage::OnApply();
}

void CPropSens::FillSourceList() {
    const CCaptureSettings& settings = Settings();
    const int selected = m_sourceCombo->Fill(settings.m_deviceName, settings.m_sourceType);
    // Only a URL source that the list knows puts its address into the edit.
    if (settings.m_sourceType == kUrlSourceType && selected != wxNOT_FOUND) {
        m_address->ChangeValue(wxString::FromUTF8(settings.m_deviceName));
    }
    m_sourceCombo->SetSelection(selected);
    // Remembered so that choosing a heading can return to this entry.
    m_lastSourceIndex = selected;
}

// Type 0 marks a heading entry.
int CPropSens::GetSelectedSourceType() const {
    return m_sourceCombo->GetType(m_sourceCombo->GetSelection());
}

void CPropSens::OnSourceList(wxCommandEvent&) {
    // A heading is no source: the list goes back to the entry it showed, and nothing opens.
    if (GetSelectedSourceType() == 0) {
        m_sourceCombo->SetSelection(m_lastSourceIndex);
        return;
    }
    m_lastSourceIndex = m_sourceCombo->GetSelection();
    OnSelChangeSource();
}

// Opens the source the list now selects. A type change first applies that type's defaults to the
// copy and writes them to the fields, with m_initializing set so those writes do not count as user
// changes.
void CPropSens::OnSelChangeSource() {
    CCaptureSettings& settings = Settings();
    const int type = GetSelectedSourceType();
    std::string name =
        m_sourceCombo->GetString(static_cast<unsigned>(m_sourceCombo->GetSelection()))
            .ToStdString(wxConvUTF8);
    if (type == 0) {
        return;
    }
    // A URL source with no typed address keeps the camera's current source.
    if (type == kUrlSourceType && TypedAddress().empty()) {
        // Nothing to open yet: the camera keeps its source until an address is given, and the
        // empty edit shows its hint.
        ShowUrlControls();
        Layout();
        return;
    }
    if (type != settings.m_sourceType) {
        m_initializing = true;
        const bool screen = type == kScreenSourceType;
        m_dynamicNumber->Show(screen ? kScreenPercentage : kOtherPercentage);
        ApplySourceTypeDefaults(settings, type);
        m_fields.Write(settings);
        // In inactivity mode row 1 holds the inactivity time, so the alarm limit is shown only
        // while the motion item is selected.
        if (MotionItemSelected()) {
            m_row1Number->Show(settings.m_alarmLimit);
        }
        m_initializing = false;
    }
    // By the chosen type: the copy takes it only when the source opens below.
    ShowRatioRadios(type);
    // A screen source starts with the second ratio radio chosen.
    if (type == kScreenSourceType) {
        Find<wxRadioButton>(this, kRatioRadios[1])->SetValue(true);
    }
    // A new source starts with no input and no channel chosen.
    settings.m_input = -1;
    settings.m_channel = -1;
    if (type == kUrlSourceType) {
        // For a URL source the name is the typed address, not the list text.
        name = TypedAddress();
    }
    SelectSource(name, type);
    ShowUrlControls();
    m_preview->Refresh(true);
    OnSettingChanged();
}

// Clears both labels, then reopens only when the name or the type differs from the copy. On
// failure the info label shows the error, wrapped to its width, and the source controls are not
// rebuilt.
BOOL CPropSens::SelectSource(const std::string& name, int type) {
    m_info->SetLabel(wxString());
    m_format->SetLabel(wxString());
    if (!m_captureWnd) {
        return FALSE;
    }
    CCaptureSettings& settings = Settings();
    if (name != settings.m_deviceName || type != settings.m_sourceType) {
        m_captureWnd->Stop(TRUE);
        if (!m_captureWnd->SetSource(name, type)) {
            m_info->SetLabel(qm::gui::LoadText(IDS_CANNOT_OPEN_CAPTURE_DRIVER));
            m_info->Wrap(m_info->GetSize().x);
            return FALSE;
        }
    }
    m_info->SetLabel(wxString::FromUTF8(m_captureWnd->GetSourceInfo()));
    UpdateOverlayButton();
    UpdateSourceControls();
    return TRUE;
}

// Rebuilds the per-source buttons and the input list from what the capture window reports. The
// names and ids are paired by index, up to the shorter of the two lists.
void CPropSens::UpdateSourceControls() {
    m_sourceButtons->DestroyChildren();
    std::vector<std::string> names;
    std::vector<int> ids;
    if (m_captureWnd) {
        m_captureWnd->GetSettingsDialogs(names, ids);
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    for (size_t i = 0; i < names.size() && i < ids.size(); ++i) {
        const int id = kFirstSourceButton + ids[i];
        // For example, dialog id 12 would give 3012, which lies outside the bound range, so that
        // dialog gets no button.
        if (id > kLastSourceButton) {
            continue;
        }
        sizer->Add(new wxButton(m_sourceButtons, id, wxString::FromUTF8(names[i])), 0,
                   wxEXPAND | wxBOTTOM, 2);
    }
    m_sourceButtons->SetSizer(sizer);
    m_inputCombo->Clear();
    names.clear();
    ids.clear();
    if (m_captureWnd) {
        m_captureWnd->GetInputs(names, ids);
    }
    // Each input's id is stored as the item's client data; OnInputList reads it back.
    for (size_t i = 0; i < names.size() && i < ids.size(); ++i) {
        m_inputCombo->Append(wxString::FromUTF8(names[i]),
                             reinterpret_cast<void*>(static_cast<std::intptr_t>(ids[i])));
    }
    // A source with no inputs hides the list.
    m_inputCombo->Show(!names.empty());
    const int input = Settings().m_input;
    // An input beyond the list selects none.
    m_inputCombo->SetSelection(
        input >= 0 && input < static_cast<int>(m_inputCombo->GetCount()) ? input : wxNOT_FOUND);
    // The page is laid out first, then the window that owns the group boxes' sizer.
    Layout();
    LayoutControls();
}

// Subtracting 3000 gives back the dialog id, for example button 3002 opens dialog 2.
void CPropSens::OnSourceButton(wxCommandEvent& event) {
    if (m_captureWnd) {
        m_captureWnd->ShowSettingsDialog(event.GetId() - kFirstSourceButton);
    }
    OnSettingChanged();
}

std::string CPropSens::TypedAddress() const {
    return m_address->GetValue().ToStdString(wxConvUTF8);
}

// Empty for any source other than a URL, so a typed address always differs from it.
std::string CPropSens::AddressInUse() const {
    const CCaptureSettings& settings = Settings();
    return settings.m_sourceType == kUrlSourceType ? settings.m_deviceName : std::string();
}

void CPropSens::OnGo() {
    if (TypedAddress().empty()) {
        return;
    }
    // The first address of a camera changes its source, with that source's defaults.
    if (Settings().m_sourceType != kUrlSourceType) {
        OnSelChangeSource();
        return;
    }
    // For a source that is already a URL, OnSettingChanged reaches ReadControls, which stores the
    // typed address as the device name.
    OnSettingChanged();
}

// m_input changes only when SetInput succeeds, but the channel is always reset. The source
// controls are rebuilt afterwards.
void CPropSens::OnInputList(wxCommandEvent&) {
    const int index = m_inputCombo->GetSelection();
    if (index == wxNOT_FOUND || !m_captureWnd) {
        return;
    }
    const int id = static_cast<int>(
        reinterpret_cast<std::intptr_t>(m_inputCombo->GetClientData(static_cast<unsigned>(index))));
    CCaptureSettings& settings = Settings();
    if (m_captureWnd->SetInput(id)) {
        settings.m_input = id;
    }
    settings.m_channel = -1;
    OnSettingChanged();
    UpdateSourceControls();
}

void CPropSens::OnRotation(wxCommandEvent&) {
    if (m_initializing || !m_captureWnd) {
        return;
    }
    CCaptureSettings& settings = Settings();
    m_captureWnd->Stop(TRUE);
    int rotation = 0;
    // The last checked radio wins; none checked gives rotation 0.
    for (int k = 0; k < static_cast<int>(std::size(kRotationRadios)); ++k) {
        if (IsChecked(this, kRotationRadios[k])) {
            rotation = k;
        }
    }
    // Keeps every bit except rotation and mirror. For example, 9 (interlace, rotation 1) with the
    // 270 radio and mirror gives 8|3|4 = 15.
    settings.m_rotateMirror = (settings.m_rotateMirror & ~(kRotationMask | kMirrorBit)) | rotation |
                              (m_mirrored->GetValue() ? kMirrorBit : 0);
    // With the overlay on, the source is reopened. If that fails the error is shown and the change
    // is not read.
    if (settings.m_overlay &&
        !m_captureWnd->SetSource(settings.m_deviceName, settings.m_sourceType)) {
        m_info->SetLabel(qm::gui::LoadText(IDS_CANNOT_OPEN_CAPTURE_DRIVER));
        return;
    }
    OnSettingChanged();
    m_preview->Refresh(true);
}

void CPropSens::OnRatio(wxCommandEvent& event) {
    if (m_initializing || !m_captureWnd) {
        return;
    }
    m_captureWnd->Stop(TRUE);
    for (int k = 0; k < static_cast<int>(std::size(kRatioRadios)); ++k) {
        if (event.GetId() == XRCID(kRatioRadios[k])) {
            // The ratio is stored as the device name "1".."4", for example IDC_RATIO_3 gives "3".
            // ShowRatioRadios parses it back.
            Settings().m_deviceName = std::to_string(k + 1);
        }
    }
    OnSettingChanged();
}

// Toggles the capture window's preview, then reads the settings again.
void CPropSens::OnOverlay(wxCommandEvent&) {
    if (m_captureWnd) {
        m_captureWnd->SetPreview(!m_captureWnd->IsPreviewing());
    }
    OnSettingChanged();
}

void CPropSens::OnViewSpin(wxSpinEvent& event) {
    // The up arrow steps to the next mode; the button stays in the middle of its range so both
    // arrows always answer.
    int mode = Settings().m_viewMode + (event.GetEventType() == wxEVT_SPIN_UP ? 1 : -1);
    // The veto keeps the spin button's value at 0.
    event.Veto();
    // Wraps around: down from 0 gives 7, up from 7 gives 0. The unnamed mode 9 steps up to 10 and
    // wraps to 0, while mode 8 steps down to 7.
    if (mode < 0) {
        mode = kViewModeCount - 1;
    } else if (mode >= kViewModeCount) {
        mode = 0;
    }
    SetViewMode(mode);
    OnSettingChanged();
}

// While the dynamic radio is chosen, text changes in the fixed edit do not count as changes.
void CPropSens::OnFixedValueChanged(wxCommandEvent&) {
    if (m_fixed->GetValue()) {
        OnSettingChanged();
    }
}

// Ignored during initialization; otherwise the user and password go into the copy.
void CPropSens::OnLoginChanged() {
    if (m_initializing) {
        return;
    }
    SetModified();
    CCaptureSettings& settings = Settings();
    m_login.Read(settings);
}

LRESULT CPropSens::OnCheckItemChanged(WPARAM, LPARAM) {
    OnSettingChanged();
    return 0;
}

// wParam carries the motion level of the frame just processed.
LRESULT CPropSens::OnMotionValues(WPARAM wParam, LPARAM) {
    OnFrameProcessed(static_cast<DWORD>(wParam));
    return 0;
}

LRESULT CPropSens::OnNewImage(WPARAM, LPARAM) {
    return 0;
}

void CPropSens::OnFrameProcessed(DWORD level) {
    ShowMotionValues(level);
}

// Any selection other than inactivity, including no selection, counts as motion.
bool CPropSens::MotionItemSelected() const {
    return m_detectionCombo->GetSelection() != kInactivityItem;
}

// A screen source shows the four radios and checks the one whose number equals the device name,
// for example "2" checks IDC_RATIO_2. Any other source hides all four.
void CPropSens::ShowRatioRadios(int type) {
    const bool screen = type == kScreenSourceType;
    const int ratio = static_cast<int>(ParseIntegerText(Settings().m_deviceName));
    for (int k = 0; k < static_cast<int>(std::size(kRatioRadios)); ++k) {
        auto* radio = Find<wxRadioButton>(this, kRatioRadios[k]);
        radio->Show(screen);
        if (screen && ratio == k + 1) {
            radio->SetValue(true);
        }
    }
}

// The controls sit in the group boxes of the page's panel, whose sizer places them; a box
// itself has none.
void CPropSens::LayoutControls() {
    // Walks up from the preview's parent and lays out the first window that has a sizer; if none
    // is found before the page, the page itself is laid out.
    for (wxWindow* window = m_preview->GetParent(); window && window != this;
         window = window->GetParent()) {
        if (window->GetSizer()) {
            window->Layout();
            return;
        }
    }
    Layout();
}

void CPropSens::ShowUrlControls() {
    const bool url = GetSelectedSourceType() == kUrlSourceType;
    for (const char* name : kUrlControls) {
        // A control that is missing from the resource is skipped.
        if (wxWindow* control = FindWindow(XRCID(name))) {
            control->Show(url);
        }
    }
    LayoutControls();
}

void CPropSens::UpdateOverlayButton() {
    m_overlay->Enable(m_captureWnd && m_captureWnd->CanPreview());
    m_overlay->SetValue(m_captureWnd && m_captureWnd->IsPreviewing());
    m_overlay->SetLabel(wxString::FromUTF8(GetOverlayText()));
}

std::string CPropSens::GetOverlayText() const {
    return qm::LoadString(Settings().m_sourceType == kDeviceSourceType ? IDS_DIRECTX_RENDERER
                                                                       : IDS_MENU_OVERLAY);
}

// Modes 8 and 9 show no name but still go to the capture window and into the copy.
void CPropSens::SetViewMode(int mode) {
    m_viewModeName->SetLabel(
        mode >= 0 && mode < kViewModeCount ? qm::gui::LoadText(kViewModeNames[mode]) : wxString());
    if (m_captureWnd) {
        m_captureWnd->SetDisplayMode(mode);
    }
    m_preview->Refresh(false);
    Settings().m_viewMode = mode;
}

// Exactly one of the two trigger edits is enabled, following the fixed radio.
void CPropSens::EnableTriggerEdits() {
    m_fixedValue->Enable(m_fixed->GetValue());
    m_dynamicValue->Enable(!m_fixed->GetValue());
}

// Loads the four rows for the selected detection kind. Values typed in the other kind's rows were
// already read by OnSettingChanged, and text that was not valid left its setting unchanged.
void CPropSens::OnSelChangeDetection() {
    // Saved and restored so a call during OnInitDialog leaves m_initializing set.
    const bool wasInitializing = m_initializing;
    m_initializing = true;
    const CCaptureSettings& settings = Settings();
    using Kind = NumberRule::Kind;
    // Motion uses row 1 for the alarm limit and row 2 for the start delay in seconds; inactivity
    // uses row 1 for the time in seconds and row 2 for the images kept.
    if (MotionItemSelected()) {
        m_row1Number->SetRule(RuleOf(qm::kCaptureAlarmLimit, Kind::kWhole));
        m_dynamicNumber->SetRule(RuleOf(qm::kCaptureMotionOffset, Kind::kWhole));
        m_fixedNumber->SetRule(RuleOf(qm::kCaptureMotionThreshold, Kind::kWhole));
        m_row2Number->SetRule(RuleOf(qm::kCaptureStartDelay, Kind::kSeconds));
        m_row1Number->Show(settings.m_alarmLimit);
        m_dynamicNumber->Show(settings.m_motionOffset);
        m_fixedNumber->Show(settings.m_motionThreshold);
        m_row2Number->Show(settings.m_startDelay);
        m_row1Label->SetLabel(qm::gui::LoadText(IDS_START_EVENT_IF));
        m_row1Tail->SetLabel(qm::gui::LoadText(IDS_CONSECUTIVE_MOTIONS));
        m_row2Label->SetLabel(qm::gui::LoadText(IDS_START_DELAY));
        (settings.m_fixedThreshold ? m_fixed : m_dynamic)->SetValue(true);
    } else {
        // The fixed and dynamic edits switch to the inactivity threshold and offset.
        m_row1Number->SetRule(RuleOf(qm::kCaptureInactivityTime, Kind::kSeconds));
        m_dynamicNumber->SetRule(RuleOf(qm::kCaptureInactivityOffset, Kind::kWhole));
        m_fixedNumber->SetRule(RuleOf(qm::kCaptureInactivityThreshold, Kind::kWhole));
        m_row2Number->SetRule(RuleOf(qm::kCaptureInactivityImagesKept, Kind::kWhole));
        m_row1Number->Show(settings.m_inactivityTime);
        m_dynamicNumber->Show(settings.m_inactivityOffset);
        m_fixedNumber->Show(settings.m_inactivityThreshold);
        m_row2Number->Show(settings.m_inactivityImagesKept);
        m_row1Label->SetLabel(qm::gui::LoadText(IDS_SAVE_IMAGE_IF));
        m_row1Tail->SetLabel(qm::gui::LoadText(IDS_NO_MOTION_DETECTED));
        m_row2Label->SetLabel(qm::gui::LoadText(IDS_KEEP_INACTIVITY_IMAGES));
        (settings.m_inactivityFixedThreshold ? m_fixed : m_dynamic)->SetValue(true);
    }
    EnableTriggerEdits();
    LayoutControls();
    m_levelBar->Refresh();
    m_initializing = wasInitializing;
}

// Copies the controls into the copy. Interlace is the only bit of m_rotateMirror that this method
// sets.
void CPropSens::ReadControls() {
    CCaptureSettings& settings = Settings();
    m_fields.Read(settings);
    // An empty address edit keeps the URL that is already stored.
    if (settings.m_sourceType == kUrlSourceType && !TypedAddress().empty()) {
        settings.m_deviceName = TypedAddress();
    }
    settings.m_rotateMirror =
        (settings.m_rotateMirror & ~kInterlaceBit) | (m_interlace->GetValue() ? kInterlaceBit : 0);
    // A row whose text is no value in its range leaves the setting as it was.
    const auto take = [](const std::optional<CNumberEdit>& number, auto& setting) {
        if (const auto value = number->Value()) {
            setting = static_cast<std::remove_reference_t<decltype(setting)>>(*value);
        }
    };
    // The rows and the fixed radio go to whichever detection kind is selected.
    if (MotionItemSelected()) {
        take(m_row1Number, settings.m_alarmLimit);
        take(m_dynamicNumber, settings.m_motionOffset);
        take(m_fixedNumber, settings.m_motionThreshold);
        settings.m_fixedThreshold = m_fixed->GetValue();
        take(m_row2Number, settings.m_startDelay);
    } else {
        take(m_row1Number, settings.m_inactivityTime);
        take(m_dynamicNumber, settings.m_inactivityOffset);
        take(m_fixedNumber, settings.m_inactivityThreshold);
        settings.m_inactivityFixedThreshold = m_fixed->GetValue();
        take(m_row2Number, settings.m_inactivityImagesKept);
    }
    EnableTriggerEdits();
}

// Ignored while the page sets controls itself. Otherwise it stops the capture, reads everything,
// stores the two check-item flags and starts the capture again.
void CPropSens::OnSettingChanged() {
    if (m_initializing) {
        return;
    }
    if (m_captureWnd) {
        m_captureWnd->Stop(TRUE);
    }
    CCaptureSettings& settings = Settings();
    ReadControls();
    settings.m_motionDetection = m_detectionCombo->GetItemData(kMotionItem) ? TRUE : FALSE;
    settings.m_inactivityOn = m_detectionCombo->GetItemData(kInactivityItem) ? TRUE : FALSE;
    UpdateOverlayButton();
    m_maskButton->Enable(m_useMask->GetValue());
    if (m_captureWnd) {
        m_captureWnd->Start();
    }
    SetModified();
}

void CPropSens::ShowMotionValues(DWORD level) {
    if (!m_captureWnd) {
        return;
    }
    // Kept for OnPaintLevelBar, which compares it with the threshold.
    m_lastLevel = level;
    m_level->SetLabel(std::to_string(level));
    m_average->SetLabel(std::to_string(m_captureWnd->GetMotionAverage()));
    const CCaptureSettings& settings = Settings();
    // While the dynamic radio is chosen, the fixed edit shows the stored threshold of the selected
    // kind, and only while that kind is enabled.
    if (!m_fixed->GetValue()) {
        const bool motion = MotionItemSelected();
        if (motion && settings.m_motionDetection) {
            m_fixedNumber->Show(settings.m_motionThreshold);
        } else if (!motion && settings.m_inactivityOn) {
            m_fixedNumber->Show(settings.m_inactivityThreshold);
        }
    }
    m_levelBar->Refresh(false);
    const int width = m_captureWnd->GetImageWidth();
    const int height = m_captureWnd->GetImageHeight();
    const int depth = m_captureWnd->GetImageBitCount();
    // A zero width, height or depth leaves the previous format label as it was.
    if (width && height && depth) {
        m_format->SetLabel(qm::FormatString(IDS_SOURCE_FORMAT, width, height, depth));
    }
    m_preview->Refresh(false);
}

// For example, with a threshold of 100, a level of 50 paints green (0,255,0), 90 paints yellow
// (255,255,0) because 90 > 80, and 120 paints red (255,0,0). A disabled kind paints grey.
void CPropSens::OnPaintLevelBar(wxPaintEvent&) {
    wxPaintDC dc(m_levelBar);
    const CCaptureSettings& settings = Settings();
    const bool motion = MotionItemSelected();
    const bool enabled = motion ? settings.m_motionDetection : settings.m_inactivityOn;
    const double threshold = motion ? settings.m_motionThreshold : settings.m_inactivityThreshold;
    wxColour colour(0x80, 0x80, 0x80);
    if (enabled) {
        colour = wxColour(m_lastLevel > kYellowShare * threshold ? 255 : 0,
                          threshold >= m_lastLevel ? 255 : 0, 0);
    }
    dc.SetBrush(wxBrush(colour));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(wxPoint(0, 0), m_levelBar->GetClientSize());
}

void CPropSens::OnPaintPreview(wxPaintEvent&) {
    wxPaintDC dc(m_preview);
    DrawSourcePreview(dc, m_preview->GetClientSize(), m_captureWnd, m_aspect);
}

void CPropSens::OnMask() {
    CPropSheet* sheet = CPropSheet::FromPage(this);
    CQuillmereDoc* doc = sheet->GetDocument();
    // The dialog works on its own copy, built from the document's mask.
    auto mask = CImageMaskDlg::MakeWorkingMask(doc->GetMask());
    {
        // The dialog gets the sheet's settings copy. Its scope ends before SetLearnMask, so it is
        // destroyed first.
        CImageMaskDlg dialog(nullptr, &Settings(), std::move(mask));
        if (dialog.ShowModal() == wxID_OK) {
            doc->SetMask(dialog.TakeMask());
            doc->SetModifiedFlag();
        }
    }
    // Runs after the dialog closes, whether it ended with OK or Cancel.
    if (m_captureWnd) {
        m_captureWnd->SetLearnMask(FALSE);
    }
}
