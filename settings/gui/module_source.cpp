/*
 * Builds the video source page and keeps it in step with the capture settings and the capture
 * window. OnUpdate reads the record with m_updating set, reopens the source in the capture window
 * only if it differs, fills the source list and shows the controls for the source type: the ratio
 * radios for the screen type, the address and Go for the URL type. User actions edit the record
 * and mostly end in OnSettingChanged. That stops capture, writes the mirror, interlace and
 * frame-rate checks and starts capture again. Driver dialog buttons and the input list are rebuilt
 * each time a source opens.
 */
#include "settings/gui/module_source.h"

#include "engine/gui/capture_wnd.h"
#include "engine/quillmere_doc.h"
#include "imaging/image_source_settings.h"
#include "platform/gui/string_text.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/string_table_format.h"
#include "settings/gui/source_combo.h"
#include "settings/gui/source_preview.h"
#include "settings/source_type_defaults.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

namespace {

constexpr int kSourceList = 1026;
constexpr int kSourceListWidth = 280;
constexpr int kPreview = 1000;
constexpr int kPreviewWidth = 176;
constexpr int kPreviewHeight = 144;
constexpr int kInfoLine = 1089;
constexpr int kFormatLine = 1031;
constexpr int kInputList = 1176;
constexpr int kAddress = 1077;
constexpr int kGo = 1171;
constexpr int kFirstRatio = 1167;
constexpr int kFirstRotation = 1140;
constexpr int kMirrored = 1144;
constexpr int kInterlace = 1062;
constexpr int kFrameRate = 1210;
constexpr int kOverlay = 1008;
// m_rotateMirror packs the rotation radio's index into the low two bits, with mirror and interlace
// above them. For example, 13 = 8|4|1 selects the second rotation radio and ticks both boxes.
constexpr int kMirroredBit = 4;
constexpr int kInterlaceBit = 8;
constexpr int kRotationBits = 3;
// Frame durations come in 100 ns units: 400000 gives 10000000 / 400000 = 25 frames a second.
constexpr double kHundredNsPerSecond = 10000000.0;

} // namespace

std::string CModuleSource::GetModulName() {
    return Text(5100);
}

void CModuleSource::GetBlockIds(std::vector<int>& ids) {
    ids.push_back(kBlockId);
}

void CModuleSource::CreateControls(wxBoxSizer& page) {
    wxBoxSizer* sourceRow = AddRow(page);
    AddLabel(*sourceRow, 5000);
    auto* sources = new CSourceCombo(this, kSourceList);
    sources->SetMinSize(wxSize(kSourceListWidth, -1));
    sourceRow->Add(sources, 0, wxALIGN_CENTER_VERTICAL);
    sources->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnSourceChanged(); });
    AddLabel(*AddRow(page), kInfoLine);
    AddLabel(*AddRow(page), kFormatLine);
    AddChoice(*AddRow(page), 0, kInputList, false)->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        OnInput();
    });
    wxBoxSizer* row = AddRow(page);
    AddEdit(*row, 0, kAddress, 0, 0, false);
    AddButton(*row, kGo)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnGo(); });
    row = AddRow(page);
    for (int i = 0; i < 4; ++i) {
        // Only the first radio of each group of four starts selected; OnUpdate and
        // ShowTypeControls set the real one.
        AddRadio(*row, kFirstRatio + i, i == 0, false)
            ->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { OnRatio(kFirstRatio + i); });
    }
    row = AddRow(page);
    for (int i = 0; i < 4; ++i) {
        AddRadio(*row, kFirstRotation + i, i == 0, false)
            ->Bind(wxEVT_RADIOBUTTON,
                   [this, i](wxCommandEvent&) { OnRotation(kFirstRotation + i); });
    }
    row = AddRow(page);
    AddCheck(*row, kMirrored);
    AddCheck(*row, kInterlace);
    AddCheck(*row, kFrameRate);
    auto* overlay = new wxToggleButton(this, kOverlay, "");
    AddRow(page)->Add(overlay, 0, wxALIGN_CENTER_VERTICAL);
    // The toggle calls only the base OnSettingChanged: capture is not stopped and the record is
    // not written.
    overlay->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent&) {
        if (CCaptureWnd* capture = GetCaptureWnd()) {
            capture->SetPreview(Ctl<wxToggleButton>(kOverlay)->GetValue());
        }
        ShowOverlayState();
        CModule::OnSettingChanged();
    });
    row = AddRow(page);
    // The buttons start hidden. OpenSelectedSource labels and shows those the driver offers.
    for (int id = kFirstDialogButton; id <= kLastDialogButton; ++id) {
        auto* button = new wxButton(this, id, "");
        row->Add(button, 0, wxRIGHT, 4);
        button->Hide();
        button->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { OnDriverDialog(id); });
    }
}

void CModuleSource::CreateBelowButtons(wxBoxSizer& page) {
    m_preview =
        new wxWindow(this, kPreview, wxDefaultPosition, wxSize(kPreviewWidth, kPreviewHeight));
    m_preview->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_preview->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxPaintDC dc(m_preview);
        DrawSourcePreview(dc, m_preview->GetClientSize(), GetCaptureWnd(), m_aspect);
    });
    page.Add(m_preview, 0, wxLEFT | wxTOP | wxBOTTOM, 10);
}

void CModuleSource::OnInitialUpdate() {
    CModule::OnInitialUpdate();
    OnUpdate();
}

// It needs a document; GetOverlayText checks for one before calling it.
int CModuleSource::CurrentType() {
    CQuillmereDoc* doc = GetDocument();
    return doc->Records().Read(
        [&](const CCameraRecordSet& records) { return records.m_captureSettings.m_sourceType; });
}

void CModuleSource::OnUpdate() {
    CQuillmereDoc* doc = GetDocument();
    if (!doc || !FindWindow(kSourceList)) {
        return;
    }
    m_updating = true;
    std::string name;
    int type = 0;
    int rotate = 0;
    BOOL frameRate = FALSE;
    doc->Records().Read([&](const CCameraRecordSet& records) {
        name = records.m_captureSettings.m_deviceName;
        type = records.m_captureSettings.m_sourceType;
        rotate = records.m_captureSettings.m_rotateMirror;
        frameRate = records.m_captureSettings.m_setFrameRate;
    });
    // For example, rotate 13 & 3 = 1 selects kFirstRotation + 1.
    Ctl<wxRadioButton>(kFirstRotation + (rotate & kRotationBits))->SetValue(true);
    Ctl<wxCheckBox>(kMirrored)->SetValue(rotate & kMirroredBit);
    Ctl<wxCheckBox>(kInterlace)->SetValue(rotate & kInterlaceBit);
    // A hint, not a text: an address never read from it is no address.
    Ctl<wxTextCtrl>(kAddress)->ChangeValue(wxString());
    Ctl<wxTextCtrl>(kAddress)->SetHint(wxString::FromUTF8(Text(5001)));
    // In OnUpdate the name and type come from the record itself, so the source is reopened only
    // when the record and the capture window disagree. The status viewer is attached after the
    // source opens.
    OpenSelectedSource(name, type);
    if (CCaptureWnd* capture = GetCaptureWnd()) {
        capture->SetStatusViewer(m_preview);
    }
    FillSourceList();
    ShowTypeControls(type);
    Ctl<wxCheckBox>(kFrameRate)->SetValue(frameRate);
    ShowOverlayState();
    // Unlike OnSettingChanged, the base OnUpdate runs after m_updating is cleared.
    m_updating = false;
    CModule::OnUpdate();
}

void CModuleSource::ShowTypeControls(int type) {
    CQuillmereDoc* doc = GetDocument();
    std::string name;
    doc->Records().Read(
        [&](const CCameraRecordSet& records) { name = records.m_captureSettings.m_deviceName; });
    for (int i = 0; i < 4; ++i) {
        auto* radio = Ctl<wxRadioButton>(kFirstRatio + i);
        radio->Show(type == kScreenSourceType);
        // For the screen type the device name holds the ratio number as text: "3" sets the radio
        // with i = 2. atoi of a non-number gives 0, which matches no radio, so none is set.
        if (std::atoi(name.c_str()) == i + 1) {
            radio->SetValue(true);
        }
    }
    FindWindow(kAddress)->Show(type == kUrlSourceType);
    FindWindow(kGo)->Show(type == kUrlSourceType);
    Relayout();
}

void CModuleSource::FillSourceList() {
    CQuillmereDoc* doc = GetDocument();
    std::string name;
    int type = 0;
    doc->Records().Read([&](const CCameraRecordSet& records) {
        name = records.m_captureSettings.m_deviceName;
        type = records.m_captureSettings.m_sourceType;
    });
    auto* list = Ctl<CSourceCombo>(kSourceList);
    // The index of the entry for the record's source is kept so that choosing a heading can go
    // back to it.
    m_selected = list->Fill(name, type);
    list->SetSelection(m_selected);
    // The address is shown only when the URL source was found in the list.
    if (type == kUrlSourceType && m_selected != wxNOT_FOUND) {
        Ctl<wxTextCtrl>(kAddress)->ChangeValue(wxString::FromUTF8(name));
    }
}

BOOL CModuleSource::OpenSelectedSource(const std::string& name, int type) {
    CQuillmereDoc* doc = GetDocument();
    CCaptureWnd* capture = GetCaptureWnd();
    // Clearing first means a failed open leaves the input list and both lines empty, apart from
    // the error message.
    Ctl<wxChoice>(kInputList)->Clear();
    Ctl<wxStaticText>(kInfoLine)->SetLabel("");
    Ctl<wxStaticText>(kFormatLine)->SetLabel("");
    if (!capture) {
        return FALSE;
    }
    bool differs = false;
    doc->Records().Read([&](const CCameraRecordSet& records) {
        differs = name != records.m_captureSettings.m_deviceName ||
                  type != records.m_captureSettings.m_sourceType;
    });
    if (differs) {
        capture->Stop(TRUE);
        if (!capture->SetSource(name, type)) {
            Ctl<wxStaticText>(kInfoLine)->SetLabel(
                qm::gui::LoadText(IDS_CANNOT_OPEN_CAPTURE_DRIVER));
            return FALSE;
        }
    }
    Ctl<wxStaticText>(kInfoLine)->SetLabel(wxString::FromUTF8(capture->GetSourceInfo()));
    ShowOverlayState();

    std::vector<std::string> names;
    std::vector<int> ids;
    capture->GetSettingsDialogs(names, ids);
    for (int id = kFirstDialogButton; id <= kLastDialogButton; ++id) {
        FindWindow(id)->Hide();
    }
    for (size_t i = 0; i < names.size() && i < ids.size(); ++i) {
        // A button's id is kFirstDialogButton plus the driver's dialog id; a dialog whose button
        // does not exist is skipped.
        if (wxWindow* button = FindWindow(kFirstDialogButton + ids[i])) {
            button->SetLabel(wxString::FromUTF8(names[i]));
            button->Show();
        }
    }
    std::vector<std::string> inputs;
    std::vector<int> inputIds;
    capture->GetInputs(inputs, inputIds);
    auto* inputList = Ctl<wxChoice>(kInputList);
    int input = 0;
    doc->Records().Read(
        [&](const CCameraRecordSet& records) { input = records.m_captureSettings.m_input; });
    // Each entry keeps the driver's input id as client data. The entry whose id matches the
    // record's input is selected.
    for (size_t i = 0; i < inputs.size() && i < inputIds.size(); ++i) {
        inputList->Append(wxString::FromUTF8(inputs[i]),
                          reinterpret_cast<void*>(static_cast<intptr_t>(inputIds[i])));
        if (inputIds[i] == input) {
            inputList->SetSelection(static_cast<int>(i));
        }
    }
    // The list is hidden when the driver offers no inputs.
    inputList->Show(!inputs.empty());
    Relayout();
    Refresh();
    return TRUE;
}

void CModuleSource::OnSourceChanged() {
    CQuillmereDoc* doc = GetDocument();
    auto* list = Ctl<CSourceCombo>(kSourceList);
    const int chosen = list->GetSelection();
    if (!doc || chosen == wxNOT_FOUND) {
        return;
    }
    const int type = list->GetType(chosen);
    if (type == 0) {
        // A heading: the list goes back to the source in use.
        list->SetSelection(m_selected);
        return;
    }
    m_selected = chosen;
    std::string name = list->GetString(static_cast<unsigned>(chosen)).utf8_string();
    if (type == kUrlSourceType) {
        // The entry's label is no address: the address edit holds it. Without one the camera
        // keeps its source until an address is typed and "Go" pressed.
        name = ReadText(Ctl<wxTextCtrl>(kAddress));
        if (name.empty()) {
            ShowTypeControls(kUrlSourceType);
            return;
        }
    }
    // Defaults are applied only when the type changes, so picking another source of the same type
    // keeps its settings. For the screen type the name is the stored ratio number, not the entry's
    // label.
    doc->Records().Edit([&](CCameraRecordSet& records) {
        CCaptureSettings& s = records.m_captureSettings;
        if (type != s.m_sourceType) {
            ApplySourceTypeDefaults(s, type);
        }
        if (type == kScreenSourceType) {
            name = s.m_deviceName;
        }
    });
    // The frame-rate box is shown only for the device type.
    FindWindow(kFrameRate)->Show(type == kDeviceSourceType);
    OpenSelectedSource(name, type);
    ShowTypeControls(type);
    OnSettingChanged();
}

void CModuleSource::OnGo() {
    CQuillmereDoc* doc = GetDocument();
    const std::string address = ReadText(Ctl<wxTextCtrl>(kAddress));
    if (!doc || address.empty()) {
        return;
    }
    OpenSelectedSource(address, kUrlSourceType);
    OnSettingChanged();
}

void CModuleSource::OnSettingChanged() {
    CQuillmereDoc* doc = GetDocument();
    if (m_updating || !doc) {
        return;
    }
    CCaptureWnd* capture = GetCaptureWnd();
    if (capture) {
        capture->Stop(TRUE);
    }
    doc->Records().Edit([&](CCameraRecordSet& records) {
        CCaptureSettings& s = records.m_captureSettings;
        // The rotation bits are kept and the other two are replaced: 13 with mirror unticked
        // becomes 9.
        s.m_rotateMirror = (s.m_rotateMirror & ~(kMirroredBit | kInterlaceBit)) |
                           (Ctl<wxCheckBox>(kMirrored)->GetValue() ? kMirroredBit : 0) |
                           (Ctl<wxCheckBox>(kInterlace)->GetValue() ? kInterlaceBit : 0);
        s.m_setFrameRate = Ctl<wxCheckBox>(kFrameRate)->GetValue();
    });
    if (capture) {
        capture->Start();
    }
    ShowOverlayState();
    CModule::OnSettingChanged();
}

void CModuleSource::ShowOverlayState() {
    auto* overlay = Ctl<wxToggleButton>(kOverlay);
    CCaptureWnd* capture = GetCaptureWnd();
    // With no capture window the toggle is disabled and off.
    overlay->Enable(capture && capture->CanPreview());
    overlay->SetValue(capture && capture->IsPreviewing());
    overlay->SetLabel(wxString::FromUTF8(GetOverlayText()));
}

std::string CModuleSource::GetOverlayText() {
    // CurrentType needs a document, so its presence is checked first.
    return GetDocument() && CurrentType() == 2 ? qm::LoadString(IDS_DIRECTX_RENDERER)
                                               : qm::LoadString(IDS_MENU_OVERLAY);
}

void CModuleSource::OnDriverDialog(int id) {
    if (CCaptureWnd* capture = GetCaptureWnd()) {
        capture->Stop(TRUE);
        // The driver's dialog index is the button's offset from kFirstDialogButton.
        capture->ShowSettingsDialog(id - kFirstDialogButton);
    }
    OnSettingChanged();
}

void CModuleSource::OnInput() {
    CCaptureWnd* capture = GetCaptureWnd();
    auto* list = Ctl<wxChoice>(kInputList);
    const int selected = list->GetSelection();
    if (!capture || selected == wxNOT_FOUND) {
        return;
    }
    const int input = static_cast<int>(reinterpret_cast<intptr_t>(list->GetClientData(selected)));
    // The record keeps its old input if the capture window refuses the new one. OnSettingChanged
    // runs either way.
    if (capture->SetInput(input)) {
        GetDocument()->Records().Edit(
            [&](CCameraRecordSet& records) { records.m_captureSettings.m_input = input; });
    }
    OnSettingChanged();
}

void CModuleSource::OnRotation(int id) {
    CQuillmereDoc* doc = GetDocument();
    CCaptureWnd* capture = GetCaptureWnd();
    if (!doc || !capture) {
        return;
    }
    capture->Stop(TRUE);
    std::string name;
    int type = 0;
    BOOL overlay = FALSE;
    doc->Records().Edit([&](CCameraRecordSet& records) {
        CCaptureSettings& s = records.m_captureSettings;
        // The radio's offset replaces the low bits: kFirstRotation + 3 writes 3 and keeps mirror
        // and interlace.
        s.m_rotateMirror = (s.m_rotateMirror & ~kRotationBits) | (id - kFirstRotation);
        name = s.m_deviceName;
        type = s.m_sourceType;
        overlay = s.m_overlay;
    });
    // The source is reopened after a rotation only while overlay is on.
    if (overlay && !capture->SetSource(name, type)) {
        Ctl<wxStaticText>(kInfoLine)->SetLabel(qm::gui::LoadText(IDS_CANNOT_OPEN_CAPTURE_DRIVER));
        return;
    }
    OnSettingChanged();
}

void CModuleSource::OnRatio(int id) {
    CQuillmereDoc* doc = GetDocument();
    if (!doc) {
        return;
    }
    if (CCaptureWnd* capture = GetCaptureWnd()) {
        capture->Stop(TRUE);
    }
    doc->Records().Edit([&](CCameraRecordSet& records) {
        // kFirstRatio + 2 = 1169 gives 1169 - 1166 = 3, stored as "3", which ShowTypeControls maps
        // back to that radio.
        records.m_captureSettings.m_deviceName = std::to_string(id - (kFirstRatio - 1));
    });
    OnSettingChanged();
}

void CModuleSource::OnNewImage() {
    CCaptureWnd* capture = GetCaptureWnd();
    if (!capture) {
        return;
    }
    const int width = capture->GetImageWidth();
    const int height = capture->GetImageHeight();
    const int depth = capture->GetImageBitCount();
    // A frame with any zero size or depth leaves the format line as it was.
    if (!width || !height || !depth) {
        return;
    }
    std::string text = qm::FormatString(IDS_SOURCE_FORMAT, width, height, depth);
    // A zero duration adds no rate, so nothing is divided by zero. 333333 gives about 30 frames a
    // second.
    if (const DWORD duration = capture->GetFrameDuration()) {
        text += qm::FormatString(IDS_FORMAT_RATE, kHundredNsPerSecond / duration);
    }
    Ctl<wxStaticText>(kFormatLine)->SetLabel(wxString::FromUTF8(text));
}
