#pragma once

#include "imaging/image.h"

#include <functional>
#include <memory>
#include <string>
#include <wx/brush.h>
#include <wx/dialog.h>
#include <wx/font.h>

class CLinkButton;
class wxStaticText;

// "About Quillmere" (dialog 100): the About picture, the version, a line of thanks and two links
// (the web address and a mail address, each set per language in the settings; a link without an
// address is left out). Shown
// modeless without its OK button, it is also the start-up's splash window. On a screen of 256
// colours or fewer a warning takes the picture's place.
class CAboutDlg : public wxDialog {
public:
    static constexpr int kDialogId = 100;
    static constexpr int IDC_COLOUR_WARNING = 1057;
    static constexpr int IDC_VERSION = 1048;
    static constexpr int IDC_WWW = 1107;
    static constexpr int IDC_THANKS = 1091;
    static constexpr int IDC_MAILTO = 1106;

    explicit CAboutDlg(wxWindow* parent);
    ~CAboutDlg() override;

    bool OnInitDialog();
    // The address of a link button: "<name>_<language>", else "<name>", else none.
    std::string GetLinkUrl(int buttonId) const;
    void OnDrawItem(int buttonId, wxDC& dc, const wxRect& rect, bool focused);
    void OnWww();
    void OnMailTo();
    void OnPaint(wxPaintEvent& event);
    void OnDestroy();

    // The screen's bits per pixel; tests put another source in place (null: the display's).
    static void SetDisplayDepthSource(std::function<int()> source);

    std::unique_ptr<CImage> picture;
    wxBrush backgroundBrush;
    wxFont boldFont;

private:
    void OnOkButton(wxCommandEvent& event);

    wxStaticText* m_colourWarning = nullptr;
    wxStaticText* m_version = nullptr;
};
