/*
 * Edits an AVICOMPRESSOPTIONS record in a modal dialog: a codec choice listed in qm::AviCodecs
 * order, a percent quality slider, and a key-frame checkbox with its spacing spinner. The
 * constructor loads the controls from the record. After each codec or checkbox change,
 * UpdateControls enables the slider and the spinner only where they apply. GetOptions builds a
 * record from a copy of the original, filled with the controls' values. InstallAviOptionsDialog
 * registers a callback that runs the dialog and writes the record back only on OK.
 */
#include "imaging/gui/avi_options_dlg.h"

#include "imaging/avi_codecs.h"
#include "imaging/avi_container.h"
#include "platform/gui/string_text.h"
#include "platform/string_ids.h"

#include <algorithm>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

namespace {

// The record keeps quality as 0 to 10000; the slider shows percent.
constexpr int kQualityPerPercent = 100;
// Spinner maximum; a larger spacing stored in the record is clamped to it when the dialog opens.
constexpr int kMaxKeyFrameSpacing = 1000;

} // namespace

CAviOptionsDlg::CAviOptionsDlg(wxWindow* owner, const AVICOMPRESSOPTIONS& options)
    : wxDialog(owner, wxID_ANY, qm::gui::LoadText(IDS_AVI_OPTIONS_TITLE)), m_options(options) {
    m_codec = new wxChoice(this, wxID_ANY);
    // With no matching handler the first codec stays selected; with several matches the last one
    // wins.
    int selected = 0;
    for (const qm::AviCodec& codec : qm::AviCodecs()) {
        if (codec.handler == options.fccHandler) {
            selected = static_cast<int>(m_codec->GetCount());
        }
        m_codec->Append(qm::gui::LoadText(codec.descriptionId));
    }
    // Division drops the remainder: a stored 7550 shows as 75, and GetOptions writes back 7500.
    int percent = std::clamp(static_cast<int>(options.dwQuality) / kQualityPerPercent, 0, 100);
    m_quality = new wxSlider(this, wxID_ANY, percent, 0, 100, wxDefaultPosition, wxDefaultSize,
                             wxSL_HORIZONTAL | wxSL_LABELS);
    m_keyFrames =
        new wxCheckBox(this, wxID_ANY, qm::gui::LoadText(IDS_AVI_OPTIONS_KEY_FRAME_EVERY));
    m_keyFrames->SetValue((options.dwFlags & AVICOMPRESSF_KEYFRAMES) != 0);
    m_keyFrameEvery = new wxSpinCtrl(this, wxID_ANY);
    m_keyFrameEvery->SetRange(1, kMaxKeyFrameSpacing);
    m_keyFrameEvery->SetValue(
        std::clamp(static_cast<int>(options.dwKeyFrameEvery), 1, kMaxKeyFrameSpacing));

    auto* keyFrames = new wxBoxSizer(wxHORIZONTAL);
    keyFrames->Add(m_keyFrames, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    keyFrames->Add(m_keyFrameEvery, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    keyFrames->Add(new wxStaticText(this, wxID_ANY, qm::gui::LoadText(IDS_AVI_OPTIONS_FRAMES)), 0,
                   wxALIGN_CENTER_VERTICAL);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, qm::gui::LoadText(IDS_AVI_OPTIONS_COMPRESSOR)), 0,
             wxLEFT | wxRIGHT | wxTOP, 10);
    top->Add(m_codec, 0, wxEXPAND | wxALL, 10);
    top->Add(new wxStaticText(this, wxID_ANY, qm::gui::LoadText(IDS_AVI_OPTIONS_QUALITY)), 0,
             wxLEFT | wxRIGHT, 10);
    top->Add(m_quality, 0, wxEXPAND | wxALL, 10);
    top->Add(keyFrames, 0, wxALL, 10);
    top->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);

    m_codec->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { UpdateControls(); });
    m_keyFrames->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateControls(); });
    // SetSelection sends no wxEVT_CHOICE, so SelectCodec also runs UpdateControls to match the
    // initial enabled state to the record.
    SelectCodec(selected);
}

void CAviOptionsDlg::SelectCodec(int index) {
    m_codec->SetSelection(index);
    UpdateControls();
}

void CAviOptionsDlg::UpdateControls() {
    int index = m_codec->GetSelection();
    // GetSelection is -1 when nothing is selected; quality is then disabled instead of indexing
    // the table.
    bool hasQuality = index >= 0 && qm::AviCodecs()[static_cast<size_t>(index)].hasQuality;
    m_quality->Enable(hasQuality);
    m_keyFrameEvery->Enable(m_keyFrames->GetValue());
}

AVICOMPRESSOPTIONS CAviOptionsDlg::GetOptions() const {
    AVICOMPRESSOPTIONS options = m_options;
    int index = m_codec->GetSelection();
    // With no selection the incoming record's handler is kept.
    if (index >= 0) {
        options.fccHandler = qm::AviCodecs()[static_cast<size_t>(index)].handler;
    }
    options.fccType = qm::MakeFourCC('v', 'i', 'd', 's');
    options.dwQuality = static_cast<DWORD>(m_quality->GetValue() * kQualityPerPercent);
    options.dwKeyFrameEvery = static_cast<DWORD>(m_keyFrameEvery->GetValue());
    // Flags are rebuilt, not merged, so any other flag in the incoming record is dropped.
    options.dwFlags = AVICOMPRESSF_VALID;
    if (m_keyFrames->GetValue()) {
        options.dwFlags |= AVICOMPRESSF_KEYFRAMES;
    }
    return options;
}

namespace qm::gui {

void InstallAviOptionsDialog() {
    qm::InstallAviOptionsDialog([](wxWindow* owner, AVICOMPRESSOPTIONS& options) -> BOOL {
        CAviOptionsDlg dialog(owner, options);
        if (dialog.ShowModal() != wxID_OK) {
            return FALSE;
        }
        options = dialog.GetOptions();
        return TRUE;
    });
}

} // namespace qm::gui
