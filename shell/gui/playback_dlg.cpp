#include "shell/gui/playback_dlg.h"

#include "engine/quillmere_doc.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/string_table.h"
#include "shell/gui/close_rule.h"
#include "shell/gui/main_frame.h"
#include "shell/gui/main_menus.h"
#include "shell/gui/pane_buttons.h"
#include "shell/gui/pane_float.h"
#include "shell/gui/picture_ctrl.h"
#include "shell/gui/shell_ids.h"

#include <algorithm>
#include <wx/aui/framemanager.h>
#include <wx/menu.h>
#include <wx/slider.h>

wxBEGIN_EVENT_TABLE(CPlaybackDlg, wxPanel)
    EVT_USER_MESSAGE(WM_COMMAND, CPlaybackDlg::OnCommandMessage)
    EVT_MENU_RANGE(ID_PLAYBACK_STOP, ID_PLAYBACK_PLAY, CPlaybackDlg::OnCommand)
    EVT_MENU(ID_DETACH_WINDOW, CPlaybackDlg::OnContextCommand)
    EVT_MENU(ID_ALWAYS_ON_TOP, CPlaybackDlg::OnContextCommand)
    EVT_MENU(ID_SIZE_FULL, CPlaybackDlg::OnContextCommand)
    EVT_MENU(ID_SIZE_HALF, CPlaybackDlg::OnContextCommand)
    EVT_MENU(ID_FULL_SCREEN, CPlaybackDlg::OnContextCommand)
    EVT_SIZE(CPlaybackDlg::OnSize)
    EVT_RIGHT_DOWN(CPlaybackDlg::OnRightDown)
wxEND_EVENT_TABLE()

namespace {

constexpr int kButtonRowHeight = 25;
constexpr int kButtonTopGap = 3;
constexpr int kButtonHeight = 22;
constexpr int kButtonGap = 3;
constexpr double kEmptyAspect = 1.0;
const char* const kViewRateValue = "ViewRate";

long ReadViewRate() {
    DWORD rate = CSlideShow::kDefaultViewRate;
    CRegistry(qm::GetProfileKey(), HKEY_CURRENT_USER).ReadDword(kViewRateValue, rate);
    // A negative number is stored as a large one.
    return static_cast<long>(static_cast<std::int32_t>(rate));
}

} // namespace

CPlaybackDlg::CPlaybackDlg(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
    m_picture = new CPictureCtrl(this, kPictureId);
    m_show = std::make_unique<CSlideShow>(m_messages.GetSafeHwnd(),
                                          [picture = m_picture] { return picture->IsPlaying(); });
    m_navigation = new CPaneButtons(
        this, {{static_cast<int>(ID_PLAYBACK_FIRST), CPaneButtons::Glyph::First, false},
               {static_cast<int>(ID_PLAYBACK_PREVIOUS), CPaneButtons::Glyph::Previous, false},
               {static_cast<int>(ID_PLAYBACK_NEXT), CPaneButtons::Glyph::Next, false},
               {static_cast<int>(ID_PLAYBACK_LATEST), CPaneButtons::Glyph::Last, false}});
    // Stop acts on the press, so a slide show stops at once.
    m_playButtons = new CPaneButtons(
        this, {{static_cast<int>(ID_PLAYBACK_STOP), CPaneButtons::Glyph::Stop, true},
               {static_cast<int>(ID_PLAYBACK_PLAY), CPaneButtons::Glyph::Play, false}});
    m_navigation->SetPosition({0, 0});
    m_playButtons->SetPosition({m_navigation->GetSize().x + kButtonGap, 0});
    for (CPaneButtons* buttons : {m_navigation, m_playButtons}) {
        buttons->SetLitTest([this](int id) { return m_show->IsLatched(static_cast<UINT>(id)); });
        buttons->SetHoverHandler([this](int id) { OnHover(id); });
    }
    m_show->SetViewRate(ReadViewRate());
    m_rateSlider =
        new wxSlider(this, kRateSliderId, CSlideShow::kMaxViewRate - m_show->GetViewRate(), 0,
                     CSlideShow::kMaxViewRate, {0, 0}, m_navigation->GetSize());
    m_rateSlider->Hide();
    m_rateSlider->Bind(wxEVT_SCROLL_THUMBRELEASE, [this](wxScrollEvent&) { OnRateReleased(); });
    m_rateSlider->Bind(wxEVT_SCROLL_CHANGED, [this](wxScrollEvent&) { OnRateReleased(); });
    m_picture->Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& event) { OnRightDown(event); });
    // Bound handlers run before the picture's own paint, which then draws the record.
    m_picture->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
        ShowRememberedRecord();
        event.Skip();
    });
    // A new camera window follows the newest picture.
    SetButtonState(ID_PLAYBACK_LATEST);
}

CPlaybackDlg::~CPlaybackDlg() {
    ReleaseCamera();
    m_messages.Release();
}

void CPlaybackDlg::SetDocument(CQuillmereDoc* doc) {
    if (m_document) {
        m_document->RemoveView(this);
    }
    m_document = doc;
    m_currentRecord = nullptr;
    m_loadWhenSeen = false;
    if (m_document) {
        m_document->AddView(this);
    }
}

void CPlaybackDlg::SetListView(SelectFunction select, std::function<void()> focusList) {
    m_select = std::move(select);
    m_focusList = std::move(focusList);
}

// The thread's last sent command is answered while it is joined.
void CPlaybackDlg::ReleaseCamera() {
    if (m_released) {
        return;
    }
    m_released = true;
    m_show->Close();
    CRegistry key(HKEY_CURRENT_USER);
    if (key.Create(qm::GetProfileKey())) {
        key.WriteDword(kViewRateValue, static_cast<DWORD>(m_show->GetViewRate()));
    }
    m_picture->CloseClip();
    SetDocument(nullptr);
    m_select = nullptr;
    m_focusList = nullptr;
}

// id 0 clears every latch. While the show plays, the rate slider takes the place of the four
// navigation buttons.
void CPlaybackDlg::SetButtonState(UINT id) {
    m_show->Latch(id, [this](UINT changed) {
        m_navigation->RefreshButton(static_cast<int>(changed));
        m_playButtons->RefreshButton(static_cast<int>(changed));
    });
    const bool playing = m_show->IsLatched(ID_PLAYBACK_PLAY);
    m_navigation->Show(!playing);
    m_rateSlider->Show(playing);
}

BOOL CPlaybackDlg::SelectRelative(int which) {
    const CImageEntry* from =
        which == kSelectFirst || which == kSelectLast ? nullptr : m_currentRecord;
    if (m_select && (which == kSelectFirst || which == kSelectLast || from) &&
        m_select(from, which)) {
        return TRUE;
    }
    OnStopPlay();
    return FALSE;
}

BOOL CPlaybackDlg::OnFirst() {
    const BOOL found = SelectRelative(kSelectFirst);
    SetButtonState(ID_PLAYBACK_FIRST);
    return found;
}

BOOL CPlaybackDlg::OnPrevious() {
    const BOOL found = SelectRelative(kSelectPrevious);
    SetButtonState(0);
    return found;
}

BOOL CPlaybackDlg::OnNext() {
    const BOOL found = SelectRelative(kSelectNext);
    if (!m_show->IsLatched(ID_PLAYBACK_PLAY)) {
        SetButtonState(0);
    }
    return found;
}

BOOL CPlaybackDlg::OnLast() {
    const BOOL found = SelectRelative(kSelectLast);
    SetButtonState(ID_PLAYBACK_LATEST);
    return found;
}

// The keyboard goes to the list only while the camera's page is the one in front: a stop behind
// (the pane detached, or a show that ends by itself) would hand the user's keys to a list he
// cannot see.
void CPlaybackDlg::OnStopPlay() {
    SetButtonState(0);
    if (m_focusList && IsCameraPageInFront()) {
        m_focusList();
    }
}

// The dock manager's window is the camera's page, also while the pane floats apart from it.
bool CPlaybackDlg::IsCameraPageInFront() const {
    const wxWindow* page = m_dock ? m_dock->GetManagedWindow() : GetParent();
    return page && page->IsShownOnScreen();
}

// A recording chosen in the list plays itself; pictures play as a slide show.
void CPlaybackDlg::OnPlay() {
    if (m_released) {
        return;
    }
    if (m_currentRecord && m_currentRecord->m_eventType == EVT_AVI) {
        SetButtonState(0);
        m_picture->ShowRecord(m_currentRecord);
        return;
    }
    SetButtonState(ID_PLAYBACK_PLAY);
    m_show->Start();
}

LRESULT CPlaybackDlg::RunCommand(UINT id) {
    switch (id) {
    case ID_PLAYBACK_FIRST:
        return OnFirst();
    case ID_PLAYBACK_PREVIOUS:
        return OnPrevious();
    case ID_PLAYBACK_NEXT:
        return OnNext();
    case ID_PLAYBACK_LATEST:
        return OnLast();
    case ID_PLAYBACK_STOP:
        OnStopPlay();
        return 0;
    case ID_PLAYBACK_PLAY:
        OnPlay();
        return 0;
    default:
        return 0;
    }
}

void CPlaybackDlg::OnCommand(wxCommandEvent& event) {
    RunCommand(static_cast<UINT>(event.GetId()));
}

LRESULT CPlaybackDlg::OnCommandMessage(WPARAM wParam, LPARAM) {
    return RunCommand(static_cast<UINT>(wParam));
}

void CPlaybackDlg::OnUpdate(CImageStoreView*, LPARAM hint, CStoreObject* object) {
    OnSelectRecord(hint, dynamic_cast<CImageEntry*>(object));
}

// A record that goes (or every record, on a reload) is never shown or stepped from again. A
// remembered record that goes is shown as it is announced, while it is still whole, as it would
// have been shown when it came; on a reload the records may be gone already.
void CPlaybackDlg::OnSelectRecord(LPARAM hint, CImageEntry* record) {
    if ((hint & HINT_IMAGEREMOVED) && record && record == m_currentRecord) {
        ShowRememberedRecord();
    }
    if (hint == 0 || ((hint & HINT_IMAGEREMOVED) && record == m_currentRecord)) {
        m_currentRecord = nullptr;
        m_loadWhenSeen = false;
    }
    if (!record || (hint & HINT_IMAGEADDED)) {
        if (m_show->IsLatched(ID_PLAYBACK_LATEST)) {
            OnLast();
        } else if (m_show->IsLatched(ID_PLAYBACK_FIRST)) {
            OnFirst();
        }
    } else if (hint & HINT_SELECTIMAGE) {
        m_currentRecord = record;
        m_loadWhenSeen = IsFollowingUnseen(*record);
        if (!m_loadWhenSeen) {
            m_picture->ShowRecord(record);
        }
    }
}

// Only a picture waits: a recording plays its sound, and the slide show waits for its end. Under
// GTK a camera's page behind another reports itself as not shown.
bool CPlaybackDlg::IsFollowingUnseen(const CImageEntry& record) const {
    return m_show->IsLatched(ID_PLAYBACK_LATEST) && record.m_eventType != EVT_AVI &&
           !m_picture->IsShownOnScreen();
}

void CPlaybackDlg::ShowRememberedRecord() {
    if (m_loadWhenSeen) {
        m_loadWhenSeen = false;
        m_picture->ShowRecord(m_currentRecord);
    }
}

void CPlaybackDlg::OnRateReleased() {
    m_show->SetViewRate(CSlideShow::kMaxViewRate - m_rateSlider->GetValue());
}

void CPlaybackDlg::OnSize(wxSizeEvent& event) {
    event.Skip();
    LayOut(GetClientSize());
}

// As the video pane: the picture keeps its aspect ratio, the buttons go below it.
void CPlaybackDlg::LayOut(const wxSize& client) {
    if (!m_picture || client.x <= 0 || client.y <= 0) {
        return;
    }
    const int imageHeight = m_picture->GetImageHeight();
    const double aspect = imageHeight != 0
                              ? static_cast<double>(m_picture->GetImageWidth()) / imageHeight
                              : kEmptyAspect;
    const int row = client.y <= kButtonRowHeight ? 0 : kButtonRowHeight;
    int width = client.x;
    const int height = client.y - row;
    if (height > 0 && static_cast<double>(width) / height > aspect) {
        width = static_cast<int>(height * aspect);
    }
    const int pictureHeight = static_cast<int>(width / aspect);
    const int top = pictureHeight + kButtonTopGap;
    for (wxWindow* child :
         {static_cast<wxWindow*>(m_navigation), static_cast<wxWindow*>(m_playButtons),
          static_cast<wxWindow*>(m_rateSlider)}) {
        child->SetSize(child->GetPosition().x, top, child->GetSize().x, kButtonHeight);
    }
    m_picture->SetSize(0, 0, width, pictureHeight);
    m_picture->wxWindow::Refresh();
    wxPanel::Refresh(true);
}

void CPlaybackDlg::OnHover(int id) {
    CMainFrame* frame = CMainFrame::Get();
    if (!frame) {
        return;
    }
    const bool playback =
        id >= static_cast<int>(ID_PLAYBACK_STOP) && id <= static_cast<int>(ID_PLAYBACK_PLAY);
    // The hints' string ids are the commands' ids.
    frame->SetStatusText(qm::LoadString(playback ? static_cast<UINT>(id) : IDS_READY));
}

// The pane's own menu carries aliases; its table goes by the commands' numbers.
bool CPlaybackDlg::TryBefore(wxEvent& event) {
    TakeCommandAlias(event);
    return wxPanel::TryBefore(event);
}

void CPlaybackDlg::OnRightDown(wxMouseEvent&) {
    wxMenu menu;
    qm::gui::AppendPaneMenuItems(menu, m_dock, *this);
    PopupMenuHeld(*this, menu, wxDefaultPosition);
}

void CPlaybackDlg::OnContextCommand(wxCommandEvent& event) {
    if (!m_dock) {
        return;
    }
    switch (event.GetId()) {
    case ID_DETACH_WINDOW:
        qm::gui::TogglePaneFloating(*m_dock, *this);
        break;
    case ID_ALWAYS_ON_TOP:
        qm::gui::TogglePaneOnTop(*this);
        break;
    case ID_SIZE_FULL:
    case ID_SIZE_HALF:
        qm::gui::FloatPaneAtPictureSize(
            *m_dock, *this, m_picture->GetImageWidth(), m_picture->GetImageHeight(),
            event.GetId() == ID_SIZE_FULL ? 1 : 2, kButtonRowHeight, m_floatPlace);
        break;
    case ID_FULL_SCREEN:
        qm::gui::FloatPaneFullScreen(*m_dock, *this, m_floatPlace);
        break;
    default:
        break;
    }
}
