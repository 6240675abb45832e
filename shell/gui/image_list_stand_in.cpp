/*
 * Stands in for the list tab's view. It hosts the image worker and answers the messages the worker
 * posts to the m_messages window through the event table. The constructor makes that window the
 * list view both of the worker's host and of the document, then joins the document's views. The
 * destructor undoes this in the reverse order, stopping the worker first. m_current is the
 * selected record: SelectImage sets it, and OnUpdate and OnImageDone clear it when its record
 * goes.
 */
#include "shell/gui/image_list_stand_in.h"

#include "engine/image_list.h"
#include "engine/quillmere_doc.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/string_table_format.h"
#include "platform/window_messages.h"
#include "shell/gui/main_frame.h"

#include <cstdio>

// clang-format off
wxBEGIN_EVENT_TABLE(CImageListStandIn, wxPanel)
    EVT_USER_MESSAGE(UM_GETIMAGELIST, CImageListStandIn::OnGetImageList)
    EVT_USER_MESSAGE(UM_IMAGEDONE, CImageListStandIn::OnImageDone)
    EVT_USER_MESSAGE(UM_DISKFULL, CImageListStandIn::OnDiskFull)
wxEND_EVENT_TABLE()
    // clang-format on

    CImageListStandIn::CImageListStandIn(wxWindow* parent, int id, CQuillmereDoc& doc)
    : wxPanel(parent, id), m_doc(doc) {
    m_host.m_pDoc = &doc;
    m_host.m_listView = m_messages.GetSafeHwnd();
    doc.SetListView(m_messages.GetSafeHwnd());
    doc.AddView(this);
}

CImageListStandIn::~CImageListStandIn() {
    // The worker uses m_host and posts to m_messages, so it is stopped before the view leaves the
    // document and before the message window is released.
    ControlWorkerThread(kStopWorker);
    m_doc.RemoveView(this);
    // The document's list view is cleared only if it is still this window, so one set later by
    // another view is kept.
    if (m_doc.GetListView() == m_messages.GetSafeHwnd()) {
        m_doc.SetListView(nullptr);
    }
    m_messages.Release();
}

// Modes other than the two named ones do nothing.
void CImageListStandIn::ControlWorkerThread(int mode) {
    if (mode == kStopWorker) {
        m_host.m_stop.Set();
        m_worker.Join();
        return;
    }
    if (mode == kStartWorker && !m_worker.IsRunning()) {
        // The stop event and the ended flag are reset before the start, or a restarted worker
        // would see the previous stop and end at once.
        m_host.m_stop.Reset();
        m_host.m_ended.store(false);
        m_worker.Start([this] { ImageWorkerThread(m_host); });
    }
}

// Next and Previous step from the record's place in the store; a record not found leaves the index
// at -1. With 3 records, Next from the last gives 3 and Previous from the first gives -1, and both
// return null with m_current and the other views left unchanged.
CImageEntry* CImageListStandIn::SelectImage(const CImageEntry* record, int which) {
    const auto& images = m_doc.GetImages();
    if (images.empty()) {
        return nullptr;
    }
    long index = -1;
    if (which == kSelectFirst) {
        index = 0;
    } else if (which == kSelectLast) {
        index = static_cast<long>(images.size()) - 1;
    } else {
        for (size_t i = 0; i < images.size(); ++i) {
            if (images[i].get() == record) {
                index = static_cast<long>(i) + (which == kSelectNext ? 1 : -1);
                break;
            }
        }
    }
    if (index < 0 || index >= static_cast<long>(images.size())) {
        return nullptr;
    }
    m_current = images[index].get();
    m_doc.NotifyViews(this, HINT_SELECTIMAGE, m_current);
    return m_current;
}

void CImageListStandIn::OnUpdate(CImageStoreView*, LPARAM hint, CStoreObject* object) {
    // Hint 0 is a general update, after which the old selection is dropped.
    if (hint == 0 || (hint == HINT_IMAGEREMOVED && object == m_current)) {
        m_current = nullptr;
    }
}

LRESULT CImageListStandIn::OnGetImageList(WPARAM wParam, LPARAM) {
    return AnswerImageListRequest(wParam, m_doc);
}

// A record the worker marked for deletion goes with its file; others only changed.
LRESULT CImageListStandIn::OnImageDone(WPARAM wParam, LPARAM) {
    // wParam carries the record. Any flags other than exactly IEF_DELETE leave it in place.
    auto* record = reinterpret_cast<CImageEntry*>(wParam);
    if (record->m_flags.load() != IEF_DELETE) {
        return 0;
    }
    const auto& images = m_doc.GetImages();
    // Only a record still in the store is removed. The other views hear of it first so they can
    // drop their pointers. The count, the path and the file are handled before RemoveImage, and
    // nothing touches the record after that call.
    for (size_t i = 0; i < images.size(); ++i) {
        if (images[i].get() == record) {
            m_doc.NotifyViews(this, HINT_IMAGEREMOVED, record);
            if (record == m_current) {
                m_current = nullptr;
            }
            m_doc.CountImage(record->m_eventType, FALSE);
            std::remove(record->GetFullPath().c_str());
            m_doc.RemoveImage(static_cast<int>(i));
            break;
        }
    }
    return 0;
}

// The action handler is stopped even when there is no main frame to show the message; wParam is
// only formatted into the text.
LRESULT CImageListStandIn::OnDiskFull(WPARAM wParam, LPARAM) {
    m_doc.m_actionHandler.Stop();
    if (CMainFrame* frame = CMainFrame::Get()) {
        frame->SetStatusText(qm::FormatString(IDS_DISK_FULL, static_cast<int>(wParam)));
    }
    return 0;
}
