#pragma once

#include <string>
#include <wx/panel.h>

class wxSlider;
class wxSpinButton;
class wxTextCtrl;

// The row under the toolbar that says which camera to watch: server, camera number (changed
// only by its arrows), password and fetch rate.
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
    wxTextCtrl* m_server;
    wxTextCtrl* m_cameraNumber;
    wxTextCtrl* m_password;
    wxSlider* m_rate;
    wxSpinButton* m_spin;
};
