/*
 * Builds the connection row of server, camera number, password and rate controls, and turns arrow
 * keys and wheel turns over the number into steps of the spin button. StepCamera moves the spin
 * button and sends the same spin event a click would, so the parent window handles every kind of
 * step in one place. Only SetCameraNumber writes the number's text, and it keeps the text and spin
 * button equal. The getters and setters carry the values between the controls and their caller.
 */
#include "viewer/gui/connection_bar.h"

#include "platform/gui/string_text.h"
#include "viewer/orlendis_doc_data.h"
#include "viewer/viewer_ids.h"

#include <initializer_list>
#include <utility>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wrapsizer.h>

CConnectionBar::CConnectionBar(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
    m_server = new wxTextCtrl(this, IDC_SERVER, wxEmptyString, wxDefaultPosition,
                              FromDIP(wxSize(140, -1)));
    m_cameraNumber = new wxTextCtrl(this, IDC_CAMERA_ID, wxEmptyString, wxDefaultPosition,
                                    FromDIP(wxSize(36, -1)), wxTE_READONLY | wxTE_RIGHT);
    m_spin = new wxSpinButton(this, IDC_CAMERA_SPIN, wxDefaultPosition, wxDefaultSize,
                              wxSP_VERTICAL | wxSP_ARROW_KEYS);
    // The arrows hold the number shown, so that each is greyed only at its end of the range.
    m_spin->SetRange(qm::OrlendisDocData::kMinCamera, qm::OrlendisDocData::kMaxCamera);
    // Up and Down on the number step the camera instead of moving the caret; other keys go on to
    // the control.
    m_cameraNumber->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_UP || event.GetKeyCode() == WXK_DOWN) {
            StepCamera(event.GetKeyCode() == WXK_UP ? 1 : -1);
        } else {
            event.Skip();
        }
    });
    auto wheel = [this](wxMouseEvent& event) {
        if (event.GetWheelRotation() != 0) {
            // Any nonzero turn is one step, whatever its size.
            StepCamera(event.GetWheelRotation() > 0 ? 1 : -1);
        }
    };
    m_cameraNumber->Bind(wxEVT_MOUSEWHEEL, wheel);
    // GTK gives the wheel over a read-only field to the bar beneath it.
    Bind(wxEVT_MOUSEWHEEL, [this, wheel](wxMouseEvent& event) {
        // The event's position is in the bar's coordinates, the same as the field's rectangle, so
        // this tests whether the pointer is over the number.
        if (m_cameraNumber->GetRect().Contains(event.GetPosition())) {
            wheel(event);
        } else {
            event.Skip();
        }
    });
    m_password = new wxTextCtrl(this, IDC_PASSWORD, wxEmptyString, wxDefaultPosition,
                                FromDIP(wxSize(100, -1)), wxTE_PASSWORD);
    // The slider spans kMinRate to kMaxRate and starts at kMaxRate.
    m_rate =
        new wxSlider(this, IDC_RATE, qm::OrlendisDocData::kMaxRate, qm::OrlendisDocData::kMinRate,
                     qm::OrlendisDocData::kMaxRate, wxDefaultPosition, FromDIP(wxSize(120, -1)));

    // Each label stays with its control; a window narrower than the bar (one fitted to a small
    // picture) moves the groups that do not fit onto a second line instead of cutting them off.
    auto* row = new wxWrapSizer(wxHORIZONTAL);
    // Each pair is a control and its left gap in device-independent pixels. The box keeps a group
    // on one line, and the wrap sizer moves it whole.
    auto group = [&](std::initializer_list<std::pair<wxWindow*, int>> controls) {
        auto* together = new wxBoxSizer(wxHORIZONTAL);
        for (const auto& [control, gap] : controls) {
            together->Add(control, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, FromDIP(gap));
        }
        row->Add(together, 0, wxTOP | wxBOTTOM | wxRIGHT, FromDIP(3));
    };
    group({{new wxStaticText(this, wxID_ANY, qm::gui::LoadText(IDS_LABEL_SERVER)), 6},
           {m_server, 4}});
    group({{new wxStaticText(this, wxID_ANY, qm::gui::LoadText(IDS_LABEL_CAMERA)), 6},
           {m_cameraNumber, 4},
           {m_spin, 0}});
    group({{new wxStaticText(this, wxID_ANY, qm::gui::LoadText(IDS_LABEL_PASSWORD)), 6},
           {m_password, 4}});
    group({{new wxStaticText(this, wxID_ANY, qm::gui::LoadText(IDS_LABEL_SLOW)), 6},
           {m_rate, 2},
           {new wxStaticText(this, wxID_ANY, qm::gui::LoadText(IDS_LABEL_FAST)), 2}});
    SetSizer(row);
}

std::string CConnectionBar::GetServer() const {
    return m_server->GetValue().utf8_string();
}

void CConnectionBar::SetServer(const std::string& server) {
    m_server->SetValue(wxString::FromUTF8(server));
}

int CConnectionBar::GetCameraNumber() const {
    long number = 0;
    // Gives 0 when the text is not a number, as before the first SetCameraNumber.
    return m_cameraNumber->GetValue().ToLong(&number) ? static_cast<int>(number) : 0;
}

void CConnectionBar::SetCameraNumber(int cameraNumber) {
    m_cameraNumber->SetValue(wxString::Format("%d", cameraNumber));
    // StepCamera reads the current number from the spin button, so the spin button must follow the
    // text.
    m_spin->SetValue(cameraNumber);
}

void CConnectionBar::StepCamera(int delta) {
    const int number = m_spin->GetValue() + delta;
    // At either end of the range a step does nothing and sends no event, e.g. a step up at
    // kMaxCamera.
    if (number < m_spin->GetMin() || number > m_spin->GetMax()) {
        return;
    }
    m_spin->SetValue(number);
    // Sent through the spin button's own handler, so it travels up to the parent like a real arrow
    // click. The number's text is not changed here.
    wxSpinEvent step(delta > 0 ? wxEVT_SPIN_UP : wxEVT_SPIN_DOWN, IDC_CAMERA_SPIN);
    step.SetPosition(number);
    step.SetEventObject(m_spin);
    m_spin->GetEventHandler()->ProcessEvent(step);
}

std::string CConnectionBar::GetPassword() const {
    return m_password->GetValue().utf8_string();
}

void CConnectionBar::SetPassword(const std::string& password) {
    m_password->SetValue(wxString::FromUTF8(password));
}

int CConnectionBar::GetRate() const {
    return m_rate->GetValue();
}

void CConnectionBar::SetRate(int rate) {
    m_rate->SetValue(rate);
    m_rate->Refresh();
}
