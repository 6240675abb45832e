/*
 * Shows a camera's picture records in a virtual report list and keeps the list, the camera's other
 * views and its image worker in step. CQMListCtrl is the wxListCtrl that asks for each cell on
 * demand from the view's m_rows (pointers into the camera's store, in the order m_sort names) and
 * hands the worker's posted messages to the view; CQMListView owns the rows, the sort, selection
 * handling, the edit and print commands and the worker thread. While new rows arrive below what is
 * shown, the control may know fewer rows than m_rows holds; ShowAllRows catches it up before
 * scrolls, resizes, keys, selection by number and on a timer. Deleting only flags records
 * IEF_DELETE; the worker then posts UM_IMAGEDONE or UM_IMAGEGONE, and TakeBackRecord drops the row
 * and, once no other flag holds it, the record. m_selectingRows is raised around selection changes
 * made in code so they do not show a picture as a user's click would.
 */
#include "shell/gui/qm_list_view.h"

#include "engine/app_services.h"
#include "engine/image_list.h"
#include "engine/quillmere_doc.h"
#include "platform/child_process.h"
#include "platform/gui/string_text.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/string_table_format.h"
#include "platform/system_error_text.h"
#include "platform/user_services.h"
#include "platform/window_messages.h"
#include "shell/gui/child_frame.h"
#include "shell/gui/close_rule.h"
#include "shell/gui/create_avi_command.h"
#include "shell/gui/event_icons.h"
#include "shell/gui/main_frame.h"
#include "shell/gui/main_menus.h"
#include "shell/gui/playback_dlg.h"
#include "shell/gui/print_config_dlg.h"
#include "shell/gui/quillmere_document.h"
#include "shell/gui/shell_ids.h"
#include "shell/list_view_rows.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/menu.h>
#include <wx/scopeguard.h>
#include <wx/utils.h>

wxBEGIN_EVENT_TABLE(CQMListCtrl, wxListCtrl)
    EVT_USER_MESSAGE(UM_GETIMAGELIST, CQMListCtrl::OnGetImageList)
    EVT_USER_MESSAGE(UM_IMAGEDONE, CQMListCtrl::OnImageDoneMessage)
    EVT_USER_MESSAGE(UM_IMAGEGONE, CQMListCtrl::OnImageGoneMessage)
    EVT_USER_MESSAGE(UM_GETIMAGECOUNT, CQMListCtrl::OnGetImageCount)
    EVT_USER_MESSAGE(UM_DISKFULL, CQMListCtrl::OnDiskFullMessage)
    EVT_USER_MESSAGE(UM_SAVEFAILED, CQMListCtrl::OnSaveFailedMessage)
    EVT_USER_MESSAGE(UM_IMAGEFOLDERBACK, CQMListCtrl::OnImageFolderBackMessage)
wxEND_EVENT_TABLE()

namespace {

// One list column: its title string id, the settings value its width is saved under, and its least
// default width.
struct ColumnSetting {
    UINT title;
    const char* value;
    int width;
    // The widest text the column shows: its default width holds it in the desktop's font.
    const char* widest;
};
// Indexed by column number 0..2, which OnGetItemText, ListWindowGone and OnInitialUpdate all
// assume.
constexpr ColumnSetting kColumns[] = {
    {IDS_COLUMN_NAME, "NameSize", 250, "qv_00-00-00_00-00-00.00_0000000.jpg"},
    {IDS_COLUMN_DATE, "DateSize", 150, "00/00/00 00:00:00"},
    {IDS_CHART_CHANGES, "ChangesSize", 80, "0000000000"},
};
// A cell's text starts this far inside its column and needs as much room after it.
constexpr int kCellMargin = 8;
// A stored width beyond this is taken for damage, not for a choice.
constexpr int kMaxColumnWidth = 4000;
// Opening more selected pictures than this asks the user first.
constexpr int kOpenWithoutAsking = 10;
// Width and height of each event icon in the small image list, which also widens the first column
// by as much.
constexpr int kIconSize = 16;
// Rows below the view reach the control's scroll bar this long after the first of them.
constexpr int kRowsCatchUpMs = 2000;

} // namespace

// Virtual report mode: the control stores no rows, only a count, and asks OnGetItemText and
// OnGetItemImage for what it paints.
CQMListCtrl::CQMListCtrl(wxWindow* parent, int id, CQMListView& view)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                 wxLC_REPORT | wxLC_VIRTUAL | wxBORDER_NONE),
      m_view(&view) {}

// The message target is released first so no posted message reaches this control while it goes;
// then the view saves the column widths, which still works because the wxListCtrl base is alive in
// this destructor body.
CQMListCtrl::~CQMListCtrl() {
    m_messages.Release();
    if (m_view) {
        m_view->ListWindowGone();
    }
}

// The bounds check covers a detached view and any row number the control asks for past m_rows,
// returning empty text for both.
wxString CQMListCtrl::OnGetItemText(long item, long column) const {
    if (!m_view || item < 0 || item >= static_cast<long>(m_view->m_rows.size())) {
        return {};
    }
    const CImageEntry* record = m_view->m_rows[item];
    switch (column) {
    // Column 0 is the picture's file name, column 1 its time in local time, column 2 its counter,
    // as in kColumns.
    case 0:
        return wxString::FromUTF8(record->BuildFileName());
    case 1: {
        const std::time_t time = record->GetTime();
        std::tm local{};
        localtime_r(&time, &local);
        char text[64] = {};
        // The date format comes from the string table; the 64-byte buffer is zeroed first.
        std::strftime(text, sizeof text, qm::LoadString(IDS_LIST_DATE_FORMAT).c_str(), &local);
        return wxString::FromUTF8(text);
    }
    case 2:
        return wxString::Format("%d", record->m_counter);
    default:
        return {};
    }
}

// Returns -1 (no icon) for rows out of range.
int CQMListCtrl::OnGetItemImage(long item) const {
    if (!m_view || item < 0 || item >= static_cast<long>(m_view->m_rows.size())) {
        return -1;
    }
    // An event type past the last icon shows the last icon, so the index stays inside the image
    // list.
    return std::min<int>(m_view->m_rows[item]->m_eventType, kEventTypeCount - 1);
}

// Each message handler below passes its arguments to the view and answers 0 once the view is
// detached.
LRESULT CQMListCtrl::OnGetImageList(WPARAM wParam, LPARAM lParam) {
    return m_view ? m_view->CopyImageList(wParam, lParam) : 0;
}

LRESULT CQMListCtrl::OnImageDoneMessage(WPARAM wParam, LPARAM lParam) {
    return m_view ? m_view->OnImageDone(wParam, lParam) : 0;
}

LRESULT CQMListCtrl::OnImageGoneMessage(WPARAM wParam, LPARAM lParam) {
    return m_view ? m_view->OnImageGone(wParam, lParam) : 0;
}

LRESULT CQMListCtrl::OnGetImageCount(WPARAM wParam, LPARAM lParam) {
    return m_view ? m_view->GetImageCount(wParam, lParam) : 0;
}

LRESULT CQMListCtrl::OnDiskFullMessage(WPARAM wParam, LPARAM lParam) {
    return m_view ? m_view->OnDiskFull(wParam, lParam) : 0;
}

LRESULT CQMListCtrl::OnSaveFailedMessage(WPARAM wParam, LPARAM lParam) {
    return m_view ? m_view->OnSaveFailed(wParam, lParam) : 0;
}

// Unlike the others this message carries nothing; the view reads the image folder again itself.
LRESULT CQMListCtrl::OnImageFolderBackMessage(WPARAM, LPARAM) {
    if (m_view) {
        m_view->OnImageFolderBack();
    }
    return 0;
}

// Stores the new sort column and direction, shows the arrow on the attached list if any, and
// returns the column sorted before.
int CSortHeaderCtrl::SetSortColumn(int column, bool ascending) {
    const int previous = m_sortColumn;
    m_sortColumn = column;
    m_ascending = ascending;
    if (m_list) {
        m_list->ShowSortIndicator(column, ascending);
    }
    return previous;
}

// The print layout starts from the default for the application title; OnInitialUpdate later reads
// the saved one over it.
CQMListView::CQMListView(CQuillmereDocument& document)
    : m_document(document), m_camera(document.GetCamera()),
      m_layout(DefaultPrintLayout(CAppServices::GetAppTitle())),
      m_icons(kIconSize, kIconSize, true, kEventTypeCount) {
    SetDocument(&document);
    // The worker host is bound to the camera's records and action handler here, before any worker
    // can start.
    m_host.BindCamera(m_camera, m_camera.Records(), m_camera.m_actionHandler);
    DWORD debug = 0;
    // A nonzero "LVDebug" value in the user's profile turns debugging on for both the view and the
    // worker host.
    CRegistry(qm::GetProfileKey(), HKEY_CURRENT_USER).ReadDword("LVDebug", debug);
    m_debug = debug ? TRUE : FALSE;
    m_host.m_debug = m_debug;
    AddEventIcons(m_icons, kIconSize);
}

// The worker is stopped before anything it uses is taken apart.
CQMListView::~CQMListView() {
    ControlWorkerThread(kStopWorker);
    // Detaching keeps the control, which outlives this view in its window, from calling back into
    // it.
    if (m_list) {
        m_list->DetachView();
        m_list = nullptr;
    }
    m_camera.RemoveView(this);
    // The camera's list window is cleared only if it still names this view's window; another view
    // may have set its own since.
    if (m_camera.GetListView() == m_host.m_listView) {
        m_camera.SetListView(nullptr);
    }
}

// Order matters: the window handle is given to the host and the camera and the view registered
// before events are bound, and OnInitialUpdate runs last because it needs m_list.
CQMListCtrl* CQMListView::CreateListCtrl(wxWindow* parent, int id) {
    m_list = new CQMListCtrl(parent, id, *this);
    m_host.m_listView = m_list->GetSafeHwnd();
    m_camera.SetListView(m_list->GetSafeHwnd());
    m_camera.AddView(this);
    m_list->Bind(wxEVT_LIST_COL_CLICK,
                 [this](wxListEvent& event) { OnColumnClick(event.GetColumn()); });
    m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { OnView(false); });
    // Selection made in code (m_selectingRows raised) does not show a picture; only a user's
    // selection does.
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) {
        if (!m_selectingRows) {
            OnView(true);
        }
    });
    m_list->Bind(wxEVT_LIST_KEY_DOWN, &CQMListView::OnListKeyDown, this);
    // Rows the control was not told of come in before its view scrolls or grows.
    for (const wxEventType type :
         {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
          wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
          wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE}) {
        // Skip lets the control scroll as usual after the missing rows are added.
        m_list->Bind(wxEventTypeTag<wxScrollWinEvent>(type), [this](wxScrollWinEvent& event) {
            event.Skip();
            ShowAllRows();
            // A new count is laid out at idle time: the scroll that follows is measured
            // against the layout of every row, not the one before.
            m_list->Update();
        });
    }
    // The catch-up timer started by ShowNewRow gives the control every row in one go.
    m_rowsCatchUp.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ShowAllRows(); });
    m_list->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        ShowAllRows();
    });
    m_list->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &CQMListView::OnRightClick, this);
    // The status bar follows the list whenever it gets the focus.
    m_list->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        UpdateStatusText();
    });
    OnInitialUpdate();
    return m_list;
}

HWND CQMListView::GetSafeHwnd() const {
    return m_list ? m_list->GetSafeHwnd() : nullptr;
}

// The worker stops with the window: what it would send then finds no handle.
void CQMListView::ListWindowGone() {
    // Stops the worker and the catch-up timer, saves the three column widths, then lets go of the
    // window in the host and camera, the same way the destructor does.
    ControlWorkerThread(kStopWorker);
    m_rowsCatchUp.Stop();
    if (m_list) {
        CRegistry key(qm::GetProfileKey(), HKEY_CURRENT_USER);
        for (int column = 0; column < 3; ++column) {
            // A negative width is saved as 0, which OnInitialUpdate rejects and replaces by the
            // fitting width.
            key.WriteDword(kColumns[column].value,
                           static_cast<DWORD>(std::max(0, m_list->GetColumnWidth(column))));
        }
    }
    if (m_camera.GetListView() == m_host.m_listView) {
        m_camera.SetListView(nullptr);
    }
    m_camera.RemoveView(this);
    m_host.m_listView = nullptr;
    m_list = nullptr;
}

// Sets up the icons, columns, print layout and rows of a new control; the header is attached only
// once its columns exist.
void CQMListView::OnInitialUpdate() {
    m_list->SetImageList(&m_icons, wxIMAGE_LIST_SMALL);
    const CRegistry key(qm::GetProfileKey(), HKEY_CURRENT_USER);
    for (int column = 0; column < 3; ++column) {
        const int icon = column == 0 ? kIconSize : 0;
        // The fitting width is the default or the widest sample text plus icon and margins,
        // whichever is larger; e.g. a 150-pixel date default against a 120-pixel text gives 120 +
        // 0 + 16 = 136, so 150 is kept.
        const DWORD fitting = static_cast<DWORD>(
            std::max(kColumns[column].width,
                     m_list->GetTextExtent(kColumns[column].widest).x + icon + 2 * kCellMargin));
        // The fitting width is the fallback; a saved width of 0 or over 4000 is replaced by it.
        DWORD width = fitting;
        key.ReadDword(kColumns[column].value, width);
        if (width == 0 || width > kMaxColumnWidth) {
            width = fitting;
        }
        m_list->AppendColumn(qm::gui::LoadText(kColumns[column].title), wxLIST_FORMAT_LEFT,
                             static_cast<int>(width));
    }
    ReadPrintLayout(m_layout);
    ReloadRows();
    // Told with a null object, other views of the camera learn that this list has its rows.
    m_camera.NotifyViews(this, HINT_IMAGEADDED, nullptr);
    m_header.Attach(m_list);
    ShowSortArrow();
}

void CQMListView::ShowSortArrow() {
    // m_sort holds a column number plus one, positive for ascending and negative for descending;
    // e.g. -2 puts a descending arrow on column 1.
    m_header.SetSortColumn(std::abs(m_sort) - 1, m_sort > 0);
}

// Records the worker has still to delete stay out of the rows; a reload keeps the view's order.
void CQMListView::ReloadRows() {
    // Rebuilds m_rows from the camera's images, clears the control's selection and focus and gives
    // it the full count at once.
    m_rows.clear();
    m_rows.reserve(m_camera.GetImages().size());
    for (const auto& record : m_camera.GetImages()) {
        if (!(record->m_flags.load() & IEF_DELETE)) {
            m_rows.push_back(record.get());
        }
    }
    // With m_sort 2 (column 1 ascending) the store's own order is used as it is, without sorting.
    if (m_sort != 2) {
        SortListRows(m_rows, m_sort);
    }
    m_currentRow = -1;
    if (m_list) {
        m_list->SetItemState(-1, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        m_list->SetItemCount(static_cast<long>(m_rows.size()));
        m_list->Refresh();
    }
}

// Hint 0 reloads every row and tells other views; an added record is merged into place without a
// reload; other hints are ignored here.
void CQMListView::OnUpdate(CImageStoreView*, LPARAM hint, CStoreObject* object) {
    if (hint == 0) {
        ReloadRows();
        m_camera.NotifyViews(this, HINT_IMAGEADDED, nullptr);
    } else if (hint == HINT_IMAGEADDED && object) {
        InsertSorted(static_cast<CImageEntry*>(object));
        UpdateStatusText();
    }
}

// Rows the control reports as selected that lie past m_rows are dropped, so callers may index
// m_rows with every result.
std::vector<long> CQMListView::GetSelectedRows() const {
    std::vector<long> selected;
    if (!m_list) {
        return selected;
    }
    for (long row = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
         row = m_list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        if (row < static_cast<long>(m_rows.size())) {
            selected.push_back(row);
        }
    }
    return selected;
}

// The full paths of the selected records, in row order.
std::vector<std::string> CQMListView::GetSelectedPaths() const {
    std::vector<std::string> paths;
    for (long row : GetSelectedRows()) {
        paths.push_back(m_rows[row]->GetFullPath());
    }
    return paths;
}

// The control keeps selection by row number, so a change of rows carries the selected records
// over by hand.
void CQMListView::SetRowCount(const std::vector<CImageEntry*>& keepSelected) {
    if (!m_list) {
        return;
    }
    // Raised for the whole call and lowered on any exit, so the selection changes below do not
    // trigger OnView.
    m_selectingRows = true;
    wxON_BLOCK_EXIT_SET(m_selectingRows, false);
    // Row -1 clears the selection on every row before the new count, so no old row number stays
    // selected.
    m_list->SetItemState(-1, 0, wxLIST_STATE_SELECTED);
    m_list->SetItemCount(static_cast<long>(m_rows.size()));
    for (CImageEntry* record : keepSelected) {
        // A record that is no longer among the rows is left unselected.
        const auto found = std::find(m_rows.begin(), m_rows.end(), record);
        if (found != m_rows.end()) {
            m_list->SetItemState(found - m_rows.begin(), wxLIST_STATE_SELECTED,
                                 wxLIST_STATE_SELECTED);
        }
    }
    m_list->Refresh();
}

// A record already in the rows is not added twice.
void CQMListView::InsertSorted(CImageEntry* record) {
    if (std::find(m_rows.begin(), m_rows.end(), record) != m_rows.end()) {
        return;
    }
    // The current row is held as its record so that m_currentRow can follow it after the insert
    // shifts row numbers.
    const CImageEntry* current =
        m_currentRow >= 0 && m_currentRow < static_cast<long>(m_rows.size()) ? m_rows[m_currentRow]
                                                                             : nullptr;
    const size_t place = FindListRowPosition(m_rows, record, m_sort);
    m_rows.insert(m_rows.begin() + static_cast<long>(place), record);
    if (current) {
        m_currentRow = std::find(m_rows.begin(), m_rows.end(), current) - m_rows.begin();
    }
    if (m_list) {
        ShowNewRow(static_cast<long>(place));
    }
}

// A new count makes wxWidgets' generic list lay itself out and repaint every row it shows and
// its header, which with cameras saving two pictures a second was most of what a picture cost
// the GUI thread; so does a new range of its scroll bar (GTK lays the scrolled window out
// again). So the control learns of rows below what it shows when it needs them (ShowAllRows)
// or, for its scroll bar, a little later in one go; a row in view repaints the rows from it
// down. Selected and focused rows move down with their records.
void CQMListView::ShowNewRow(long place) {
    // known is the count the control has, count the count the view has; they differ while rows are
    // held back.
    const long known = m_list->GetItemCount();
    const long count = static_cast<long>(m_rows.size());
    std::vector<long> moved;
    if (place < known) {
        // Starting after place - 1 finds every selected row at or after place; those move down by
        // one.
        for (long row = m_list->GetNextItem(place - 1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
             row >= 0; row = m_list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
            moved.push_back(row);
        }
    }
    const long focused = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
    // The focused row moves too when it is at or after the insert; -1 (no focus) never moves.
    const bool focusMoves = focused >= place;
    const long lastMoved = std::max(moved.empty() ? -1 : moved.back(), focusMoves ? focused : -1);
    // The count is held back only while every moved selection and focus fits inside what the
    // control knows and the first unknown row lies below the visible area. E.g. known 100, insert
    // at 10, focus at 40: 41 < 100, so if row 100 is out of sight the control keeps 100 rows and
    // learns of 101 later.
    const bool keepCount = known > 0 && lastMoved + 1 < known && IsBelowView(known);
    if (!keepCount) {
        m_list->SetItemCount(count);
    }
    m_selectingRows = true;
    wxON_BLOCK_EXIT_SET(m_selectingRows, false);
    // From the last moved row back, so a row's selection is not cleared just after the row above
    // set it.
    for (auto row = moved.rbegin(); row != moved.rend(); ++row) {
        m_list->SetItemState(*row, 0, wxLIST_STATE_SELECTED);
        m_list->SetItemState(*row + 1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    if (focusMoves) {
        m_list->SetItemState(focused + 1, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
    }
    if (keepCount) {
        if (place < known) {
            // Rows from the insert to the last known one show different records now and are
            // repainted; rows past known are not.
            m_list->RefreshItems(place, known - 1);
        }
        // One timer serves a burst of inserts: a running one is not restarted, so the count
        // catches up at most 2 seconds after the first held-back row.
        if (!m_rowsCatchUp.IsRunning()) {
            m_rowsCatchUp.StartOnce(kRowsCatchUpMs);
        }
    }
}

// Whether the row's top is at or below the bottom of the control's window.
bool CQMListView::IsBelowView(long row) const {
    // Measured by the bottom of the row before, so a row past the control's count can be tested;
    // row 0, or a row whose predecessor has no rectangle, is never below.
    wxRect above;
    return row > 0 && m_list->GetItemRect(row - 1, above) &&
           above.GetBottom() + 1 >= m_list->GetClientSize().y;
}

// Before the view moves or a row is chosen by number, the control takes the rows it was not
// told of.
void CQMListView::ShowAllRows() {
    // Does nothing when the counts already agree, so calling it often costs no relayout.
    const long count = static_cast<long>(m_rows.size());
    if (m_list && m_list->GetItemCount() != count) {
        m_list->SetItemCount(count);
    }
}

// Only columns 0..2 sort; the selected records are kept across the new order.
void CQMListView::OnColumnClick(int column) {
    if (column < 0 || column > 2) {
        return;
    }
    wxBusyCursor wait;
    std::vector<CImageEntry*> selected;
    for (long row : GetSelectedRows()) {
        selected.push_back(m_rows[row]);
    }
    const int next = NextListSort(m_sort, column);
    // Clicking the sorted column again flips the direction, so reversing the rows gives the same
    // order as a new sort at less cost.
    if (next == -m_sort) {
        std::reverse(m_rows.begin(), m_rows.end());
    } else {
        SortListRows(m_rows, next);
    }
    m_sort = next;
    m_currentRow = -1;
    SetRowCount(selected);
    ShowSortArrow();
}

void CQMListView::OnDelete() {
    // Nothing happens without a selection or a control.
    const std::vector<long> selected = GetSelectedRows();
    if (selected.empty() || !m_list) {
        return;
    }
    wxBusyCursor wait;
    // Freezing keeps the control from painting between the erases and the new count.
    m_list->Freeze();
    // From the last selected row back, so the numbers of the rows still to go stay put.
    for (auto row = selected.rbegin(); row != selected.rend(); ++row) {
        // The flag tells the worker to delete the picture; the row goes at once, the record only
        // when the worker posts back.
        m_rows[*row]->m_flags.fetch_or(IEF_DELETE);
        m_rows.erase(m_rows.begin() + *row);
    }
    m_currentRow = -1;
    SetRowCount({});
    m_list->Thaw();
    // Hint 0 makes the other views reload without the flagged records.
    m_camera.NotifyViews(this, 0, nullptr);
    m_camera.RestartImageWorker();
    // The row after the last selected one now sits at back - size + 1; e.g. selected 2, 3 and 5
    // give 5 - 3 + 1 = 3, which holds what was row 6.
    FocusRowInPlaceOfRemoved(selected.back() - static_cast<long>(selected.size()) + 1);
}

// The row after the ones gone takes the focus but not the selection (a second Delete deletes
// nothing the user did not choose) and shows in the View Window, its number in the status bar.
void CQMListView::FocusRowInPlaceOfRemoved(long row) {
    // Past the end the last row takes the place; with no rows left only the status text changes.
    row = std::min<long>(row, static_cast<long>(m_rows.size()) - 1);
    if (row >= 0 && m_list) {
        m_selectingRows = true;
        wxON_BLOCK_EXIT_SET(m_selectingRows, false);
        m_currentRow = row;
        m_list->SetItemState(row, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
        m_list->EnsureVisible(row);
        m_camera.NotifyViews(this, HINT_SELECTIMAGE, m_rows[row]);
    }
    UpdateStatusText();
}

// True only when this view's child frame has a playback pane currently showing this record.
bool CQMListView::IsShownInViewWindow(const CImageEntry* record) const {
    auto* frame = dynamic_cast<CChildFrame*>(GetFrame());
    return frame && frame->GetPlaybackPane() &&
           frame->GetPlaybackPane()->GetCurrentRecord() == record;
}

// A finished worker deletion: the row and record go and the picture file is removed too.
LRESULT CQMListView::OnImageDone(WPARAM wParam, LPARAM lParam) {
    TakeBackRecord(reinterpret_cast<CImageEntry*>(wParam), static_cast<long>(lParam), true);
    return 0;
}

// The picture is already gone: the row and record go but no file is removed.
LRESULT CQMListView::OnImageGone(WPARAM wParam, LPARAM lParam) {
    TakeBackRecord(reinterpret_cast<CImageEntry*>(wParam), static_cast<long>(lParam), false);
    return 0;
}

// A record without the delete flag only has its row repainted, if the control knows that row.
void CQMListView::TakeBackRecord(CImageEntry* record, long index, bool deleteFile) {
    const auto row = std::find(m_rows.begin(), m_rows.end(), record);
    const std::uint16_t flags = record->m_flags.load();
    if (!(flags & IEF_DELETE)) {
        if (row != m_rows.end() && m_list && row - m_rows.begin() < m_list->GetItemCount()) {
            m_list->RefreshItem(row - m_rows.begin());
        }
        return;
    }
    if (row != m_rows.end()) {
        const long rowIndex = row - m_rows.begin();
        const bool shown = IsShownInViewWindow(record);
        m_rows.erase(row);
        // The control is told of the removal only for a row it knows; a held-back row just leaves
        // m_rows.
        if (m_list && rowIndex < m_list->GetItemCount()) {
            m_list->DeleteItem(rowIndex);
        }
        // The retention took the picture the user looks at: the next one takes its place.
        // Either way the numbers after the row changed.
        if (shown) {
            FocusRowInPlaceOfRemoved(rowIndex);
        } else {
            UpdateStatusText();
        }
    }
    // Still held by a mail or an upload: only the row goes now, the record once they are done.
    if (flags != IEF_DELETE) {
        return;
    }
    m_currentRow = -1;
    const auto& images = m_camera.GetImages();
    // The posted index is used only if it still names this record; otherwise the store is
    // searched, and a record no longer there ends the call.
    if (index < 0 || index >= static_cast<long>(images.size()) || images[index].get() != record) {
        const auto found = std::find_if(images.begin(), images.end(), [record](const auto& image) {
            return image.get() == record;
        });
        index = found == images.end() ? -1 : static_cast<long>(found - images.begin());
    }
    if (index < 0) {
        return;
    }
    // Other views drop the record and its event count falls before the store removes it, so the
    // record is still valid for both.
    m_camera.NotifyViews(this, HINT_IMAGEREMOVED, record);
    m_camera.CountImage(record->m_eventType, FALSE);
    if (deleteFile) {
        std::remove(record->GetFullPath().c_str());
    }
    m_camera.RemoveImage(static_cast<int>(index));
}

// Another window asks for this camera's image list; the answer is built from the camera alone.
LRESULT CQMListView::CopyImageList(WPARAM wParam, LPARAM) {
    return AnswerImageListRequest(wParam, m_camera);
}

// The count of rows shown, which leaves out records waiting to be deleted.
LRESULT CQMListView::GetImageCount(WPARAM, LPARAM) {
    return static_cast<LRESULT>(m_rows.size());
}

// A worker posts this on every full-disk pass; while its notice shows, a repeat is counted in it.
LRESULT CQMListView::OnDiskFull(WPARAM wParam, LPARAM) {
    // The camera's actions stop, and the notice gives the number the worker posted.
    m_camera.m_actionHandler.Stop();
    qm::ShowNotice("disk full", m_camera.GetTitle(),
                   qm::FormatString(IDS_DISK_FULL, static_cast<int>(wParam)));
    return 0;
}

LRESULT CQMListView::OnSaveFailed(WPARAM wParam, LPARAM) {
    // A save failure posted without an error number is reported as EIO.
    const int error = wParam != 0 ? static_cast<int>(wParam) : EIO;
    std::string reason = GetSystemErrorText(static_cast<DWORD>(error));
    // Trailing white space is cut from the system's text so it sits inside the sentence of the
    // notice.
    while (!reason.empty() && std::isspace(static_cast<unsigned char>(reason.back()))) {
        reason.pop_back();
    }
    qm::ShowNotice("pictures not written", m_camera.GetTitle(),
                   qm::FormatString(IDS_PICTURES_NOT_WRITTEN, m_camera.GetTitle().c_str(),
                                    m_camera.GetImageDir().c_str(), reason.c_str()));
    return 0;
}

// The worker is stopped while the records are read again, and only a running worker asks: one
// stopped meanwhile (the camera's settings are open) leaves the store to whoever stopped it.
void CQMListView::OnImageFolderBack() {
    // Only the first of several messages stops a running worker; later ones find it stopped and
    // return.
    if (!m_worker.IsRunning()) {
        return;
    }
    ControlWorkerThread(kStopWorker);
    m_camera.ReadImageFolderAgain();
    ControlWorkerThread(kStartWorker);
}

// kStopWorker signals the host and waits for the thread to end; kStartWorker starts one only when
// none runs and a list window exists; any other mode does nothing.
void CQMListView::ControlWorkerThread(int mode) {
    if (mode == kStopWorker) {
        m_host.Stop();
        m_worker.Join();
        return;
    }
    if (mode == kStartWorker && !m_worker.IsRunning() && m_host.m_listView) {
        // The stop signal and ended flag left by the last stop are reset before the thread starts,
        // or the new worker would see itself stopped.
        m_host.m_stop.Reset();
        m_host.m_ended.store(false);
        m_worker.Start([this] { ImageWorkerThread(m_host); });
    }
}

// Moves the current row to the first, last, previous or next record and tells the other views
// which to show; returns null when there is no such row. Other values of which keep the current
// row.
CImageEntry* CQMListView::SelectImage(const CImageEntry* record, int which) {
    if (m_rows.empty() || !m_list) {
        return nullptr;
    }
    ShowAllRows();
    const long count = static_cast<long>(m_rows.size());
    long row = m_currentRow;
    if (which == kSelectFirst) {
        row = 0;
    } else if (which == kSelectLast) {
        row = count - 1;
    } else if (which == kSelectPrevious || which == kSelectNext) {
        // The current row is used when it still holds the record; otherwise the record is looked
        // for, and one not found gives count, which ends as -1 and returns null.
        long at = m_currentRow >= 0 && m_currentRow < count && m_rows[m_currentRow] == record
                      ? m_currentRow
                      : static_cast<long>(std::find(m_rows.begin(), m_rows.end(), record) -
                                          m_rows.begin());
        // E.g. Previous from row 0 gives -1 and Next from the last row gives count, both returning
        // null with the current row unchanged.
        row = at >= count ? -1 : at + (which == kSelectNext ? 1 : -1);
    }
    if (m_currentRow >= 0 && m_currentRow < count) {
        // The row that was current is repainted before the current row changes.
        m_list->RefreshItem(m_currentRow);
    }
    if (row < 0 || row >= count) {
        return nullptr;
    }
    m_currentRow = row;
    m_list->SetItemState(row, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
    m_list->EnsureVisible(row);
    // The status bar is the camera's in front; the tab strip is shown while its page is.
    CMainFrame* frame = CMainFrame::Get();
    // The status text is set only while the list's page is on screen.
    if (frame && m_list->GetParent()->IsShownOnScreen()) {
        frame->SetStatusText(
            qm::FormatString(IDS_IMAGE_COUNT, static_cast<int>(row + 1), static_cast<int>(count)));
    }
    CImageEntry* selected = m_rows[row];
    m_camera.NotifyViews(this, HINT_SELECTIMAGE, selected);
    return selected;
}

// Writes to the main frame's status bar only while the list is on screen.
void CQMListView::UpdateStatusText() {
    if (!m_list || !m_list->IsShownOnScreen()) {
        return;
    }
    const std::vector<long> selected = GetSelectedRows();
    const int count = static_cast<int>(m_rows.size());
    // Without a selection, the focused row: the one the View Window shows after a delete.
    const long focused = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
    std::string text;
    // One selection gives its position, several give how many of all, none gives the focused row,
    // an empty list gives Ready; rows with neither selection nor focus leave the status bar as it
    // was.
    if (selected.size() == 1) {
        text = qm::FormatString(IDS_IMAGE_COUNT, static_cast<int>(selected.front() + 1), count);
    } else if (selected.size() >= 2) {
        text = qm::FormatString(IDS_SELECTED_OF, static_cast<int>(selected.size()), count);
    } else if (focused >= 0 && focused < count) {
        text = qm::FormatString(IDS_IMAGE_COUNT, static_cast<int>(focused + 1), count);
    } else if (count == 0) {
        text = qm::LoadString(IDS_READY);
    }
    CMainFrame* frame = CMainFrame::Get();
    if (!text.empty() && frame) {
        frame->SetStatusText(text);
    }
}

// Deactivating stores the selection in the records, since rows may change while another view is
// active; activating puts it back by record and clears the marks. Activation between the same view
// does nothing.
void CQMListView::OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) {
    if (activeView == deactiveView || !m_list) {
        return;
    }
    if (!activate) {
        for (long row : GetSelectedRows()) {
            m_rows[row]->m_selected = true;
        }
        return;
    }
    ShowAllRows();
    auto* frame = dynamic_cast<CChildFrame*>(GetFrame());
    const CImageEntry* shown =
        frame && frame->GetPlaybackPane() ? frame->GetPlaybackPane()->GetCurrentRecord() : nullptr;
    m_selectingRows = true;
    wxON_BLOCK_EXIT_SET(m_selectingRows, false);
    m_list->SetItemState(-1, 0, wxLIST_STATE_SELECTED);
    for (size_t row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row]->m_selected) {
            m_rows[row]->m_selected = false;
            m_list->SetItemState(static_cast<long>(row), wxLIST_STATE_SELECTED,
                                 wxLIST_STATE_SELECTED);
        }
    }
    // The record shown in the playback pane gets the focus and is scrolled into view.
    const auto found = std::find(m_rows.begin(), m_rows.end(), shown);
    if (shown && found != m_rows.end()) {
        const long row = found - m_rows.begin();
        m_list->SetItemState(row, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
        m_list->EnsureVisible(row);
    }
    // The tab gave the list the focus before its rows were selected.
    UpdateStatusText();
}

// Shows the first selected record and sets the current row to it; with nothing selected the pane
// is still shown but no record is sent.
void CQMListView::OnView(bool updateStatus) {
    auto* frame = dynamic_cast<CChildFrame*>(GetFrame());
    // A picture the user chose stays in the pane: the slide show lets go of first and latest.
    if (frame && frame->GetPlaybackPane()) {
        frame->GetPlaybackPane()->SetButtonState(0);
    }
    const std::vector<long> selected = GetSelectedRows();
    if (!selected.empty()) {
        m_currentRow = selected.front();
        m_camera.NotifyViews(this, HINT_SELECTIMAGE, m_rows[selected.front()]);
    }
    // The picture shows in the camera window's playback pane, which comes out if it was hidden.
    if (frame && frame->GetPlaybackPane()) {
        wxAuiPaneInfo& pane = frame->GetDockManager().GetPane(frame->GetPlaybackPane());
        if (pane.IsOk() && !pane.IsShown()) {
            pane.Show();
            frame->GetDockManager().Update();
        }
    }
    if (updateStatus) {
        UpdateStatusText();
    }
}

void CQMListView::OnListKeyDown(wxListEvent& event) {
    // The control moves its focus after this event, over every row.
    ShowAllRows();
    const int key = event.GetKeyCode();
    if (!m_list || (key != WXK_UP && key != WXK_DOWN)) {
        event.Skip();
        return;
    }
    // Predicts the row Up or Down moves the focus to and shows it; at either end, or with no
    // focused row, nothing is sent. Skip lets the control move its focus as usual.
    const long focused = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
    const long row = focused + (key == WXK_UP ? -1 : 1);
    if (focused >= 0 && row >= 0 && row < static_cast<long>(m_rows.size())) {
        m_currentRow = row;
        m_camera.NotifyViews(this, HINT_SELECTIMAGE, m_rows[row]);
    }
    event.Skip();
}

// A right click on a row focuses it without changing the selection; clicks outside any row open no
// menu.
void CQMListView::OnRightClick(wxListEvent& event) {
    if (!m_list || event.GetIndex() < 0) {
        return;
    }
    m_list->SetItemState(event.GetIndex(), wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
    // The popup menu is owned here and freed after PopupMenuHeld returns.
    const std::unique_ptr<wxMenu> menu(MakeEditMenu());
    PopupMenuHeld(*m_list, *menu, wxDefaultPosition);
}

void CQMListView::OnSelectAll() {
    if (m_list && !m_rows.empty()) {
        ShowAllRows();
        m_selectingRows = true;
        wxON_BLOCK_EXIT_SET(m_selectingRows, false);
        // Row -1 selects every row the control knows, which ShowAllRows just made all of them.
        m_list->SetItemState(-1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        UpdateStatusText();
    }
}

// File managers take a copied file list in these two forms; the clipboard is emptied first.
void CQMListView::OnCopy() {
    const std::vector<std::string> paths = GetSelectedPaths();
    if (paths.empty()) {
        return;
    }
    // If the clipboard cannot be opened, nothing is copied.
    wxClipboardLocker locker;
    if (!locker) {
        return;
    }
    wxTheClipboard->Clear();
    // The composite takes ownership of each part, and SetData hands the whole to the clipboard, so
    // none is freed here.
    auto* both = new wxDataObjectComposite;
    for (const auto& [format, text] :
         {std::pair{"text/uri-list", BuildUriList(paths)},
          std::pair{"x-special/gnome-copied-files", BuildGnomeCopiedFiles(paths)}}) {
        auto* data = new wxCustomDataObject(wxDataFormat(format));
        // The text is stored without a terminating null byte.
        data->SetData(text.size(), text.data());
        both->Add(data);
    }
    wxTheClipboard->SetData(both);
}

void CQMListView::OnOpen() {
    const std::vector<std::string> paths = GetSelectedPaths();
    const int count = static_cast<int>(paths.size());
    // Only more than kOpenWithoutAsking pictures ask first; anything but Yes opens none.
    if (count > kOpenWithoutAsking &&
        qm::MessageBox(qm::FormatString(IDS_OPEN_MANY_IMAGES, count),
                       qm::MB_YESNO | qm::MB_ICONQUESTION) != qm::IDYES) {
        return;
    }
    for (const auto& path : paths) {
        // Each file opens in its own detached xdg-open process.
        qm::StartDetachedProcess({"xdg-open", path});
    }
}

void CQMListView::OnCreateAvi() {
    // The selected paths go with the camera's motion check period; without a control there is no
    // parent window.
    RunCreateAviCommand(m_list ? wxGetTopLevelParent(m_list) : nullptr, GetSelectedPaths(),
                        m_camera.Records().Capture().m_motionCheckPeriod);
}

void CQMListView::OnPrintSetup() {
    CPrintConfigDlg dialog(m_list ? wxGetTopLevelParent(m_list) : nullptr, m_layout);
    // The layout changes only when the dialog ends with OK.
    if (dialog.ShowModal() == wxID_OK) {
        m_layout = dialog.GetLayout();
    }
}

// Runs the edit, view, video and print commands; any other id is skipped so another handler may
// take it.
void CQMListView::OnMenu(wxCommandEvent& event) {
    switch (static_cast<UINT>(event.GetId())) {
    case ID_EDIT_DELETE:
        OnDelete();
        break;
    case ID_EDIT_COPY:
        OnCopy();
        break;
    case ID_EDIT_SELECT_ALL:
        OnSelectAll();
        break;
    case ID_FILE_OPEN_SELECTED:
        OnOpen();
        break;
    case ID_LIST_VIEW:
        OnView(false);
        break;
    case ID_CREATE_AVI:
        OnCreateAvi();
        break;
    case ID_FILE_PRINT_SETUP:
        OnPrintSetup();
        break;
    case ID_FILE_PRINT:
        OnFilePrint(true);
        break;
    case ID_FILE_PRINT_DIRECT:
        OnFilePrint(false);
        break;
    case ID_FILE_PRINT_PREVIEW:
        OnFilePrintPreview();
        break;
    default:
        event.Skip();
        break;
    }
}

// Delete, Copy, Open and View need a selection; the rest are always on; other ids are skipped.
void CQMListView::OnUpdateMenu(wxUpdateUIEvent& event) {
    const bool hasSelection = m_list && m_list->GetSelectedItemCount() > 0;
    switch (static_cast<UINT>(event.GetId())) {
    case ID_EDIT_DELETE:
    case ID_EDIT_COPY:
    case ID_FILE_OPEN_SELECTED:
    case ID_LIST_VIEW:
        event.Enable(hasSelection);
        break;
    case ID_EDIT_SELECT_ALL:
    case ID_CREATE_AVI:
    case ID_FILE_PRINT_SETUP:
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_DIRECT:
    case ID_FILE_PRINT_PREVIEW:
        event.Enable(true);
        break;
    default:
        event.Skip();
        break;
    }
}

// Resets the skip flag so a handled command reads as taken: returns true only when OnMenu or
// OnUpdateMenu did not skip it, and false for every other event type.
bool CQMListView::TakeCommand(wxEvent& event) {
    if (event.GetEventType() == wxEVT_MENU) {
        auto& command = static_cast<wxCommandEvent&>(event);
        command.Skip(false);
        OnMenu(command);
        return !command.GetSkipped();
    }
    if (event.GetEventType() == wxEVT_UPDATE_UI) {
        auto& update = static_cast<wxUpdateUIEvent&>(event);
        update.Skip(false);
        OnUpdateMenu(update);
        return !update.GetSkipped();
    }
    return false;
}
