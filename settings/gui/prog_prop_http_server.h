#pragma once

#include "settings/gui/property_sheet.h"

#include <functional>
#include <string>

class wxCheckBox;
class wxStaticText;
class wxTextCtrl;

// "HTTP Server Settings" (template 167): the built-in web server on or off, its name, port, web
// root, folder listings and login password. Apply writes the values and makes the server again
// from them. The password is kept only as its hash (a stored one shows as a fixed placeholder and
// stays unless the user types a new one); while the server is enabled only a port from 1 to 65535
// and a web root the program can read from are taken.
class CProgPropHttpServer : public CPropertyPage {
public:
    static constexpr int kTemplateId = 167;
    static constexpr int IDC_SERVER_NAME = 1007;
    static constexpr int IDC_ALLOW_LISTING = 1008;
    static constexpr int IDC_PASSWORD = 1009;
    static constexpr int IDC_RESET = 1011;
    static constexpr int IDC_ENABLE = 1062;
    static constexpr int IDC_BROWSE = 1101;
    static constexpr int IDC_PORT = 1113;
    static constexpr int IDC_ROOT = 1114;
    static constexpr int IDC_HOMEPAGE = 1163;
    static constexpr int IDC_TEST = 1164;
    // The line that says why a field is refused.
    static constexpr const char* kFieldErrorName = "fieldError";

    // restartHttpServer deletes the running server and, when enabled, makes and starts a new one
    // from the stored settings.
    explicit CProgPropHttpServer(std::function<void(bool enabled)> restartHttpServer);

    bool OnInitDialog() override;
    void OnReset();
    void UpdateControls();
    void OnTest();
    void OnBrowse();
    bool OnApply() override;
    bool OnKillActive() override;

protected:
    void CreateControls() override;

private:
    void ShowHomepage();
    bool CheckFields();
    void ShowFieldError(const std::string& problem);

    std::function<void(bool enabled)> m_restartHttpServer;
    wxCheckBox* m_enable = nullptr;
    wxCheckBox* m_allowListing = nullptr;
    wxStaticText* m_fieldError = nullptr;
    bool m_hasStoredPassword = false;
    bool m_passwordEdited = false;
};
