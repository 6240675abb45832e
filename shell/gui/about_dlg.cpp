/*
 * Builds and runs the About dialog, which doubles as the start-up splash window. The constructor
 * places every control at fixed dialog-unit positions, and the two link buttons are drawn by
 * OnDrawItem with addresses read through GetLinkUrl. OnInitDialog fills in the version, the
 * background and the bold font. It then uses the display depth to choose between loading the
 * picture and showing the colour warning. OnPaint stretches that picture across the client area,
 * and OnDestroy, which the destructor calls, releases it.
 */
#include "shell/gui/about_dlg.h"

#include "engine/app_services.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "shell/gui/link_button.h"
#include "shell/gui/program_resources.h"
#include "shell/gui/tray_icon_window.h"
#include "shell/open_address.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/gdicmn.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace {

// Client size in dialog units; ConvertDialogToPixels scales it with the dialog font, as it does
// every position and size below.
constexpr int kDialogWidth = 243;
constexpr int kDialogHeight = 134;
// At or below this many bits per pixel the screen shows 256 colours or fewer.
constexpr int kFewColourBits = 8;
// Pixel margin on the top, left and right of the stretched picture; OnPaint subtracts it twice
// from the client width.
constexpr int kPictureMargin = 10;
constexpr unsigned char kBackgroundRgb[] = {255, 255, 238};

wxColour Background() {
    return {kBackgroundRgb[0], kBackgroundRgb[1], kBackgroundRgb[2]};
}

// Function-local static shared by every About dialog; while it is empty, DisplayDepth asks the
// real display.
std::function<int()>& DisplayDepthSource() {
    static std::function<int()> source;
    return source;
}

int DisplayDepth() {
    return DisplayDepthSource() ? DisplayDepthSource()() : wxDisplayDepth();
}

// Texts from the string table and the registry are taken as UTF-8.
wxString Text(const std::string& text) {
    return wxString::FromUTF8(text);
}

} // namespace

// The source stays installed for all later dialogs until it is replaced; an empty function brings
// back wxDisplayDepth.
void CAboutDlg::SetDisplayDepthSource(std::function<int()> source) {
    DisplayDepthSource() = std::move(source);
}

// The picture is not a control: OnPaint draws it behind the controls. The version label starts as
// the application title until OnInitDialog finds a file version.
CAboutDlg::CAboutDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, Text(qm::LoadString(IDS_ABOUT_CAPTION)), wxDefaultPosition,
               wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) {
    SetClientSize(ConvertDialogToPixels(wxSize(kDialogWidth, kDialogHeight)));
    auto at = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
    auto size = [this](int width, int height) {
        return ConvertDialogToPixels(wxSize(width, height));
    };
    m_colourWarning = new wxStaticText(this, IDC_COLOUR_WARNING, wxEmptyString, at(41, 7),
                                       size(195, 42), wxST_NO_AUTORESIZE);
    new wxStaticBitmap(this, wxID_ANY, MakeTrayIconPicture(kProgramIconId), at(7, 62));
    m_version = new wxStaticText(this, IDC_VERSION, Text(CAppServices::GetAppTitle()), at(38, 64),
                                 size(127, 8), wxST_NO_AUTORESIZE);
    // Each link button draws itself through OnDrawItem with its own id, and its label holds the
    // address that GetLinkUrl finds for that id.
    auto linkButton = [&](int id, wxPoint position, wxSize extent) {
        auto* button =
            new CLinkButton(this, id, extent, [this, id](wxDC& dc, const wxRect& rect, bool focus) {
                OnDrawItem(id, dc, rect, focus);
            });
        button->SetPosition(position);
        // A link is offered only where a real address is known.
        button->SetLabel(Text(GetLinkUrl(id)));
        button->Show(!button->GetLabel().empty());
    };
    linkButton(IDC_WWW, at(38, 75), size(198, 11));
    new wxStaticText(this, IDC_THANKS, Text(qm::LoadString(IDS_ABOUT_THANKS)), at(38, 90),
                     size(198, 19), wxST_NO_AUTORESIZE);
    linkButton(IDC_MAILTO, at(38, 115), size(128, 11));
    auto* ok = new wxButton(this, wxID_OK, wxEmptyString, at(186, 113), size(50, 14));
    ok->SetDefault();

    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
    Bind(wxEVT_PAINT, &CAboutDlg::OnPaint, this);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnWww(); }, IDC_WWW);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnMailTo(); }, IDC_MAILTO);
    Bind(wxEVT_BUTTON, &CAboutDlg::OnOkButton, this, wxID_OK);
}

// Releases the picture through OnDestroy.
CAboutDlg::~CAboutDlg() {
    OnDestroy();
}

bool CAboutDlg::OnInitDialog() {
    // The version comes from the running executable's own file; an empty result leaves the
    // application title in place.
    const std::string version = CAppServices::GetFileVersionText("/proc/self/exe");
    if (!version.empty()) {
        m_version->SetLabel(Text(qm::FormatString(IDS_ABOUT_VERSION, version.c_str())));
    }
    boldFont = GetFont();
    boldFont.SetWeight(wxFONTWEIGHT_BOLD);
    // The splash hides its button: focusing a hidden window leaves GTK's focus in a state wx
    // then complains about on the console.
    if (wxWindow* ok = FindWindow(wxID_OK); ok->IsShown()) {
        ok->SetFocus();
    }
    backgroundBrush = wxBrush(Background());
    // The dialog's and every control's background, with the texts drawn on it.
    SetBackgroundColour(Background());
    for (wxWindow* child : GetChildren()) {
        // Only the OK button keeps its default colours.
        if (child->GetId() != wxID_OK) {
            child->SetBackgroundColour(Background());
        }
    }
    // With 8 bits the warning names 1 << 8 = 256 colours, and with 4 bits it names 16. At 24 bits
    // the picture loads and the warning hides.
    const int bits = DisplayDepth();
    if (bits <= kFewColourBits) {
        m_colourWarning->SetLabel(Text(qm::FormatString(IDS_ABOUT_FEW_COLOURS, 1 << bits)));
        m_colourWarning->Show();
    } else {
        picture = std::make_unique<CImage>(IDB_ABOUT, nullptr);
        m_colourWarning->Hide();
    }
    m_colourWarning->SetFont(boldFont);
    Refresh();
    return true;
}

// The mail button's id reads "MailAddress" and any other id reads "WWWAddress". The key with the
// "Localization" value appended is tried first, for example "WWWAddress_de", then the plain name.
std::string CAboutDlg::GetLinkUrl(int buttonId) const {
    const bool mail = buttonId == IDC_MAILTO;
    const std::string name = mail ? "MailAddress" : "WWWAddress";
    const CRegistry key(qm::GetProfileKey(), HKEY_CURRENT_USER);
    std::string address = key.ReadString(name + "_" + key.ReadString("Localization"));
    if (address.empty()) {
        address = key.ReadString(name);
    }
    return address;
}

void CAboutDlg::OnDrawItem(int buttonId, wxDC& dc, const wxRect& rect, bool focused) {
    // A draw that comes before OnInitDialog set the brush still gets the same background.
    dc.SetBackground(backgroundBrush.IsOk() ? backgroundBrush : wxBrush(Background()));
    dc.Clear();
    wxFont font = GetFont();
    font.SetUnderlined(true);
    dc.SetFont(font);
    dc.SetTextForeground(wxColour(0, 0, 255));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawText(Text(GetLinkUrl(buttonId)), rect.GetTopLeft());
    // The focus rectangle is inset by a sixteenth of the height. For a 200 x 16 rect it moves by 1
    // pixel, and it shrinks to 187 x 14 because the width loses 1 + 200 / 16 = 13.
    if (focused) {
        wxRect inner = rect;
        inner.x += rect.height / 16;
        inner.y += rect.height / 16;
        inner.width -= rect.height / 16 + rect.width / 16;
        inner.height -= 2 * (rect.height / 16);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
        dc.DrawRectangle(inner);
    }
}

// Clicking when no address is set does nothing.
void CAboutDlg::OnWww() {
    const std::string address = GetLinkUrl(IDC_WWW);
    if (!address.empty()) {
        OpenWebAddress(address);
    }
}

void CAboutDlg::OnMailTo() {
    const std::string address = GetLinkUrl(IDC_MAILTO);
    if (!address.empty()) {
        OpenMailAddress(address);
    }
}

void CAboutDlg::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    // Nothing is painted without a picture (few colours, or before OnInitDialog) or while the
    // picture has no width, which would divide by zero below.
    if (!picture || picture->GetWidth() <= 0) {
        return;
    }
    const int width = GetClientSize().GetWidth() - 2 * kPictureMargin;
    if (width <= 0) {
        return;
    }
    // Keeps the aspect ratio in integer arithmetic. A 400-pixel client gives a width of 380, and a
    // 190 x 100 picture then gets a height of 380 * 100 / 190 = 200.
    const int height = width * picture->GetHeight() / picture->GetWidth();
    picture->Stretch(&dc, kPictureMargin, kPictureMargin, width, height, 0, 0, picture->GetWidth(),
                     picture->GetHeight());
}

void CAboutDlg::OnDestroy() {
    picture.reset();
}

// A modal About ends with wxID_OK; the modeless splash only hides.
void CAboutDlg::OnOkButton(wxCommandEvent&) {
    if (IsModal()) {
        EndModal(wxID_OK);
    } else {
        Hide();
    }
}
