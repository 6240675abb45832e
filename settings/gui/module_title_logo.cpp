/*
 * Builds the title and logo page: controls bound to the camera's event settings, dialogs for font
 * and colours, alignment buttons, and a preview on which the logo can be dragged. OnSettingChanged
 * reads the controls into the records, rebuilds the document's logo, re-enables controls and
 * redraws the preview. OnUpdate works the other way and fills the controls from the records.
 * m_updating is raised while controls are filled so that their own events are ignored. Dialog,
 * button and drag handlers write their field into the records themselves, then call
 * OnSettingChanged.
 */
#include "settings/gui/module_title_logo.h"

#include "engine/camera_settings_fields.h"
#include "engine/image_entry.h"
#include "engine/quillmere_doc.h"
#include "imaging/image.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "settings/document_logo.h"
#include "settings/gui/alignment_picture.h"
#include "shell/gui/picture_ctrl.h"

#include <cstring>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/filedlg.h>
#include <wx/fontdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace {

// Title positions are stored as 1 to kTitlePositions, one more than the choice's index.
constexpr int kTitlePositions = 4;
constexpr int kLogoSprite = 1001;
// Used to convert the stored font height in pixels to the dialog's point size and back.
constexpr int kPointsPerInch = 72;

wxColour ToColour(COLORREF color) {
    return wxColour(GetRValue(color), GetGValue(color), GetBValue(color));
}

COLORREF FromColour(const wxColour& colour) {
    return RGB(colour.Red(), colour.Green(), colour.Blue());
}

int ScreenPixelsPerInch() {
    return wxScreenDC().GetPPI().y;
}

const wxSize kButtonPicture(28, 16);

// The desktop's buttons draw no background colour of their own: a colour button shows its colour
// as a picture.
void ShowColour(wxWindow* button, const wxColour& colour) {
    // A 24-bit bitmap filled with the colour and framed in black, so a colour close to the
    // button's own still shows an edge.
    wxBitmap swatch(kButtonPicture, 24);
    {
        wxMemoryDC dc(swatch);
        dc.SetBackground(wxBrush(colour));
        dc.Clear();
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(wxPoint(0, 0), kButtonPicture);
    }
    static_cast<wxButton*>(button)->SetBitmap(swatch);
}

} // namespace

std::string CModuleTitleLogo::GetModulName() {
    return Text(5100);
}

void CModuleTitleLogo::CreateControls(wxBoxSizer& page) {
    wxBoxSizer* row = AddRow(page);
    // Bound controls go to and from the event settings as a group: Write in OnUpdate and Read in
    // OnSettingChanged.
    m_fields.Bind(AddCheck(*row, 1008), qm::kEventAddTitle);
    m_fields.Bind(AddWideEdit(*row, 0, 1007), qm::kEventTitleText);
    AddButton(*row, 1011)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseFont(); });
    row = AddRow(page);
    AddChoice(*row, 5000, 1097);
    AddLabel(*row, 1098);
    AddButton(*row, 1012)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseColor(true); });
    row = AddRow(page);
    // Alignments 0 to 2 use buttons 1013 to 1015; ShowAlignment uses the same offset.
    for (int alignment = 0; alignment < 3; ++alignment) {
        AddButton(*row, 1013 + alignment)->Bind(wxEVT_BUTTON, [this, alignment](wxCommandEvent&) {
            SetAlignment(alignment);
        });
    }
    m_fields.Bind(AddCheck(*AddRow(page), 1062), qm::kEventAddLogo);
    row = AddRow(page);
    m_fields.Bind(AddWideEdit(*row, 0, 1100), qm::kEventLogoFile);
    AddButton(*row, 1101)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BrowseLogo(); });
    row = AddRow(page);
    m_fields.Bind(AddCheck(*row, 1102), qm::kEventTransparentLogo);
    AddButton(*row, 1103)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseColor(false); });
    AddScaleRadios(page);
}

void CModuleTitleLogo::CreateBelowButtons(wxBoxSizer& page) {
    CModulePreviewPage::CreateBelowButtons(page);
    CPictureCtrl* preview = GetPreview();
    // The sprite is a child of the preview and stays hidden until a drag starts; m_logoDrag moves
    // it.
    m_logoSprite = new CPictureCtrl(preview, kLogoSprite);
    m_logoSprite->Hide();
    m_logoDrag = CLogoDrag(m_logoSprite);
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_MOTION, wxEVT_LEFT_UP}) {
        preview->Bind(type, &CModuleTitleLogo::OnPreviewMouse, this);
    }
}

BOOL CModuleTitleLogo::InitModule() {
    // Raised before the base set-up so that events from filling the controls are ignored; only the
    // end of OnUpdate lowers it.
    m_updating = true;
    Ctl<wxRadioButton>(kFullScale)->SetValue(true);
    return CModule::InitModule();
}

void CModuleTitleLogo::OnUpdate() {
    CQuillmereDoc* doc = GetDocument();
    // Before CreateControls has run there are no controls to fill.
    if (!doc || !FindWindow(1008)) {
        return;
    }
    m_updating = true;
    // Run inside Edit rather than Read because a title position out of range is corrected in the
    // records, not only in the choice.
    doc->Records().Edit([&](CCameraRecordSet& records) {
        CEventSettings& events = records.m_eventSettings;
        m_fields.Write(events);
        auto* positions = Ctl<wxChoice>(1097);
        positions->Clear();
        for (int i = 0; i < kTitlePositions; ++i) {
            positions->Append(wxString::FromUTF8(qm::LoadString(IDS_TITLE_TOP_OUTSIDE + i)));
        }
        // For example, a stored 0 or 7 becomes 4, and the choice selects index 3.
        if (events.m_titlePosition < 1 || events.m_titlePosition > kTitlePositions) {
            events.m_titlePosition = kTitlePositions;
        }
        positions->SetSelection(events.m_titlePosition - 1);
        ShowColour(FindWindow(1012), ToColour(events.m_backgroundColor));
        ShowColour(FindWindow(1103), ToColour(events.m_transparentColor));
        ShowAlignment(events.m_textAlignment);
    });
    EnableControls();
    UpdatePreview();
    m_updating = false;
    CModule::OnUpdate();
}

void CModuleTitleLogo::EnableControls() {
    const bool title = Ctl<wxCheckBox>(1008)->GetValue();
    for (int id : {1007, 1011, 1012, 1097}) {
        FindWindow(id)->Enable(title);
    }
    // The selection is 0-based. Only positions 1 and 4 show the background colour label and
    // button.
    const int position = Ctl<wxChoice>(1097)->GetSelection() + 1;
    const bool outside = position == 1 || position == 4;
    FindWindow(1098)->Show(outside);
    FindWindow(1012)->Show(outside);
    const bool logo = Ctl<wxCheckBox>(1062)->GetValue();
    for (int id : {1100, 1101, 1102, 1103}) {
        FindWindow(id)->Enable(logo);
    }
    // The transparent colour button is shown only while the transparent-logo box is checked, and
    // enabled only while the logo box is checked.
    FindWindow(1103)->Show(Ctl<wxCheckBox>(1102)->GetValue());
    Relayout();
}

void CModuleTitleLogo::OnSettingChanged() {
    CQuillmereDoc* doc = GetDocument();
    // Ignored while OnUpdate fills the controls, which would otherwise write half-filled values
    // back.
    if (m_updating || !doc) {
        return;
    }
    doc->Records().Edit([&](CCameraRecordSet& records) {
        CEventSettings& events = records.m_eventSettings;
        m_fields.Read(events);
        // The choice is read here, outside m_fields: index 2 is stored as position 3.
        events.m_titlePosition = Ctl<wxChoice>(1097)->GetSelection() + 1;
    });
    // Rebuilt before the preview redraws, because the stamped logo depends on the fields just
    // read.
    RebuildDocumentLogo(*doc);
    EnableControls();
    UpdatePreview();
    CModule::OnSettingChanged();
}

void CModuleTitleLogo::OnPreviewMouse(wxMouseEvent& event) {
    CQuillmereDoc* doc = GetDocument();
    if (!doc || !Ctl<wxCheckBox>(1062)->GetValue()) {
        return;
    }
    if (event.GetEventType() == wxEVT_LEFT_DOWN) {
        const std::shared_ptr<const CImage> logo = doc->GetLogo();
        if (!logo) {
            return;
        }
        // The sprite shows the logo as it is stamped, its transparent colour included.
        CImageEntry shown;
        // A copy, because SetImage takes ownership of its image while the document's logo is
        // shared and const.
        shown.SetImage(std::make_unique<CImage>(*logo));
        m_logoSprite->ShowRecord(&shown);
        // The drag size is the logo scaled down to the preview: a 200 by 100 logo at scale 2 is
        // 100 by 50.
        m_logoDrag.Start(event.GetPosition(),
                         wxSize(logo->GetWidth() / GetScale(), logo->GetHeight() / GetScale()));
        return;
    }
    POINT corner;
    // Motion and release go to the drag. When it yields a corner, that becomes the logo position
    // and is handled like any other change.
    if (m_logoDrag.Follow(event, GetScale(), corner)) {
        doc->Records().Edit(
            [&](CCameraRecordSet& records) { records.m_eventSettings.m_logoPosition = corner; });
        OnSettingChanged();
    }
}

void CModuleTitleLogo::ChooseFont() {
    CQuillmereDoc* doc = GetDocument();
    if (!doc) {
        return;
    }
    LOGFONT font;
    COLORREF color;
    doc->Records().Read([&](const CCameraRecordSet& records) {
        font = records.m_eventSettings.m_titleFont;
        color = records.m_eventSettings.m_textColor;
    });
    // The same resolution is used both ways. At 96 ppi, lfHeight -16 gives 16*72/96 = 12 points,
    // and 12 points gives back -16.
    const int ppi = ScreenPixelsPerInch();
    wxFontData data;
    // Only the magnitude of the stored height is used, and any result below one point becomes 1.
    wxFont initial(wxFontInfo(std::max(1L, std::labs(font.lfHeight) * kPointsPerInch / ppi))
                       .FaceName(font.lfFaceName)
                       .Bold(font.lfWeight >= 700)
                       .Italic(font.lfItalic != 0));
    data.SetInitialFont(initial);
    data.SetColour(ToColour(color));
    data.EnableEffects(true);
    wxFontDialog dialog(this, data);
    if (dialog.ShowModal() != wxID_OK) {
        return;
    }
    const wxFontData& chosen = dialog.GetFontData();
    const wxFont result = chosen.GetChosenFont();
    doc->Records().Edit([&](CCameraRecordSet& records) {
        LOGFONT& target = records.m_eventSettings.m_titleFont;
        // Integer division truncates: at 120 ppi, 10 points gives 1200/72 = 16.67, so -16 is
        // stored.
        target.lfHeight = -static_cast<LONG>(result.GetPointSize() * ppi / kPointsPerInch);
        // Only two weights are kept: bold or heavier becomes 700, and anything lighter becomes
        // 400.
        target.lfWeight = result.GetWeight() >= wxFONTWEIGHT_BOLD ? 700 : 400;
        target.lfItalic = result.GetStyle() == wxFONTSTYLE_ITALIC ? 1 : 0;
        // strncpy leaves a name that fills the buffer unterminated, so the last byte is set to
        // zero; longer names are cut short.
        std::strncpy(target.lfFaceName, result.GetFaceName().utf8_str(), LF_FACESIZE - 1);
        target.lfFaceName[LF_FACESIZE - 1] = '\0';
        records.m_eventSettings.m_textColor = FromColour(chosen.GetColour());
    });
    OnSettingChanged();
}

void CModuleTitleLogo::ChooseColor(bool background) {
    CQuillmereDoc* doc = GetDocument();
    if (!doc) {
        return;
    }
    // A pointer to a member lets one dialog path serve both colours.
    const auto field =
        background ? &CEventSettings::m_backgroundColor : &CEventSettings::m_transparentColor;
    wxColourData data;
    data.SetColour(ToColour(doc->Records().Events().*field));
    wxColourDialog dialog(this, &data);
    if (dialog.ShowModal() != wxID_OK) {
        return;
    }
    doc->Records().Edit([&](CCameraRecordSet& records) {
        records.m_eventSettings.*field = FromColour(dialog.GetColourData().GetColour());
    });
    // The swatch is repainted here because OnSettingChanged does not redraw colour buttons.
    ShowColour(FindWindow(background ? 1012 : 1103), dialog.GetColourData().GetColour());
    OnSettingChanged();
}

void CModuleTitleLogo::BrowseLogo() {
    wxFileDialog dialog(this, wxEmptyString, wxEmptyString, Ctl<wxTextCtrl>(1100)->GetValue(),
                        Text(5001), wxFD_OPEN);
    if (dialog.ShowModal() == wxID_OK) {
        // Only the edit is changed here.
        Ctl<wxTextCtrl>(1100)->SetValue(dialog.GetPath());
    }
}

void CModuleTitleLogo::SetAlignment(int alignment) {
    if (CQuillmereDoc* doc = GetDocument()) {
        doc->Records().Edit([&](CCameraRecordSet& records) {
            // Without a document the button pictures still change, but nothing is stored.
            records.m_eventSettings.m_textAlignment = alignment;
        });
    }
    ShowAlignment(alignment);
    OnSettingChanged();
}

void CModuleTitleLogo::ShowAlignment(int current) {
    for (int alignment = 0; alignment < 3; ++alignment) {
        // Every button is redrawn, so the previous alignment loses its frame.
        Ctl<wxButton>(1013 + alignment)
            ->SetBitmap(MakeAlignmentPicture(alignment, alignment == current, kButtonPicture));
    }
}
