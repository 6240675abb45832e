#pragma once

#include "engine/image_store.h"
#include "engine/image_worker.h"
#include "platform/dispatch_wait.h"
#include "platform/gui/message_event.h"

#include <wx/panel.h>

class CImageEntry;
class CQuillmereDoc;

// The list tab's view until the full image list exists: it hosts the camera's image worker,
// which saves and completes the pictures, answers the worker's requests, removes the records
// the worker hands back for deletion, and steps through the records for the playback pane.
class CImageListStandIn : public wxPanel, public CImageStoreView {
public:
    enum WorkerControl { kStopWorker = 1, kStartWorker = 4 };
    enum Selection { kSelectFirst = 1, kSelectPrevious, kSelectNext, kSelectLast };

    CImageListStandIn(wxWindow* parent, int id, CQuillmereDoc& doc);
    ~CImageListStandIn() override;

    HWND GetSafeHwnd() const { return m_messages.GetSafeHwnd(); }
    // Stop joins the worker (answering what it sends meanwhile); start runs it when none runs.
    void ControlWorkerThread(int mode);
    bool IsWorkerRunning() const { return m_worker.IsRunning(); }
    // The record after, before, first or last in the store's order, or null.
    CImageEntry* SelectImage(const CImageEntry* record, int which);
    // The video pane that hears the worker's Stop command.
    void SetVideoPane(HWND pane) { m_host.m_videoPane = pane; }

    void OnUpdate(CImageStoreView* sender, LPARAM hint, CStoreObject* object) override;

private:
    LRESULT OnGetImageList(WPARAM wParam, LPARAM lParam);
    LRESULT OnImageDone(WPARAM wParam, LPARAM lParam);
    LRESULT OnDiskFull(WPARAM wParam, LPARAM lParam);

    qm::gui::WindowMessageTarget m_messages{*this};
    CQuillmereDoc& m_doc;
    CImageWorkerHost m_host;
    qm::WorkerThread m_worker;
    CImageEntry* m_current = nullptr;

    wxDECLARE_EVENT_TABLE();
};
