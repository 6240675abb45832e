#pragma once

#include "platform/gui/message_event.h"
#include "platform/win_types.h"
#include "settings/gui/field_binder.h"

#include <functional>
#include <string>
#include <vector>
#include <wx/scrolwin.h>

class CCaptureWnd;
class CQuillmereDoc;
class wxBoxSizer;
class wxSizer;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

// A page's control texts in the string table: its template number times this plus the control
// id (labels without a control from 5000, other texts from 6000), so that each template's texts
// stand together.
constexpr UINT kModuleTextStride = 10000;

// What a module page asks of the window that shows it.
class CModuleHost {
public:
    // Keeps (apply) or undoes (revert) the pages' changes of every edited camera. Apply keeps
    // nothing and answers false while a page holds an entry it cannot take (the user was told).
    virtual bool ApplyChanges(BOOL apply) = 0;
    // Closes the window; closing undoes what was not applied.
    virtual void CloseSettingsWindow() = 0;
    // Runs change, which may move the camera's pictures to another image folder, while the
    // camera's image worker waits; a changed folder is then read anew.
    virtual void ChangeImageFolder(CQuillmereDoc& doc, const std::function<void()>& change) = 0;
    // Opens the camera settings sheet of doc on a page (its index). The window's changes are
    // applied first, as its Apply does, so that the sheet starts from them; afterwards the
    // camera's pages show what the sheet stored, and Cancel comes back to it.
    virtual void OpenCameraSettings(CQuillmereDoc& doc, int sheetPage) = 0;

protected:
    ~CModuleHost() = default;
};

// One page of the module settings window, bound to a camera document or to none. The tree makes
// the page object; its window is made the first time it is shown. A page writes what the user
// changes straight into its camera's live records and reports the change, which enables Apply
// and marks the camera as edited. While it is on show it is its camera's live settings window:
// it hears of every new frame and the camera raises no alarms.
class CModule : public wxScrolledWindow {
public:
    static constexpr int kDefaultTemplate = 169;
    static constexpr int IDC_APPLY = 1180;
    static constexpr int IDC_HELP = 1207;

    explicit CModule(int templateId = kDefaultTemplate);
    ~CModule() override;

    // Makes the page's window with its template's controls, hidden.
    bool CreatePage(wxWindow* parent, wxWindowID id);
    int GetTemplateId() const { return m_templateId; }
    CQuillmereDoc* GetDocument() const { return m_pDoc; }
    void SetDocument(CQuillmereDoc* doc) { m_pDoc = doc; }
    void SetHost(CModuleHost* host) { m_host = host; }
    HWND GetSafeHwnd() const { return m_messages.GetSafeHwnd(); }

    // The page's own work on Apply: what it keeps back until then reaches the camera.
    virtual void ApplyToDocument() {}
    // For OK and Apply: false while a number or duration edit holds what it cannot take; the
    // user is told which edit takes what.
    virtual bool TakeCounts() const { return m_fields.TakeCounts() && m_applyFields.TakeCounts(); }
    // The change report: Apply enabled, the camera marked as edited.
    virtual void OnSettingChanged();
    virtual void GetBlockIds(std::vector<int>& ids);
    // The page's name for the tree and the caption; a page without one of its own is named by its
    // tree item.
    virtual std::string GetModulName();
    void SetItemText(const std::string& text) { m_itemText = text; }
    virtual std::string GetInitText() { return "Init"; }
    virtual void OnNewImage() {}
    // One-time set-up at the first initial update: Apply disabled.
    virtual BOOL InitModule();
    // Fills the controls (OnUpdate), runs the set-up once, as the page is first shown.
    virtual void OnInitialUpdate();
    // Fills the controls from the document.
    virtual void OnUpdate() {}
    // Called as the page comes on show (and goes).
    virtual void OnActivateView(bool activate);
    // Block 0 belongs to every page.
    BOOL HasBlock(int blockId);

    // A control's notification that reaches OnSettingChanged.
    void ReportChange(wxCommandEvent& event);
    // The buttons every page has.
    // False when a page refused an entry: nothing was kept.
    bool OnApply();
    void OnOK();
    void OnCancel();
    void OnHelp();

protected:
    // Adds the template's own controls above the bottom row of buttons.
    virtual void CreateControls(wxBoxSizer& page);
    // Adds what lies below the buttons (a preview).
    virtual void CreateBelowButtons(wxBoxSizer&) {}
    // Lays out the page after a control was shown or hidden.
    void Relayout();
    CCaptureWnd* GetCaptureWnd() const;
    CModuleHost* GetHost() const { return m_host; }
    // A control of the page by its template id; null when there is none.
    template <class Control> Control* Ctl(int id) const {
        return dynamic_cast<Control*>(FindWindow(id));
    }
    // Controls of the template with their captions; with reports, their changes reach
    // OnSettingChanged.
    wxCheckBox* AddCheck(wxSizer& sizer, int id, bool reports = true);
    wxRadioButton* AddRadio(wxSizer& sizer, int id, bool firstOfGroup, bool reports = true);
    // An edit between an optional label before it and one after it (0: none).
    wxTextCtrl* AddEdit(wxSizer& sizer, int labelId, int id, int afterId = 0, long style = 0,
                        bool reports = true);
    // An edit that stretches over the row's rest, wide enough for a folder, a file or an address.
    wxTextCtrl* AddWideEdit(wxSizer& sizer, int labelId, int id, long style = 0);
    wxStaticText* AddLabel(wxSizer& sizer, int id);
    wxButton* AddButton(wxSizer& sizer, int id);
    wxChoice* AddChoice(wxSizer& sizer, int labelId, int id, bool reports = true);
    // A row of its own for controls side by side.
    wxBoxSizer* AddRow(wxSizer& sizer);
    // A text of the page's template: the caption of a control, or of a label (ids from 5000).
    std::string Text(int controlId) const;

    // Set from the start of a fill to its end: the controls' own notifications are no changes.
    bool m_updating = false;
    // The fields the page takes into its camera's records as they change. The controls report
    // their changes as they were added (Add... with reports), so the binder reports none.
    CFieldBinder m_fields;
    // Fields the camera takes only on Apply (the page reads them in ApplyToDocument); checked
    // at OK and Apply as the others are.
    CFieldBinder m_applyFields;

private:
    LRESULT OnNewImageMessage(WPARAM wParam, LPARAM lParam);
    void OnButton(wxCommandEvent& event);

    qm::gui::WindowMessageTarget m_messages{*this};
    int m_templateId;
    std::string m_itemText;
    CQuillmereDoc* m_pDoc = nullptr;
    CModuleHost* m_host = nullptr;
    bool m_firstUpdate = true;
};

// An edit's text; no edit gives an empty one.
std::string ReadText(const wxTextCtrl* edit);
// Shows a number without raising a change.
void ShowNumber(wxTextCtrl* edit, long value);

// Returns the camera's monitoring to what Start and Stop of its alarm engine last made it,
// after a page ran or stopped the capture window for its own previews: a camera that should
// monitor runs, any other shows its live picture without monitoring.
void RestoreMonitoringState(CQuillmereDoc& doc);
