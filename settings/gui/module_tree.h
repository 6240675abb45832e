#pragma once

#include "settings/gui/module.h"
#include "settings/gui/module_block_view.h"

#include <functional>
#include <string>
#include <vector>
#include <wx/treectrl.h>

class CQuillmereDoc;
class CRightFrame;

// The page tree of the module settings window: for every open camera its settings groups and
// pages, then the program-wide ones. It owns the pages, backs the cameras' records up as it is
// made and keeps or restores them on Apply and on closing.
class CLeftView : public wxTreeCtrl, public CModulePageTree {
public:
    static constexpr int kDocumentImage = 0;
    static constexpr int kPageImage = 2;

    // Builds the tree for every open camera; the frame's camera is expanded, the others not.
    CLeftView(wxWindow* parent, CRightFrame& pages, CModuleHost& host, CQuillmereDoc* frameDoc);
    ~CLeftView() override;

    // Appends an item under parent; an empty text takes the page's name. Takes the page.
    wxTreeItemId InsertPage(CQuillmereDoc* doc, const std::string& text, int image, CModule* page,
                            const wxTreeItemId& parent);
    // Every page, a parent before its children.
    void CollectPages(std::vector<CModule*>& pages) const;
    BOOL SelectPage(CModule* page) override;
    CModule* GetSelectedPage() override;
    CModule* FindPageForBlock(int blockId, CModule* after) override;
    // Apply: the pages' own work and the backups taken from the live records of every edited
    // camera. Revert: the live records restored from the backups. Apply keeps nothing and
    // answers false while a page holds an entry it cannot take; that page is shown.
    bool ApplyChanges(BOOL apply);
    // Deletes every item and page; the window is closing.
    void DeletePages();

    // Called after a selection has been shown (the frame sets its caption and redraws).
    std::function<void(CModule*)> m_onPageShown;

private:
    void BuildDocumentItems(CQuillmereDoc* doc, bool expand);
    void BuildGlobalItems();
    void OnSelChanged(wxTreeEvent& event);
    void OnDeleteItem(wxTreeEvent& event);
    void CollectFrom(const wxTreeItemId& item, std::vector<CModule*>& pages) const;
    void RevertDocument(CQuillmereDoc& doc);

    CRightFrame& m_pages;
    CModuleHost& m_host;
};
