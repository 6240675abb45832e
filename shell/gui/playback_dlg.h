#pragma once

#include "engine/command_ids.h"
#include "engine/image_store.h"
#include "platform/gui/message_event.h"
#include "shell/gui/pane_float.h"
#include "shell/slide_show.h"

#include <functional>
#include <memory>
#include <wx/panel.h>

class CImageEntry;
class CPaneButtons;
class CPictureCtrl;
class CQuillmereDoc;
class wxAuiManager;
class wxSlider;

// The content of a camera window's "View Window" pane: the stored picture selected in the
// camera's views, or the selected recording played, with buttons to step through the pictures
// (first, previous, next, last), to stop, and to play them as a slide show at an adjustable
// rate. Following the newest picture is the initial mode: each new picture shows as it is
// added, or, where the pane cannot be seen, as soon as it is painted again. Stepping goes through
// the camera's list view, which owns the order of the pictures; the slide show runs on a thread of
// its own that reaches the pane only by sent commands.
class CPlaybackDlg : public wxPanel, public CImageStoreView {
public:
    static constexpr int kPictureId = 1000;
    static constexpr int kRateSliderId = 1090;
    enum Selection { kSelectFirst = 1, kSelectPrevious, kSelectNext, kSelectLast };
    // Asks the list view to select relative to a record (null for first and last); the
    // selected record, or null when there is none.
    using SelectFunction = std::function<CImageEntry*(const CImageEntry*, int which)>;

    explicit CPlaybackDlg(wxWindow* parent);
    ~CPlaybackDlg() override;

    // The camera; the pane hears the document's changes from now on.
    void SetDocument(CQuillmereDoc* doc);
    void SetListView(SelectFunction select, std::function<void()> focusList);
    void SetDockManager(wxAuiManager* manager) { m_dock = manager; }
    // Ends the slide show and stops hearing the document; before the camera or its list view
    // goes. The rate is kept for the next window.
    void ReleaseCamera();

    CPictureCtrl* GetPictureCtrl() const { return m_picture; }
    CPaneButtons* GetNavigationButtons() const { return m_navigation; }
    CPaneButtons* GetPlayButtons() const { return m_playButtons; }
    wxSlider* GetRateSlider() const { return m_rateSlider; }
    HWND GetSafeHwnd() const { return m_messages.GetSafeHwnd(); }
    const CImageEntry* GetCurrentRecord() const { return m_currentRecord; }
    const CSlideShow& GetSlideShow() const { return *m_show; }
    bool IsPlayLatched() const { return m_show->IsLatched(ID_PLAYBACK_PLAY); }

    void OnUpdate(CImageStoreView* sender, LPARAM hint, CStoreObject* object) override;
    void OnSelectRecord(LPARAM hint, CImageEntry* record);
    // The slider's release: the rate is 2000 minus its position (left slow, right fast).
    void OnRateReleased();
    // Lays the picture and the buttons out for a client size.
    void LayOut(const wxSize& client);

    // Latches the play button of that id, or with 0 releases the latched one (the time chart
    // does before it pages or shows a record).
    void SetButtonState(UINT id);

private:
    // FALSE when the list view has no such record (the show then stops).
    BOOL SelectRelative(int which);
    BOOL OnFirst();
    BOOL OnPrevious();
    BOOL OnNext();
    BOOL OnLast();
    void OnStopPlay();
    bool IsCameraPageInFront() const;
    void OnPlay();
    void OnCommand(wxCommandEvent& event);
    // The command's result: 1 when it selected a picture.
    LRESULT RunCommand(UINT id);
    LRESULT OnCommandMessage(WPARAM wParam, LPARAM lParam);
    void OnSize(wxSizeEvent& event);
    bool TryBefore(wxEvent& event) override;
    void OnRightDown(wxMouseEvent& event);
    void OnContextCommand(wxCommandEvent& event);
    void OnHover(int id);
    // Following the newest picture where no one sees the pane: the picture is remembered and
    // loaded when the pane is next painted.
    bool IsFollowingUnseen(const CImageEntry& record) const;
    void ShowRememberedRecord();

    qm::gui::WindowMessageTarget m_messages{*this};
    CImageEntry* m_currentRecord = nullptr;
    // The current record is still to be loaded into the picture.
    bool m_loadWhenSeen = false;
    CQuillmereDoc* m_document = nullptr;
    SelectFunction m_select;
    std::function<void()> m_focusList;
    wxSlider* m_rateSlider = nullptr;
    CPictureCtrl* m_picture = nullptr;
    CPaneButtons* m_navigation = nullptr;
    CPaneButtons* m_playButtons = nullptr;
    wxAuiManager* m_dock = nullptr;
    qm::gui::PaneFloatPlace m_floatPlace;
    bool m_released = false;
    // Made after the pane's message handle, which its thread sends to.
    std::unique_ptr<CSlideShow> m_show;

    wxDECLARE_EVENT_TABLE();
};
