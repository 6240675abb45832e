#pragma once

#include "platform/gui/message_event.h"
#include "settings/gui/property_sheet.h"
#include "shell/multiview_layout.h"

#include <vector>

class CLayoutEditCtrl;
class CQuillmereDoc;
class wxCheckBox;
class wxListBox;

// The "Multiview Configuration" page of the program settings: whether the multiview window is
// shown, which open cameras it holds, and where, edited on the screen in miniature.
class CProgPropMultiView : public CPropertyPage {
public:
    static constexpr int kEnableId = 1062;
    static constexpr int kDocumentsId = 1036;
    static constexpr int kPlaceholderId = 1179;

    CProgPropMultiView();

    bool OnInitDialog() override;
    bool OnApply() override;
    void OnSelChangeDocuments();
    LRESULT OnChange(WPARAM wParam, LPARAM lParam);

    CLayoutEditCtrl* GetEditor() const { return m_editor; }
    wxCheckBox* GetEnableBox() const { return m_enable; }
    wxListBox* GetDocumentList() const { return m_documents; }

protected:
    void CreateControls() override;

private:
    CQuillmereDoc* DocumentOf(unsigned item) const;

    wxCheckBox* m_enable = nullptr;
    wxListBox* m_documents = nullptr;
    CLayoutEditCtrl* m_editor = nullptr;
    // The stored cells of cameras not open now, in screen coordinates: the page cannot show them,
    // but Apply keeps them for the next time those cameras are open.
    std::vector<MultiviewCell> m_closedCells;

    wxDECLARE_EVENT_TABLE();
};
