/*
 * Builds and drives the tree of settings pages: one branch of pages for each open document, then
 * one branch of global pages. Each item carries a PageItemData, whose page pointer is null for
 * group items. Selecting an item shows its page in the page frame, or the first page below it for
 * a group. The constructor backs up each document's records. ApplyChanges later either validates
 * and applies the pages and takes a new backup, or restores the backup and restarts capture.
 * Deleting items removes their pages from the frame.
 */
#include "settings/gui/module_tree.h"

#include "engine/app_services.h"
#include "engine/gui/capture_wnd.h"
#include "engine/quillmere_doc.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "settings/document_logo.h"
#include "settings/gui/module_bound_pages.h"
#include "settings/gui/module_capture.h"
#include "settings/gui/module_config_frame.h"
#include "settings/gui/module_ext_inputs.h"
#include "settings/gui/module_mail.h"
#include "settings/gui/module_motion.h"
#include "settings/gui/module_program_link.h"
#include "settings/gui/module_source.h"
#include "settings/gui/module_time_switch.h"
#include "settings/gui/module_title_logo.h"

#include <set>
#include <wx/artprov.h>
#include <wx/imaglist.h>

namespace {

// The tree owns a page through its item.
class PageItemData : public wxTreeItemData {
public:
    // A null page marks a group item, which has no page of its own.
    explicit PageItemData(CModule* page) : m_page(page) {}
    CModule* m_page;
};

std::string ItemText(UINT id) {
    return qm::LoadString(id);
}

} // namespace

CLeftView::CLeftView(wxWindow* parent, CRightFrame& pages, CModuleHost& host,
                     CQuillmereDoc* frameDoc)
    : wxTreeCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE),
      m_pages(pages), m_host(host) {
    auto* images = new wxImageList(16, 16);
    const wxSize size(16, 16);
    images->Add(wxArtProvider::GetBitmap(wxART_FOLDER, wxART_OTHER, size));
    images->Add(wxArtProvider::GetBitmap(wxART_FOLDER_OPEN, wxART_OTHER, size));
    images->Add(wxArtProvider::GetBitmap(wxART_NORMAL_FILE, wxART_OTHER, size));
    AssignImageList(images);
    // The root is hidden and holds only the top-level items.
    AddRoot("");

    for (CQuillmereDoc* doc = CAppServices::GetFirstDocument(); doc;
         doc = CAppServices::GetNextDocument(doc)) {
        // This backup, taken before any page is shown, is what Cancel restores and Apply replaces.
        doc->Records().Backup();
        // Only the document that the dialog was opened from stays expanded.
        BuildDocumentItems(doc, doc == frameDoc);
    }
    BuildGlobalItems();
    Bind(wxEVT_TREE_SEL_CHANGED, &CLeftView::OnSelChanged, this);
    Bind(wxEVT_TREE_DELETE_ITEM, &CLeftView::OnDeleteItem, this);
}

CLeftView::~CLeftView() {
    DeletePages();
}

void CLeftView::DeletePages() {
    if (GetRootItem().IsOk()) {
        DeleteChildren(GetRootItem());
    }
}

void CLeftView::BuildDocumentItems(CQuillmereDoc* doc, bool expand) {
    const wxTreeItemId root = GetRootItem();
    const wxTreeItemId top =
        InsertPage(doc, doc->GetTitle(), kDocumentImage, new CModuleCameraStart, root);
    // An empty label makes InsertPage use the page's own name.
    InsertPage(doc, "", kPageImage, new CModuleSource, top);
    InsertPage(doc, "", kPageImage, new CModuleTitleLogo, top);
    InsertPage(doc, "", kPageImage, new CModuleCapture, top);
    InsertPage(doc, "", kPageImage, new CModuleTimeSwitch, top);
    InsertPage(doc, "", kPageImage, new CModuleExtSwitch, top);
    // Groups have no page; selecting one shows the first page below it.
    const wxTreeItemId events =
        InsertPage(doc, ItemText(IDS_MODULE_ITEM_EVENTS), kPageImage, nullptr, top);
    const wxTreeItemId motion =
        InsertPage(doc, ItemText(IDS_MODULE_ITEM_MOTION), kPageImage, new CModuleMotion, events);
    InsertPage(doc, ItemText(IDS_MODULE_ITEM_MASK), kPageImage, new CModule(196), motion);
    InsertPage(doc, ItemText(IDS_MODULE_ITEM_TRIGGER), kPageImage, new CModuleExtTrigger, events);
    InsertPage(doc, ItemText(IDS_MODULE_ITEM_SCHEDULED), kPageImage, new CModuleScheduledCapture,
               events);
    const wxTreeItemId actions =
        InsertPage(doc, ItemText(IDS_MODULE_ITEM_ACTIONS), kPageImage, nullptr, top);
    InsertPage(doc, ItemText(IDS_MODULE_ITEM_SAVE_IMAGE), kPageImage, new CModuleSaveImage,
               actions);
    InsertPage(doc, ItemText(IDS_MODULE_ITEM_AVI), kPageImage, new CModuleAvi, actions);
    InsertPage(doc, "", kPageImage, new CModuleMailSettings, actions);
    InsertPage(doc, ItemText(IDS_MODULE_ITEM_MESSAGE), kPageImage, new CModuleMessage, actions);
    InsertPage(doc, ItemText(IDS_MODULE_ITEM_RUN), kPageImage, new CModuleRunProgram, actions);
    const wxTreeItemId upload = InsertPage(doc, ItemText(IDS_MODULE_ITEM_UPLOAD), kPageImage,
                                           new CModuleUploadStart, actions);
    InsertPage(doc, ItemText(IDS_MODULE_ITEM_UPLOAD_CONTENTS), kPageImage,
               new CModuleUploadContents, upload);
    InsertPage(doc, ItemText(IDS_MODULE_ITEM_UPLOAD_DESTINATION), kPageImage,
               new CModuleUploadDestination, upload);
    InsertPage(doc, ItemText(IDS_MODULE_ITEM_OTHERS), kPageImage, new CModuleOthers, actions);
    if (expand) {
        Expand(top);
    } else {
        // InsertPage has already expanded each parent, so the other documents are collapsed again
        // here.
        CollapseAllChildren(top);
    }
}

void CLeftView::BuildGlobalItems() {
    // Global pages have no document, so ApplyChanges skips them when it handles documents.
    const wxTreeItemId global =
        InsertPage(nullptr, ItemText(IDS_MODULE_ITEM_GLOBAL), kPageImage, nullptr, GetRootItem());
    InsertPage(nullptr, "", kPageImage, new CModuleDialUp, global);
    // Three link pages of the same type, told apart only by their labels.
    for (UINT text : {IDS_MODULE_ITEM_TASKBAR, IDS_MODULE_ITEM_HTML, IDS_MODULE_ITEM_MULTIVIEW}) {
        InsertPage(nullptr, ItemText(text), kPageImage, new CModuleProgramLink, global);
    }
}

wxTreeItemId CLeftView::InsertPage(CQuillmereDoc* doc, const std::string& text, int image,
                                   CModule* page, const wxTreeItemId& parent) {
    std::string label = text;
    if (page) {
        if (label.empty()) {
            label = page->GetModulName();
        }
        // Label, document and host are set before AppendItem, so the page has them all once it is
        // in the tree.
        page->SetItemText(label);
        page->SetDocument(doc);
        page->SetHost(&m_host);
    }
    const wxTreeItemId item =
        AppendItem(parent, wxString::FromUTF8(label), image, image, new PageItemData(page));
    // The hidden root is left alone; any other parent is expanded so that the new item shows.
    if (parent != GetRootItem()) {
        Expand(parent);
    }
    return item;
}

void CLeftView::CollectFrom(const wxTreeItemId& item, std::vector<CModule*>& pages) const {
    wxTreeItemIdValue cookie;
    // Depth first, each page before the pages below it. Groups add nothing but are still searched.
    for (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk();
         child = GetNextChild(item, cookie)) {
        auto* data = static_cast<PageItemData*>(GetItemData(child));
        if (data && data->m_page) {
            pages.push_back(data->m_page);
        }
        CollectFrom(child, pages);
    }
}

void CLeftView::CollectPages(std::vector<CModule*>& pages) const {
    CollectFrom(GetRootItem(), pages);
}

namespace {

// Every item under item, depth first, a parent before its children.
void CollectItems(const wxTreeCtrl& tree, const wxTreeItemId& item,
                  std::vector<wxTreeItemId>& items) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk();
         child = tree.GetNextChild(item, cookie)) {
        items.push_back(child);
        CollectItems(tree, child, items);
    }
}

} // namespace

BOOL CLeftView::SelectPage(CModule* page) {
    std::vector<wxTreeItemId> items;
    CollectItems(*this, GetRootItem(), items);
    for (const wxTreeItemId& item : items) {
        auto* data = static_cast<PageItemData*>(GetItemData(item));
        // A null page matches the very first item, so SelectPage(nullptr) selects the top of the
        // tree.
        if (!page || (data && data->m_page == page)) {
            SelectItem(item);
            return TRUE;
        }
    }
    return FALSE;
}

CModule* CLeftView::GetSelectedPage() {
    const wxTreeItemId item = GetSelection();
    if (!item.IsOk()) {
        return nullptr;
    }
    auto* data = static_cast<PageItemData*>(GetItemData(item));
    return data ? data->m_page : nullptr;
}

CModule* CLeftView::FindPageForBlock(int blockId, CModule* after) {
    std::vector<CModule*> pages;
    CollectPages(pages);
    // With after given, pages up to and including it are skipped. For pages A, B and C with after
    // B, only C is tested; if after isn't found, nothing is returned.
    bool skipping = after != nullptr;
    for (CModule* page : pages) {
        if (skipping) {
            skipping = page != after;
            continue;
        }
        if (page->HasBlock(blockId)) {
            return page;
        }
    }
    return nullptr;
}

void CLeftView::OnSelChanged(wxTreeEvent& event) {
    // Read before the page is shown, so the tree takes the focus back only if it had it.
    const bool hadFocus = HasFocus();
    auto* data = static_cast<PageItemData*>(GetItemData(event.GetItem()));
    CModule* page = data ? data->m_page : nullptr;
    // A group shows its first page: the page of the item left would otherwise stay under it.
    if (!page) {
        std::vector<CModule*> below;
        CollectFrom(event.GetItem(), below);
        page = below.empty() ? nullptr : below.front();
    }
    if (!page) {
        return;
    }
    m_pages.ShowModuleView(page);
    if (m_onPageShown) {
        m_onPageShown(page);
    }
    if (hadFocus) {
        SetFocus();
    }
}

void CLeftView::OnDeleteItem(wxTreeEvent& event) {
    auto* data = static_cast<PageItemData*>(GetItemData(event.GetItem()));
    if (data && data->m_page) {
        // The frame drops the page, and the pointer is cleared so no later lookup reaches it.
        m_pages.RemoveModuleView(data->m_page);
        data->m_page = nullptr;
    }
}

bool CLeftView::ApplyChanges(BOOL apply) {
    std::vector<CModule*> pages;
    CollectPages(pages);
    if (apply) {
        for (CModule* page : pages) {
            // Only pages whose window exists are checked. The first that refuses is selected, and
            // nothing is applied.
            if (page->GetHandle() && !page->TakeCounts()) {
                SelectPage(page);
                return false;
            }
        }
        for (CModule* page : pages) {
            // Pages of unchanged documents and global pages write nothing.
            if (page->GetDocument() && page->GetDocument()->m_settingsChanged) {
                page->ApplyToDocument();
            }
        }
    }
    std::set<CQuillmereDoc*> done;
    for (CModule* page : pages) {
        CQuillmereDoc* doc = page->GetDocument();
        // The set ensures that each changed document is handled once, however many pages it has.
        if (!doc || !doc->m_settingsChanged || !done.insert(doc).second) {
            continue;
        }
        // Cleared in both cases: after Apply the records match the new backup, and after Cancel
        // they match the old one.
        doc->m_settingsChanged = FALSE;
        if (apply) {
            // The applied state becomes the baseline for the next Cancel.
            doc->Records().Backup();
            doc->SetModifiedFlag();
        } else {
            RevertDocument(*doc);
        }
    }
    return true;
}

void CLeftView::RevertDocument(CQuillmereDoc& doc) {
    // Taken before Restore so that its source fields can be compared with the live ones.
    const CCaptureSettings backup = doc.Records().CaptureBackup();
    CCaptureWnd* capture = nullptr;
    bool sourceDiffers = false;
    doc.Records().Read([&](const CCameraRecordSet& records) {
        const CCaptureSettings& live = records.m_captureSettings;
        capture = live.m_pCaptureWnd;
        // Only a changed device, type or rotation and mirroring needs the source reopened; other
        // differences need only the restart below.
        sourceDiffers = backup.m_deviceName != live.m_deviceName ||
                        backup.m_sourceType != live.m_sourceType ||
                        backup.m_rotateMirror != live.m_rotateMirror;
    });
    if (capture) {
        // Capture is stopped before the records are replaced under it.
        capture->Stop(TRUE);
    }
    doc.Records().Restore();
    doc.Records().Edit(
        [&](CCameraRecordSet& records) { records.m_captureSettings.m_liveSettingsWnd = nullptr; });
    RebuildDocumentLogo(doc);
    if (!capture) {
        return;
    }
    if (sourceDiffers) {
        capture->ReleaseSource();
        const CCaptureSettings live = doc.Records().Capture();
        // The restored source is reopened unless its type is 0 or it is set to disconnect while
        // stopped.
        if (live.m_sourceType != 0 && !live.m_disconnectIfStopped) {
            capture->SetSource(live.m_deviceName, live.m_sourceType);
        }
    }
    // Restarted whenever there is a capture window, because it was stopped above even if the
    // source is unchanged.
    capture->Start();
    RestoreMonitoringState(doc);
}
