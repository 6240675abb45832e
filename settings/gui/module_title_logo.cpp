#include "settings/gui/module_title_logo.h"

#include "engine/app_services.h"
#include "engine/gui/capture_wnd.h"
#include "engine/quillmere_doc.h"
#include "imaging/image.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "settings/gui/module_preview.h"

#include <cstring>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/dcscreen.h>
#include <wx/filedlg.h>
#include <wx/fontdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace {

constexpr int kTitlePositions = 4;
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

} // namespace

std::string CModuleTitleLogo::GetModulName() {
    return Text(5100);
}

void CModuleTitleLogo::CreateControls(wxBoxSizer& page) {
    wxBoxSizer* row = AddRow(page);
    AddCheck(*row, 1008);
    AddEdit(*row, 0, 1007);
    AddButton(*row, 1011)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseFont(); });
    row = AddRow(page);
    AddChoice(*row, 5000, 1097);
    AddLabel(*row, 1098);
    AddButton(*row, 1012)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseColor(true); });
    row = AddRow(page);
    for (int alignment = 0; alignment < 3; ++alignment) {
        AddButton(*row, 1013 + alignment)->Bind(wxEVT_BUTTON, [this, alignment](wxCommandEvent&) {
            SetAlignment(alignment);
        });
    }
    AddCheck(*AddRow(page), 1062);
    row = AddRow(page);
    AddEdit(*row, 0, 1100);
    AddButton(*row, 1101)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BrowseLogo(); });
    row = AddRow(page);
    AddCheck(*row, 1102);
    AddButton(*row, 1103)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseColor(false); });
    row = AddRow(page);
    AddRadio(*row, 1104, true, false)->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
        SetScale(1);
    });
    AddRadio(*row, 1105, false, false)->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
        SetScale(2);
    });
}

void CModuleTitleLogo::CreateBelowButtons(wxBoxSizer& page) {
    m_preview = new CModulePreviewCtrl(this, 1000);
    page.Add(m_preview, 0, wxLEFT | wxTOP | wxBOTTOM, 10);
    m_preview->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) { PlaceLogo(event.GetPosition()); });
}

BOOL CModuleTitleLogo::InitModule() {
    m_updating = true;
    Ctl<wxRadioButton>(1104)->SetValue(true);
    return CModule::InitModule();
}

void CModuleTitleLogo::OnInitialUpdate() {
    CModule::OnInitialUpdate();
    OnUpdate();
}

void CModuleTitleLogo::OnUpdate() {
    CQuillmereDoc* doc = GetDocument();
    if (!doc || !FindWindow(1008)) {
        return;
    }
    m_updating = true;
    {
        auto lock = doc->LockSettings();
        CEventSettings& events = doc->m_eventSettings;
        Ctl<wxCheckBox>(1008)->SetValue(events.m_addTitle);
        Ctl<wxTextCtrl>(1007)->ChangeValue(wxString::FromUTF8(events.m_titleText));
        auto* positions = Ctl<wxChoice>(1097);
        positions->Clear();
        for (int i = 0; i < kTitlePositions; ++i) {
            positions->Append(wxString::FromUTF8(qm::LoadString(IDS_TITLE_TOP_OUTSIDE + i)));
        }
        if (events.m_titlePosition < 1 || events.m_titlePosition > kTitlePositions) {
            events.m_titlePosition = kTitlePositions;
        }
        positions->SetSelection(events.m_titlePosition - 1);
        Ctl<wxCheckBox>(1062)->SetValue(events.m_addLogo);
        Ctl<wxTextCtrl>(1100)->ChangeValue(wxString::FromUTF8(events.m_logoFile));
        Ctl<wxCheckBox>(1102)->SetValue(events.m_transparentLogo);
        FindWindow(1012)->SetBackgroundColour(ToColour(events.m_backgroundColor));
        FindWindow(1103)->SetBackgroundColour(ToColour(events.m_transparentColor));
    }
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
    const int position = Ctl<wxChoice>(1097)->GetSelection() + 1;
    const bool outside = position == 1 || position == 4;
    FindWindow(1098)->Show(outside);
    FindWindow(1012)->Show(outside);
    const bool logo = Ctl<wxCheckBox>(1062)->GetValue();
    for (int id : {1100, 1101, 1102, 1103}) {
        FindWindow(id)->Enable(logo);
    }
    FindWindow(1103)->Show(Ctl<wxCheckBox>(1102)->GetValue());
    Relayout();
}

void CModuleTitleLogo::OnSettingChanged() {
    CQuillmereDoc* doc = GetDocument();
    if (m_updating || !doc) {
        return;
    }
    {
        auto lock = doc->LockSettings();
        CEventSettings& events = doc->m_eventSettings;
        events.m_addTitle = Ctl<wxCheckBox>(1008)->GetValue();
        events.m_titleText = ReadText(Ctl<wxTextCtrl>(1007));
        events.m_titlePosition = Ctl<wxChoice>(1097)->GetSelection() + 1;
        events.m_addLogo = Ctl<wxCheckBox>(1062)->GetValue();
        events.m_logoFile = ReadText(Ctl<wxTextCtrl>(1100));
        events.m_transparentLogo = Ctl<wxCheckBox>(1102)->GetValue();
    }
    RebuildLogo(*doc);
    EnableControls();
    UpdatePreview();
    CModule::OnSettingChanged();
}

void CModuleTitleLogo::RebuildLogo(CQuillmereDoc& doc) {
    std::string file;
    BOOL transparent = FALSE;
    COLORREF transparentColor = kNoColor;
    {
        auto lock = doc.LockSettings();
        if (doc.m_eventSettings.m_addLogo) {
            file = doc.m_eventSettings.m_logoFile;
        }
        transparent = doc.m_eventSettings.m_transparentLogo;
        transparentColor = doc.m_eventSettings.m_transparentColor;
    }
    if (file.empty()) {
        doc.SetLogo(nullptr);
        return;
    }
    const std::string path = file.front() == '/' ? file : CAppServices::GetAppDir() + file;
    auto logo = std::make_unique<CImage>();
    if (!logo->Load(path) || !logo->IsValid()) {
        doc.SetLogo(nullptr);
        return;
    }
    if (transparent) {
        logo->SetTransparentColor(transparentColor);
    }
    doc.SetLogo(std::move(logo));
}

void CModuleTitleLogo::OnNewImage() {
    UpdatePreview();
}

void CModuleTitleLogo::SetScale(int scale) {
    m_scale = scale;
    UpdatePreview();
}

void CModuleTitleLogo::UpdatePreview() {
    CQuillmereDoc* doc = GetDocument();
    CCaptureWnd* capture = GetCaptureWnd();
    if (!doc || !capture || !m_preview) {
        return;
    }
    std::unique_ptr<CImage> preview = MakePagePreview(*doc, *capture, -1);
    if (!preview) {
        return;
    }
    m_preview->SetPicture(*preview, m_scale);
    Relayout();
}

void CModuleTitleLogo::PlaceLogo(wxPoint previewPoint) {
    CQuillmereDoc* doc = GetDocument();
    if (!doc || !Ctl<wxCheckBox>(1062)->GetValue()) {
        return;
    }
    const CImage* logo = doc->GetLogo();
    const int halfWidth = logo ? logo->GetWidth() / m_scale / 2 : 0;
    const int halfHeight = logo ? logo->GetHeight() / m_scale / 2 : 0;
    {
        auto lock = doc->LockSettings();
        doc->m_eventSettings.m_logoPosition = {(previewPoint.x - halfWidth) * m_scale,
                                               (previewPoint.y - halfHeight) * m_scale};
    }
    OnSettingChanged();
}

void CModuleTitleLogo::ChooseFont() {
    CQuillmereDoc* doc = GetDocument();
    if (!doc) {
        return;
    }
    LOGFONT font;
    COLORREF color;
    {
        auto lock = doc->LockSettings();
        font = doc->m_eventSettings.m_titleFont;
        color = doc->m_eventSettings.m_textColor;
    }
    const int ppi = ScreenPixelsPerInch();
    wxFontData data;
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
    {
        auto lock = doc->LockSettings();
        LOGFONT& target = doc->m_eventSettings.m_titleFont;
        target.lfHeight = -static_cast<LONG>(result.GetPointSize() * ppi / kPointsPerInch);
        target.lfWeight = result.GetWeight() >= wxFONTWEIGHT_BOLD ? 700 : 400;
        target.lfItalic = result.GetStyle() == wxFONTSTYLE_ITALIC ? 1 : 0;
        std::strncpy(target.lfFaceName, result.GetFaceName().utf8_str(), LF_FACESIZE - 1);
        target.lfFaceName[LF_FACESIZE - 1] = '\0';
        doc->m_eventSettings.m_textColor = FromColour(chosen.GetColour());
    }
    OnSettingChanged();
}

void CModuleTitleLogo::ChooseColor(bool background) {
    CQuillmereDoc* doc = GetDocument();
    if (!doc) {
        return;
    }
    COLORREF& field = background ? doc->m_eventSettings.m_backgroundColor
                                 : doc->m_eventSettings.m_transparentColor;
    wxColourData data;
    {
        auto lock = doc->LockSettings();
        data.SetColour(ToColour(field));
    }
    wxColourDialog dialog(this, &data);
    if (dialog.ShowModal() != wxID_OK) {
        return;
    }
    {
        auto lock = doc->LockSettings();
        field = FromColour(dialog.GetColourData().GetColour());
    }
    FindWindow(background ? 1012 : 1103)->SetBackgroundColour(dialog.GetColourData().GetColour());
    OnSettingChanged();
}

void CModuleTitleLogo::BrowseLogo() {
    wxFileDialog dialog(this, wxEmptyString, wxEmptyString, Ctl<wxTextCtrl>(1100)->GetValue(),
                        Text(5001), wxFD_OPEN);
    if (dialog.ShowModal() == wxID_OK) {
        Ctl<wxTextCtrl>(1100)->SetValue(dialog.GetPath());
    }
}

void CModuleTitleLogo::SetAlignment(int alignment) {
    if (CQuillmereDoc* doc = GetDocument()) {
        auto lock = doc->LockSettings();
        doc->m_eventSettings.m_textAlignment = alignment;
    }
    OnSettingChanged();
}
