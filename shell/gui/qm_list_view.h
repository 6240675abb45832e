#pragma once

#include "engine/image_store.h"
#include "engine/image_worker.h"
#include "platform/dispatch_wait.h"
#include "platform/gui/message_event.h"
#include "shell/print_layout.h"

#include <string>
#include <vector>
#include <wx/docview.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/timer.h>

class CImageEntry;
class CQMListView;
class CQuillmereDoc;
class CQuillmereDocument;

// The list control of the image list: a virtual report list whose texts and icons come from
// the view's rows. It carries the view's message handle, so the worker reaches the view through
// it, and tells the view when it goes.
class CQMListCtrl : public wxListCtrl {
public:
    CQMListCtrl(wxWindow* parent, int id, CQMListView& view);
    ~CQMListCtrl() override;

    HWND GetSafeHwnd() const { return m_messages.GetSafeHwnd(); }
    // The view goes before its window: the window answers nothing more.
    void DetachView() {
        m_view = nullptr;
        m_messages.Release();
    }

protected:
    wxString OnGetItemText(long item, long column) const override;
    int OnGetItemImage(long item) const override;

private:
    LRESULT OnGetImageList(WPARAM wParam, LPARAM lParam);
    LRESULT OnImageDoneMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnImageGoneMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetImageCount(WPARAM wParam, LPARAM lParam);
    LRESULT OnDiskFullMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnSaveFailedMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnImageFolderBackMessage(WPARAM wParam, LPARAM lParam);

    qm::gui::WindowMessageTarget m_messages{*this};
    CQMListView* m_view;

    wxDECLARE_EVENT_TABLE();
};

// The column header's sort arrow, drawn by the toolkit.
class CSortHeaderCtrl {
public:
    void Attach(wxListCtrl* list) { m_list = list; }
    // Shows the arrow on the column; the previously sorted column, -1 for none.
    int SetSortColumn(int column, bool ascending);
    int GetSortColumn() const { return m_sortColumn; }
    bool IsAscending() const { return m_ascending; }

private:
    wxListCtrl* m_list = nullptr;
    int m_sortColumn = -1;
    bool m_ascending = true;
};

// The "List View" tab of a camera window: the camera's pictures and recordings as sorted rows
// that the user views, copies to a file manager, opens, deletes, prints and turns into a video.
// It hosts the camera's image worker and carries out, on the GUI thread, what the worker asks.
class CQMListView : public wxView, public CImageStoreView {
public:
    enum WorkerControl { kStopWorker = 1, kStartWorker = 4 };
    enum Selection { kSelectFirst = 1, kSelectPrevious, kSelectNext, kSelectLast };

    explicit CQMListView(CQuillmereDocument& document);
    ~CQMListView() override;

    // Makes the list control as a child of parent and fills it; the control is the tab's window.
    CQMListCtrl* CreateListCtrl(wxWindow* parent, int id);
    CQMListCtrl* GetListCtrl() const { return m_list; }
    HWND GetSafeHwnd() const;
    CQuillmereDoc& GetCamera() const { return m_camera; }

    // Stop joins the worker, answering what it sends meanwhile; start runs it when none runs
    // or the last one ended on its own.
    void ControlWorkerThread(int mode);
    bool IsWorkerRunning() const { return m_worker.IsRunning(); }
    // The video pane that hears the worker's Stop command.
    void SetVideoPane(HWND pane) { m_host.m_videoPane = pane; }
    CImageEntry* SelectImage(const CImageEntry* record, int which);
    void UpdateStatusText();

    // A menu or update command for the view; true when it took it.
    bool TakeCommand(wxEvent& event);

    void OnUpdate(CImageStoreView* sender, LPARAM hint, CStoreObject* object) override;
    using wxView::OnUpdate;
    void OnDraw(wxDC*) override {}
    // Between two different views of the camera the selection travels as the records' marks:
    // it leaves the list on deactivation and comes back from the marks on activation, so pictures
    // chosen in the chart show as selected rows. The camera's other views are plain windows, not
    // document views: they come as null. One view on both sides (the frame's own activation)
    // changes nothing.
    void OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) override;
    // The camera window's first view closes the document; this one only goes with it.
    bool OnClose(bool) override { return true; }

    virtual LRESULT OnImageDone(WPARAM wParam, LPARAM lParam);
    // The record's file went with its folder: the record leaves the list, and no file is deleted.
    LRESULT OnImageGone(WPARAM wParam, LPARAM lParam);
    virtual LRESULT CopyImageList(WPARAM wParam, LPARAM lParam);
    virtual LRESULT GetImageCount(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnDiskFull(WPARAM wParam, LPARAM lParam);
    // A picture could not be written and was dropped (wParam the error number, or 0).
    virtual LRESULT OnSaveFailed(WPARAM wParam, LPARAM lParam);
    // The image folder is there again after it went: its pictures are read again.
    void OnImageFolderBack();

    // Printing: the pages of the selection, and one page drawn on a device context whose
    // printable area is width by height pixels at the given resolutions.
    int GetPrintPageCount() const;
    void OnPrint(wxDC& dc, int page, int width, int height, int dpiX, int dpiY);
    const PrintLayout& GetPrintLayout() const { return m_layout; }
    void SetPrintLayout(const PrintLayout& layout) { m_layout = layout; }

    const std::vector<CImageEntry*>& GetRows() const { return m_rows; }
    int GetSort() const { return m_sort; }
    std::vector<long> GetSelectedRows() const;
    std::vector<std::string> GetSelectedPaths() const;

    void OnColumnClick(int column);
    void OnDelete();
    void OnCopy();
    void OnOpen();
    void OnSelectAll();
    void OnCreateAvi();
    void OnPrintSetup();
    void OnFilePrint(bool prompt);
    void OnFilePrintPreview();
    void OnView(bool updateStatus);

private:
    friend class CQMListCtrl;

    void FocusRowInPlaceOfRemoved(long row);
    bool IsShownInViewWindow(const CImageEntry* record) const;
    // A record the worker hands back: redrawn, or, marked for deletion only, taken out of the
    // rows and the store (index where the worker had it), with its file when deleteFile.
    void TakeBackRecord(CImageEntry* record, long index, bool deleteFile);

    void OnInitialUpdate();
    void ReloadRows();
    void InsertSorted(CImageEntry* record);
    void ShowNewRow(long place);
    bool IsBelowView(long row) const;
    void ShowAllRows();
    void SetRowCount(const std::vector<CImageEntry*>& keepSelected);
    void ShowSortArrow();
    void ListWindowGone();
    void OnMenu(wxCommandEvent& event);
    void OnUpdateMenu(wxUpdateUIEvent& event);
    void OnListKeyDown(wxListEvent& event);
    void OnRightClick(wxListEvent& event);

    CQuillmereDocument& m_document;
    CQuillmereDoc& m_camera;
    BOOL m_debug = FALSE;
    int m_sort = 2;
    PrintLayout m_layout;
    long m_currentRow = -1;
    std::vector<CImageEntry*> m_rows;
    CSortHeaderCtrl m_header;
    wxImageList m_icons;
    CQMListCtrl* m_list = nullptr;
    CImageWorkerHost m_host;
    qm::WorkerThread m_worker;
    wxTimer m_rowsCatchUp;
    // Rows the view selects itself were not clicked: they show nothing in the other views.
    bool m_selectingRows = false;
};
