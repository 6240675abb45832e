#pragma once

#include "platform/gui/message_event.h"

#include <wx/docmdi.h>

class CCaptureWnd;
class CQuillmereDocument;
class wxMenu;

// The window of one camera, a tab of the main frame. It hosts the camera's capture window and
// answers the commands the capture window and the document send to it; supervision starts at
// once, without a start delay.
class CChildFrame : public wxDocMDIChildFrame {
public:
    CChildFrame(CQuillmereDocument& document, wxView* view);
    ~CChildFrame() override;

    CCaptureWnd* GetCaptureWnd() const { return m_captureWnd; }
    // Stops the camera and takes the capture window down, before the camera goes.
    void ReleaseCamera();

    // Commands posted by the document (the settings of a new camera).
    LRESULT OnCommandMessage(WPARAM wParam, LPARAM lParam);

protected:
    bool TryBefore(wxEvent& event) override;

private:
    void OnStartSupervision(wxCommandEvent& event);
    void OnStopSupervision(wxCommandEvent& event);
    void OnCameraSettings(wxCommandEvent& event);

    qm::gui::WindowMessageTarget m_messages{*this};
    CQuillmereDocument& m_document;
    CCaptureWnd* m_captureWnd = nullptr;
    wxMenu* m_fileMenu = nullptr;

    wxDECLARE_EVENT_TABLE();
};
