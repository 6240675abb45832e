#pragma once

#include <string>
#include <wx/panel.h>

class wxSlider;
class wxSpinButton;
class wxTextCtrl;

// The row under the toolbar that says which camera to watch: server, camera number (changed
// only by its arrows, and by the Up and Down keys and the wheel over the number, never typed),
// password and fetch rate.
class CConnectionBar : public wxPanel {
public:
    explicit CConnectionBar(wxWindow* parent);

    std::string GetServer() const;
    void SetServer(const std::string& server);
    int GetCameraNumber() const;
    void SetCameraNumber(int cameraNumber);
    std::string GetPassword() const;
    void SetPassword(const std::string& password);
    int GetRate() const;
    void SetRate(int rate);

private:
    // Moves the arrows one step, as a click on one would, within their range.
    void StepCamera(int delta);

    wxTextCtrl* m_server;
    wxTextCtrl* m_cameraNumber;
    wxTextCtrl* m_password;
    wxSlider* m_rate;
    wxSpinButton* m_spin;
};
