/*
 * Builds the capture page and keeps it in step with the camera's capture and event records. The
 * controls cover the picture folder, the format, the JPEG quality, and the free-space and age
 * limits. OnUpdate copies the records into the controls while m_updating is set. OnSettingChanged
 * writes the format, quality and free-space fields back at once. ApplyToDocument alone stores the
 * folder, the sub-folder and the age limit. When the page has a host, a folder change is handed to
 * it as a callback that it runs between its own steps.
 */
#include "settings/gui/module_capture.h"

#include "engine/camera_settings_fields.h"
#include "engine/gui/capture_wnd.h"
#include "engine/quillmere_doc.h"
#include "imaging/image.h"
#include "settings/folder_text.h"
#include "settings/gui/module_preview.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

namespace {
// The order matters: the choice's index is what gets stored as the image type, and EnableControls
// takes index 1 to mean JPG.
constexpr const char* kFormats[] = {"BMP", "JPG", "PNG"};
constexpr int kQualitySlider = 1193;
constexpr int kQualitySliderWidth = 200;
} // namespace

std::string CModuleCapture::GetModulName() {
    return Text(5100);
}

void CModuleCapture::CreateControls(wxBoxSizer& page) {
    wxBoxSizer* row = AddRow(page);
    AddWideEdit(*row, 5000, 1065);
    AddButton(*row, 1068); // has no effect
    wxChoice* formats = AddChoice(*AddRow(page), 5001, 1191);
    for (const char* format : kFormats) {
        formats->Append(format);
    }
    m_fields.BindChoice(formats, qm::kEventImageType);
    row = AddRow(page);
    AddLabel(*row, 5005);
    auto* quality =
        new wxSlider(this, kQualitySlider, 0, 0, qm::kMaxJpegQuality, wxDefaultPosition,
                     wxSize(kQualitySliderWidth, -1), wxSL_HORIZONTAL | wxSL_VALUE_LABEL);
    row->Add(quality, 1, wxALIGN_CENTER_VERTICAL);
    // The slider reports through the page's common change path, so OnSettingChanged picks up its
    // value along with the bound fields.
    quality->Bind(wxEVT_SLIDER, &CModule::ReportChange, this);
    row = AddRow(page);
    AddCheck(*row, 1008);
    AddWideEdit(*row, 0, 1007);
    // This field is read live by OnSettingChanged, unlike the age fields below.
    m_fields.Bind(AddEdit(*AddRow(page), 5002, 1190, 5003), qm::kEventFreeSpaceMinimum);
    // The age limit deletes pictures: it waits for Apply.
    row = AddRow(page);
    m_applyFields.Bind(AddCheck(*row, 1184), qm::kEventDeleteByAge);
    m_applyFields.Bind(AddEdit(*row, 0, 1188, 5004), qm::kEventMaximumAge);
    AddScaleRadios(page);
}

BOOL CModuleCapture::InitModule() {
    // This stays set until the first OnUpdate clears it, so OnSettingChanged ignores whatever the
    // controls report while the base class initialises them.
    m_updating = true;
    Ctl<wxRadioButton>(kFullScale)->SetValue(true);
    return CModule::InitModule();
}

void CModuleCapture::OnUpdate() {
    CQuillmereDoc* doc = GetDocument();
    // With no document, or before CreateControls has made the folder edit, there is nothing to
    // fill.
    if (!doc || !FindWindow(1065)) {
        return;
    }
    // While this is set, any change the controls report as they are filled is not written back
    // into the records.
    m_updating = true;
    doc->Records().Read([&](const CCameraRecordSet& records) {
        const CCaptureSettings& capture = records.m_captureSettings;
        const CEventSettings& events = records.m_eventSettings;
        Ctl<wxTextCtrl>(1065)->ChangeValue(wxString::FromUTF8(capture.m_imageDir));
        Ctl<wxCheckBox>(1008)->SetValue(capture.m_useSubFolder);
        Ctl<wxTextCtrl>(1007)->ChangeValue(wxString::FromUTF8(capture.m_subFolderTemplate));
        m_fields.Write(events);
        m_applyFields.Write(events);
        Ctl<wxSlider>(kQualitySlider)->SetValue(events.m_jpegQuality);
    });
    EnableControls();
    UpdatePreview();
    m_updating = false;
    CModule::OnUpdate();
}

void CModuleCapture::EnableControls() {
    FindWindow(1007)->Enable(Ctl<wxCheckBox>(1008)->GetValue());
    FindWindow(1188)->Enable(Ctl<wxCheckBox>(1184)->GetValue());
    // The quality is a JPEG file's only.
    FindWindow(kQualitySlider)->Enable(Ctl<wxChoice>(1191)->GetSelection() == 1);
}

void CModuleCapture::OnSettingChanged() {
    CQuillmereDoc* doc = GetDocument();
    if (m_updating || !doc) {
        return;
    }
    doc->Records().Edit([&](CCameraRecordSet& records) {
        CEventSettings& events = records.m_eventSettings;
        m_fields.Read(events);
        // The folder, sub-folder and age limit are not read here; ApplyToDocument stores them.
        events.m_jpegQuality = Ctl<wxSlider>(kQualitySlider)->GetValue();
    });
    EnableControls();
    UpdatePreview();
    CModule::OnSettingChanged();
}

void CModuleCapture::ApplyToDocument() {
    CQuillmereDoc* doc = GetDocument();
    if (!doc || !FindWindow(1065)) {
        return;
    }
    // Stored as the camera settings sheet stores them, so picture paths join cleanly.
    const std::string folder = NormaliseImageFolder(ReadText(Ctl<wxTextCtrl>(1065)));
    const BOOL useSubFolder = Ctl<wxCheckBox>(1008)->GetValue();
    const std::string subFolder = NormaliseSubFolderTemplate(ReadText(Ctl<wxTextCtrl>(1007)));
    auto moveFolder = [&] {
        doc->Records().Edit([&](CCameraRecordSet& records) {
            CCaptureSettings& capture = records.m_captureSettings;
            capture.m_imageDir = folder;
            capture.m_useSubFolder = useSubFolder;
            capture.m_subFolderTemplate = subFolder;
        });
    };
    // This becomes true when the folder, the sub-folder flag or the template differs from the
    // stored value; an unchanged folder skips the host's work entirely.
    bool moves = false;
    doc->Records().Read([&](const CCameraRecordSet& records) {
        const CCaptureSettings& capture = records.m_captureSettings;
        moves = capture.m_imageDir != folder || capture.m_useSubFolder != useSubFolder ||
                capture.m_subFolderTemplate != subFolder;
    });
    if (moves && GetHost()) {
        // The host runs moveFolder itself; CConfigFrame stops the camera's image worker around it
        // and moves the pictures when the stored folder changed.
        GetHost()->ChangeImageFolder(*doc, moveFolder);
    } else if (moves) {
        moveFolder();
    }
    // The age fields are stored on every Apply, whether or not the folder moved.
    doc->Records().Edit(
        [&](CCameraRecordSet& records) { m_applyFields.Read(records.m_eventSettings); });
}

int CModuleCapture::GetPreviewFormat() {
    return GetDocument()->Records().Read(
        [&](const CCameraRecordSet& records) { return records.m_eventSettings.m_imageType; });
}
