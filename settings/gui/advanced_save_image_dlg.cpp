/*
 * A dialog that edits a camera's title, logo and JPEG quality settings. Every control change is
 * written into m_records at once through Edit. The sheet then saves a test picture in the page's
 * format, and CPreviewPicture loads it and draws it at full or half size. A hidden child window of
 * the preview paints the document's logo, and CLogoDrag uses it so the user can drag the logo over
 * the picture, with the new corner stored back. The constructor loads the XRC dialog and creates
 * the preview before OnInitDialog fills and binds the controls.
 */
#include "settings/gui/advanced_save_image_dlg.h"

#include "engine/event_settings.h"
#include "engine/gui/capture_wnd.h"
#include "engine/manual_page.h"
#include "engine/quillmere_doc.h"
#include "imaging/image.h"
#include "platform/gui/string_text.h"
#include "platform/gui/xrc_resources.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "settings/gui/alignment_picture.h"
#include "settings/gui/prop_sheet.h"

#include <cstring>
#include <functional>
#include <memory>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/dcclient.h>
#include <wx/dcscreen.h>
#include <wx/filedlg.h>
#include <wx/fontdlg.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

// The preview: the test picture as it was saved, drawn at the dialog's scale by the dialog.
class CPreviewPicture : public wxWindow {
public:
    // Painting is left to the dialog's callback, which gets the client size. The window is 320x240
    // until a picture sizes it.
    CPreviewPicture(wxWindow* parent, std::function<void(wxDC&, wxSize)> draw)
        : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(320, 240)) {
        Bind(wxEVT_PAINT, [this, draw](wxPaintEvent&) {
            wxPaintDC dc(this);
            draw(dc, GetClientSize());
        });
    }
    // The current picture is replaced only when the new file loads; after a failed load the old
    // one stays until Forget.
    BOOL LoadFile(const std::string& path) {
        auto image = std::make_unique<CImage>();
        if (!image->Load(path)) {
            return FALSE;
        }
        m_image = std::move(image);
        return TRUE;
    }
    void Forget() { m_image.reset(); }
    // Null without a picture.
    const CImage* GetImage() const { return m_image.get(); }
    // Both sizes are 0 without a picture, so a preview sized from them collapses.
    int GetImageWidth() const { return m_image ? m_image->GetWidth() : 0; }
    int GetImageHeight() const { return m_image ? m_image->GetHeight() : 0; }

private:
    std::unique_ptr<CImage> m_image;
};

namespace {

// Title positions are stored as 1 to 4, in the order of kPositionTexts; the combo box index is the
// position minus 1.
constexpr int kLastPosition = 4;
// This ratio converts between LOGFONT heights and screen pixels.
constexpr int kPointsPerInch = 72;
// The number of pixels left unpainted around a colour swatch.
constexpr int kSwatchInset = 3;
constexpr UINT kPositionTexts[] = {IDS_TITLE_TOP_OUTSIDE, IDS_TITLE_TOP_INSIDE,
                                   IDS_TITLE_BOTTOM_INSIDE, IDS_TITLE_BOTTOM_OUTSIDE};
// The indices 0 to 2 are the stored alignment values; each also picks the tooltip at
// IDS_ALIGN_LEFT_TIP plus the index.
const char* const kAlignButtons[] = {"IDC_ALIGN_LEFT", "IDC_ALIGN_CENTER", "IDC_ALIGN_RIGHT"};

// COLORREF keeps red in the lowest byte, then green, then blue. For example, 0x00FF8000 gives red
// 0x00, green 0x80 and blue 0xFF.
wxColour ToColour(COLORREF color) {
    return wxColour(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

COLORREF FromColour(const wxColour& colour) {
    return RGB(colour.Red(), colour.Green(), colour.Blue());
}

// Multiplies in 64 bits, then divides with halves rounded away from zero. For example, MulDiv(3,
// 1, 2) is 2 and MulDiv(-3, 1, 2) is -2; MulDiv(10, 96, 72) is (960 + 36) / 72 = 13.
int MulDiv(int number, int numerator, int denominator) {
    return static_cast<int>((static_cast<long long>(number) * numerator +
                             (number >= 0 ? denominator / 2 : -denominator / 2)) /
                            denominator);
}

} // namespace

// Looks up an XRC control by name and casts it to the requested type without checking; a missing
// name gives null.
template <typename Control> Control* CAdvancedSaveImageDlg::Find(const char* name) const {
    return static_cast<Control*>(FindWindow(XRCID(name)));
}

// The XRC dialog must load first so that the controls exist. The preview then takes the place of
// the IDC_PREVIEW placeholder. m_quality and m_position are cached before OnInitDialog, which uses
// them.
CAdvancedSaveImageDlg::CAdvancedSaveImageDlg(wxWindow* parent, CPropSheet* sheet,
                                             CCameraRecords& records, int imageType)
    : m_records(records), m_sheet(sheet), m_imageType(imageType) {
    qm::gui::EnsureXrcResourcesLoaded();
    wxXmlResource::Get()->LoadDialog(this, parent, "IDD_ADVANCED_SAVE_IMAGE");
    m_preview = new CPreviewPicture(this, [this](wxDC& dc, wxSize area) { DrawPreview(dc, area); });
    wxXmlResource::Get()->AttachUnknownControl("IDC_PREVIEW", m_preview, this);
    m_logoSprite = new wxWindow(m_preview, wxID_ANY);
    m_logoSprite->Hide();
    m_logoDrag = CLogoDrag(m_logoSprite);
    // The sprite stretches the document's current logo over its own size. Without a logo it paints
    // nothing.
    m_logoSprite->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxPaintDC dc(m_logoSprite);
        if (const std::shared_ptr<const CImage> logo = m_sheet->GetDocument()->GetLogo()) {
            const wxSize size = m_logoSprite->GetClientSize();
            logo->Stretch(&dc, 0, 0, size.x, size.y, 0, 0, logo->GetWidth(), logo->GetHeight());
        }
    });
    m_quality = Find<wxSlider>("IDC_QUALITY");
    m_position = Find<wxChoice>("IDC_POSITION");
    OnInitDialog();
}

bool CAdvancedSaveImageDlg::OnInitDialog() {
    // A stored position outside 1 to 4 becomes 4 before the combo box is filled. For example, 0
    // becomes 4, which selects index 3, bottom outside.
    m_records.Edit([&](CCameraRecordSet& records) {
        if (records.m_eventSettings.m_titlePosition < 1 ||
            records.m_eventSettings.m_titlePosition > kLastPosition) {
            records.m_eventSettings.m_titlePosition = kLastPosition;
        }
    });
    // The controls are filled with ChangeValue and SetValue before any handler is bound, so
    // filling them starts no preview.
    Find<wxTextCtrl>("IDC_TITLE")->ChangeValue(wxString::FromUTF8(Events().m_titleText));
    Find<wxCheckBox>("IDC_INSERT_TITLE")->SetValue(Events().m_addTitle);
    for (UINT text : kPositionTexts) {
        m_position->Append(qm::gui::LoadText(text));
    }
    m_position->SetSelection(Events().m_titlePosition - 1);
    Find<wxCheckBox>("IDC_ADD_LOGO")->SetValue(Events().m_addLogo);
    Find<wxTextCtrl>("IDC_LOGO_FILE")->ChangeValue(wxString::FromUTF8(Events().m_logoFile));
    Find<wxCheckBox>("IDC_TRANSPARENT")->SetValue(Events().m_transparentLogo);
    m_quality->SetRange(0, 100);
    m_quality->SetValue(Events().m_jpegQuality);
    // -1 marks the first OnQualityChanged call. That call only sets the label and stores the
    // value, because OnControlChanged has already built the preview.
    m_lastQuality = -1;
    m_scale = 1;
    Find<wxWindow>("IDC_SCALE_1")->SetFocus();

    // Every title and logo control shares this handler, which rereads all of them.
    auto changed = [this](wxCommandEvent&) { OnControlChanged(); };
    Find<wxCheckBox>("IDC_INSERT_TITLE")->Bind(wxEVT_CHECKBOX, changed);
    Find<wxCheckBox>("IDC_ADD_LOGO")->Bind(wxEVT_CHECKBOX, changed);
    Find<wxCheckBox>("IDC_TRANSPARENT")->Bind(wxEVT_CHECKBOX, changed);
    Find<wxTextCtrl>("IDC_TITLE")->Bind(wxEVT_TEXT, changed);
    Find<wxTextCtrl>("IDC_LOGO_FILE")->Bind(wxEVT_TEXT, changed);
    m_position->Bind(wxEVT_CHOICE, changed);
    m_quality->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { OnQualityChanged(); });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnFont(); }, XRCID("IDC_FONT"));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnLogoBrowse(); }, XRCID("IDC_LOGO_BROWSE"));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnHelp(); }, wxID_HELP);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { SetScale(1); }, XRCID("IDC_SCALE_1"));
    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { SetScale(2); }, XRCID("IDC_SCALE_2"));
    wxWindow* background = Find<wxWindow>("IDC_BACKGROUND");
    background->Bind(wxEVT_PAINT, [this, background](wxPaintEvent&) {
        PaintSwatch(background, Events().m_backgroundColor, false);
    });
    background->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { OnBackgroundColor(); });
    wxWindow* transparent = Find<wxWindow>("IDC_TRANSPARENT_COLOR");
    transparent->Bind(wxEVT_PAINT, [this, transparent](wxPaintEvent&) {
        PaintSwatch(transparent, Events().m_transparentColor, false);
    });
    transparent->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { OnTransparentColor(); });
    // The three alignment buttons are plain windows: this dialog paints them, and a click picks
    // the alignment.
    for (int alignment = 0; alignment < 3; ++alignment) {
        wxWindow* button = Find<wxWindow>(kAlignButtons[alignment]);
        button->Bind(wxEVT_PAINT, [this, button, alignment](wxPaintEvent&) {
            PaintAlignment(button, alignment);
        });
        button->Bind(wxEVT_LEFT_UP, [this, alignment](wxMouseEvent&) { SetAlignment(alignment); });
        button->SetToolTip(qm::gui::LoadText(IDS_ALIGN_LEFT_TIP + alignment));
    }
    // A press starts a logo drag; motion and release go to CLogoDrag::Follow.
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_MOTION, wxEVT_LEFT_UP}) {
        m_preview->Bind(type, &CAdvancedSaveImageDlg::OnPreviewMouse, this);
    }
    // Writes the control values back, rebuilds the logo, builds the first preview, and then sets
    // the quality label.
    OnControlChanged();
    OnQualityChanged();
    return true;
}

wxWindow* CAdvancedSaveImageDlg::GetPreview() const {
    return m_preview;
}

// Returns a copy taken on each call, so a read after Edit sees the new values.
CEventSettings CAdvancedSaveImageDlg::Events() const {
    return m_records.Events();
}

// Writes the title and logo controls in one Edit, with the position as the combo box index plus 1.
// Quality, font, colours, alignment and logo position have their own handlers.
void CAdvancedSaveImageDlg::ReadControls() {
    m_records.Edit([&](CCameraRecordSet& records) {
        records.m_eventSettings.m_titleText =
            Find<wxTextCtrl>("IDC_TITLE")->GetValue().ToStdString(wxConvUTF8);
        records.m_eventSettings.m_addTitle = Find<wxCheckBox>("IDC_INSERT_TITLE")->GetValue();
        records.m_eventSettings.m_titlePosition = m_position->GetSelection() + 1;
        records.m_eventSettings.m_addLogo = Find<wxCheckBox>("IDC_ADD_LOGO")->GetValue();
        records.m_eventSettings.m_transparentLogo = Find<wxCheckBox>("IDC_TRANSPARENT")->GetValue();
        records.m_eventSettings.m_logoFile =
            Find<wxTextCtrl>("IDC_LOGO_FILE")->GetValue().ToStdString(wxConvUTF8);
    });
}

// Reads the controls first so the Events() checks below see what the user just set. The title
// controls are enabled only with the title on, and the background colour shows only for the
// outside positions 1 and 4. Quality applies only to image type 1. The logo is rebuilt before the
// preview so the test picture uses the new file and transparency. Layout follows the shown and
// hidden controls.
void CAdvancedSaveImageDlg::OnControlChanged() {
    ReadControls();
    const bool title = Events().m_addTitle;
    for (const char* name : {"IDC_TITLE", "IDC_FONT", "IDC_BACKGROUND", "IDC_POSITION"}) {
        Find<wxWindow>(name)->Enable(title);
    }
    const bool outside = Events().m_titlePosition == 1 || Events().m_titlePosition == 4;
    Find<wxWindow>("IDC_BACKGROUND_CAPTION")->Show(outside);
    Find<wxWindow>("IDC_BACKGROUND")->Show(outside);
    const bool jpeg = m_imageType == 1;
    m_quality->Enable(jpeg);
    if (auto* group = wxDynamicCast(Find<wxWindow>("IDC_QUALITY_GROUP"), wxStaticBox)) {
        group->Enable(jpeg);
    }
    Find<wxWindow>("IDC_TRANSPARENT_COLOR")->Show(Events().m_transparentLogo != FALSE);
    RebuildDocumentLogo(*m_sheet->GetDocument());
    Layout();
    UpdatePreview();
}

// A picture that could not be made leaves no older one in its place: the preview says why.
void CAdvancedSaveImageDlg::UpdatePreview() {
    CQuillmereDoc* doc = m_sheet->GetDocument();
    doc->SetTitleHeight(0);
    // The format chosen on the page, applied or not, as the quality slider follows it.
    if (!m_sheet->MakeTestImage(m_imageType) || !m_preview->LoadFile(m_sheet->GetTestImagePath())) {
        m_preview->Forget();
        m_preview->Refresh(false);
        return;
    }
    // The preview takes the picture's size divided by the scale; for example, 640x480 at scale 2
    // gives 320x240. Fit then resizes the dialog around it.
    const wxSize size(m_preview->GetImageWidth() / m_scale, m_preview->GetImageHeight() / m_scale);
    m_preview->SetMinSize(size);
    m_preview->SetSize(size);
    Fit();
    m_preview->Refresh(false);
}

// A valid picture is stretched over the whole area. Without one, the capture window's status text
// is drawn if the settings name a capture window; otherwise the area stays blank.
void CAdvancedSaveImageDlg::DrawPreview(wxDC& dc, wxSize area) const {
    const CImage* picture = m_preview->GetImage();
    if (picture && picture->IsValid()) {
        picture->Stretch(&dc, 0, 0, area.x, area.y, 0, 0, picture->GetWidth(),
                         picture->GetHeight());
    } else if (const CCaptureWnd* capture = m_sheet->GetSettings().m_pCaptureWnd) {
        capture->DrawStatusText(dc, area);
    }
}

// A repeat of the same slider position does nothing. Any other position sets the group label from
// IDS_JPG_QUALITY, stores the value, and rebuilds the preview after the first call.
void CAdvancedSaveImageDlg::OnQualityChanged() {
    const int position = m_quality->GetValue();
    if (position == m_lastQuality) {
        return;
    }
    if (auto* group = wxDynamicCast(Find<wxWindow>("IDC_QUALITY_GROUP"), wxStaticBox)) {
        group->SetLabel(qm::FormatString(IDS_JPG_QUALITY, position));
    }
    m_records.Edit(
        [&](CCameraRecordSet& records) { records.m_eventSettings.m_jpegQuality = position; });
    const bool first = m_lastQuality == -1;
    m_lastQuality = position;
    if (!first) {
        UpdatePreview();
    }
}

// Rebuilds the logo from the settings as they stand. Both modal and modeless use are handled.
void CAdvancedSaveImageDlg::OnCancel() {
    RebuildDocumentLogo(*m_sheet->GetDocument());
    if (IsModal()) {
        EndModal(wxID_CANCEL);
    } else {
        SetReturnCode(wxID_CANCEL);
        Hide();
    }
}

void CAdvancedSaveImageDlg::OnHelp() {
    OpenManualPage(ManualPage::kAdvancedSaveImage);
}

// The stored height is read as points. For example, -10 at 96 pixels per inch gives 13 pixels; a
// result of 0 pixels opens the dialog at 12. The chosen pixel size goes back through the ratio 72
// to ppi.
void CAdvancedSaveImageDlg::OnFont() {
    LOGFONT font = Events().m_titleFont;
    const int ppi = wxScreenDC().GetPPI().y;
    const int pixels = std::abs(MulDiv(-font.lfHeight, ppi, kPointsPerInch));
    wxFontInfo info(wxSize(0, pixels > 0 ? pixels : 12));
    info.FaceName(wxString::FromUTF8(font.lfFaceName))
        .Bold(font.lfWeight >= 700)
        .Italic(font.lfItalic != 0)
        .Underlined(font.lfUnderline != 0)
        .Strikethrough(font.lfStrikeOut != 0);
    wxFontData data;
    data.SetInitialFont(wxFont(info));
    data.SetColour(ToColour(Events().m_textColor));
    data.EnableEffects(true);
    wxFontDialog dialog(this, data);
    if (dialog.ShowModal() != wxID_OK) {
        return;
    }
    const wxFont chosen = dialog.GetFontData().GetChosenFont();
    const int chosenPixels = chosen.GetPixelSize().y;
    font.lfHeight = -MulDiv(-chosenPixels, kPointsPerInch, ppi);
    // The weight is stored as 700 or 400 only.
    font.lfWeight = chosen.GetWeight() >= wxFONTWEIGHT_BOLD ? 700 : 400;
    font.lfItalic = chosen.GetStyle() == wxFONTSTYLE_ITALIC;
    font.lfUnderline = chosen.GetUnderlined();
    font.lfStrikeOut = chosen.GetStrikethrough();
    // Long face names are cut to fit, and the final byte is always set to a terminator.
    std::strncpy(font.lfFaceName, chosen.GetFaceName().utf8_str(), sizeof(font.lfFaceName) - 1);
    font.lfFaceName[sizeof(font.lfFaceName) - 1] = '\0';
    m_records.Edit([&](CCameraRecordSet& records) {
        records.m_eventSettings.m_titleFont = font;
        // The colour chosen in the font dialog is stored as the title text colour, together with
        // the font.
        records.m_eventSettings.m_textColor = FromColour(dialog.GetFontData().GetColour());
    });
    UpdatePreview();
}

// A cancelled colour dialog returns an invalid colour, and nothing changes. Otherwise the preview
// is rebuilt and the swatch repainted.
void CAdvancedSaveImageDlg::OnBackgroundColor() {
    const wxColour chosen = wxGetColourFromUser(this, ToColour(Events().m_backgroundColor));
    if (!chosen.IsOk()) {
        return;
    }
    m_records.Edit([&](CCameraRecordSet& records) {
        records.m_eventSettings.m_backgroundColor = FromColour(chosen);
    });
    UpdatePreview();
    Find<wxWindow>("IDC_BACKGROUND")->Refresh();
}

// The change goes through OnControlChanged, so the logo is rebuilt with the new transparent colour
// before the preview.
void CAdvancedSaveImageDlg::OnTransparentColor() {
    const wxColour chosen = wxGetColourFromUser(this, ToColour(Events().m_transparentColor));
    if (!chosen.IsOk()) {
        return;
    }
    m_records.Edit([&](CCameraRecordSet& records) {
        records.m_eventSettings.m_transparentColor = FromColour(chosen);
    });
    Find<wxWindow>("IDC_TRANSPARENT_COLOR")->Refresh();
    OnControlChanged();
}

// ReadControls runs first so the file dialog starts at the name currently typed. ChangeValue sends
// no text event, so OnControlChanged is called by hand.
void CAdvancedSaveImageDlg::OnLogoBrowse() {
    ReadControls();
    wxFileDialog dialog(this, wxString(), wxString(), wxString::FromUTF8(Events().m_logoFile),
                        qm::gui::LoadText(IDS_LOGO_FILTER), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) {
        return;
    }
    Find<wxTextCtrl>("IDC_LOGO_FILE")->ChangeValue(dialog.GetPath());
    OnControlChanged();
}

// All three buttons are repainted because the selected look moves from one to another.
void CAdvancedSaveImageDlg::SetAlignment(int alignment) {
    m_records.Edit(
        [&](CCameraRecordSet& records) { records.m_eventSettings.m_textAlignment = alignment; });
    for (const char* name : kAlignButtons) {
        Find<wxWindow>(name)->Refresh();
    }
    UpdatePreview();
}

// The scale is 1 or 2, from the radio buttons, and divides the picture's size in UpdatePreview.
void CAdvancedSaveImageDlg::SetScale(int scale) {
    m_scale = scale;
    UpdatePreview();
}

// This works only with the logo switched on. A press with no loaded logo starts no drag. The logo
// size is scaled like the preview; for example, 100x50 at scale 2 gives 50x25. Whenever Follow
// yields a corner, it is stored as the logo position and everything is rebuilt.
void CAdvancedSaveImageDlg::OnPreviewMouse(wxMouseEvent& event) {
    if (!Events().m_addLogo) {
        return;
    }
    if (event.GetEventType() == wxEVT_LEFT_DOWN) {
        if (const std::shared_ptr<const CImage> logo = m_sheet->GetDocument()->GetLogo()) {
            m_logoDrag.Start(event.GetPosition(),
                             wxSize(logo->GetWidth() / m_scale, logo->GetHeight() / m_scale));
        }
        return;
    }
    POINT corner;
    if (m_logoDrag.Follow(event, m_scale, corner)) {
        m_records.Edit(
            [&](CCameraRecordSet& records) { records.m_eventSettings.m_logoPosition = corner; });
        OnControlChanged();
    }
}

// Fills the swatch's client area, inset by kSwatchInset, with no outline.
void CAdvancedSaveImageDlg::PaintSwatch(wxWindow* swatch, COLORREF color, bool) {
    wxPaintDC dc(swatch);
    wxRect area(wxPoint(0, 0), swatch->GetClientSize());
    area.Deflate(kSwatchInset);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(ToColour(color)));
    dc.DrawRectangle(area);
}

// The button shows its selected picture when its index equals the stored alignment, sized to the
// button.
void CAdvancedSaveImageDlg::PaintAlignment(wxWindow* button, int alignment) {
    wxPaintDC dc(button);
    dc.DrawBitmap(MakeAlignmentPicture(alignment, Events().m_textAlignment == alignment,
                                       button->GetClientSize()),
                  0, 0);
}
