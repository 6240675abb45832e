/*
 * Builds a dialog of live device controls: an optional input choice and one labelled slider per
 * control the device lists, in a two-column grid. Each slider or input change goes straight to the
 * device. The constructor records each control's value and the input it found, so that Restore,
 * run on Cancel, can write them back.
 */
#include "imaging/gui/capture_controls_dlg.h"

#include "platform/string_ids.h"
#include "platform/string_table.h"

#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>

namespace {

constexpr int kBorder = 8;
constexpr int kSliderWidth = 240;

} // namespace

CCaptureControlsDlg::CCaptureControlsDlg(wxWindow* owner, CCaptureDevice& device, bool inputChoice)
    : wxDialog(owner, wxID_ANY, qm::LoadString(IDS_VIDEO_SOURCE)), m_device(device) {
    auto* grid = new wxFlexGridSizer(2, kBorder, kBorder);
    grid->AddGrowableCol(1);
    if (inputChoice) {
        grid->Add(new wxStaticText(this, wxID_ANY, qm::LoadString(IDS_CAPTURE_INPUT)), 0,
                  wxALIGN_CENTER_VERTICAL);
        m_input = new wxChoice(this, wxID_ANY);
        for (const CCaptureInput& input : device.EnumInputs()) {
            m_input->Append(wxString::FromUTF8(input.name));
        }
        m_originalInput = device.GetInput();
        // An input index outside the list leaves the choice unselected; Restore still puts that
        // index back when it is not negative.
        if (m_originalInput >= 0 && m_originalInput < static_cast<int>(m_input->GetCount())) {
            m_input->SetSelection(m_originalInput);
        }
        m_input->Bind(wxEVT_CHOICE, &CCaptureControlsDlg::OnInput, this);
        grid->Add(m_input, 1, wxEXPAND);
    }
    for (const CCaptureDeviceControl& control : device.EnumControls()) {
        // Value starts at the control's default, so the default is what gets shown and recorded
        // for Restore when GetControl leaves it unchanged.
        int value = control.defaultValue;
        device.GetControl(control.id, value);
        m_original.emplace_back(control.id, value);
        grid->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(control.name)), 0,
                  wxALIGN_CENTER_VERTICAL);
        auto* slider =
            new wxSlider(this, wxID_ANY, value, control.minimum, control.maximum, wxDefaultPosition,
                         wxSize(kSliderWidth, -1), wxSL_HORIZONTAL | wxSL_LABELS);
        slider->Bind(wxEVT_SLIDER, &CCaptureControlsDlg::OnSlider, this);
        grid->Add(slider, 1, wxEXPAND);
        m_controls.emplace_back(control, slider);
    }
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxALL, kBorder);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, kBorder);
    SetSizerAndFit(top);
    // Only Cancel is bound here; OK keeps whatever the sliders already set on the device.
    Bind(wxEVT_BUTTON, &CCaptureControlsDlg::OnCancel, this, wxID_CANCEL);
}

wxSlider* CCaptureControlsDlg::GetSlider(std::uint32_t id) const {
    for (const auto& [control, slider] : m_controls) {
        if (control.id == id) {
            return slider;
        }
    }
    return nullptr;
}

void CCaptureControlsDlg::MoveSlider(std::uint32_t id, int value) {
    if (wxSlider* slider = GetSlider(id)) {
        slider->SetValue(value);
        // Sends what the slider then holds rather than the argument, so the device and the slider
        // agree.
        m_device.SetControl(id, slider->GetValue());
    }
}

void CCaptureControlsDlg::OnSlider(wxCommandEvent& event) {
    // The control is found by comparing the event's source with each slider.
    for (const auto& [control, slider] : m_controls) {
        if (slider == event.GetEventObject()) {
            m_device.SetControl(control.id, slider->GetValue());
        }
    }
}

void CCaptureControlsDlg::OnInput(wxCommandEvent&) {
    m_device.SetInput(m_input->GetSelection());
}

void CCaptureControlsDlg::Restore() {
    for (const auto& [id, value] : m_original) {
        m_device.SetControl(id, value);
    }
    if (m_input && m_originalInput >= 0) {
        m_device.SetInput(m_originalInput);
    }
}

void CCaptureControlsDlg::OnCancel(wxCommandEvent& event) {
    Restore();
    // Skip lets the default Cancel handling still close the dialog after the values are put back.
    event.Skip();
}
