#pragma once

#include <string>
#include <vector>
#include <wx/panel.h>
#include <wx/propdlg.h>

class CPropertySheet;
class wxCheckBox;
class wxTextCtrl;
class wxBookCtrlEvent;

// One page of a CPropertySheet. The page window exists from AddPage on; its controls are made
// when the sheet is first shown, so that the sheet takes the largest page's size: CreateControls
// (an XRC panel when the page names one, or a derived page's own code). Only when the page is
// first displayed come OnInitDialog, then OnSetActive. A page that was never shown is never
// applied, so it may read its records lazily and write them only in OnApply.
class CPropertyPage : public wxPanel {
public:
    // The caption is the tab's text; xrcPanel, when not empty, names the XRC panel that fills it.
    explicit CPropertyPage(const wxString& caption, const wxString& xrcPanel = wxString());

    const wxString& GetCaption() const { return m_caption; }
    CPropertySheet* GetSheet() const { return m_sheet; }

    // True once the page was displayed and its controls exist.
    bool IsBuilt() const { return m_built; }
    // Makes the controls without reading the records into them (the sheet does it for every page
    // before it sizes itself).
    void EnsureControls();
    // Makes the controls when they do not exist yet and reads the records into them (the sheet
    // does it on first display).
    void EnsureBuilt();

    // Marks the page changed (enables the sheet's Apply button) or unchanged.
    void SetModified(bool changed = true);
    bool IsModified() const { return m_modified; }

    // Whether the sheet shows a Help button for this page.
    bool HasHelp() const { return m_hasHelp; }
    void SetHasHelp(bool hasHelp) { m_hasHelp = hasHelp; }

    // Once, on first display, after the controls exist; reads the records into the controls.
    virtual bool OnInitDialog() { return true; }
    // Each time the page becomes the active one (also the first time).
    virtual bool OnSetActive() { return true; }
    // When the page stops being active, and on OK and Apply. False keeps the page active and stops
    // the OK or Apply.
    virtual bool OnKillActive() { return true; }
    // OK or Apply, for every page that was displayed, in page order. False stops the OK or Apply
    // and makes this page active. The default clears the modified mark.
    virtual bool OnApply();
    // Cancel, for every page that was displayed, in page order.
    virtual void OnCancel() {}

protected:
    // The page's edits and check boxes by id. The Show forms fill them without a change event,
    // so a page filling itself does not run its change handler.
    std::string EditText(int id) const;
    bool Checked(int id) const;
    void ShowText(int id, const std::string& text);
    void ShowCheck(int id, bool on);
    wxTextCtrl* Edit(int id) const;
    wxCheckBox* Check(int id) const;

    // Makes the page's controls. The default loads the XRC panel named at construction into the
    // page, so XRCCTRL and FindWindow reach its controls through the page.
    virtual void CreateControls();

private:
    friend class CPropertySheet;
    void Attach(CPropertySheet* sheet, wxWindow* book);

    wxString m_caption;
    wxString m_xrcPanel;
    CPropertySheet* m_sheet = nullptr;
    bool m_controlsMade = false;
    bool m_built = false;
    bool m_modified = false;
    bool m_hasHelp = false;
};

// A modal tabbed dialog with OK, Cancel, Apply and (when a page asks for it) Help, behaving as
// property sheets do: Apply is enabled while a page is marked modified; OK and Apply ask the
// active page's OnKillActive, then OnApply of every page shown so far in page order; Cancel calls
// their OnCancel. The Help button and the F1 key call OnHelpInfo/ShowHelp.
//
// Pages are windows owned by the sheet: add them with AddPage(new …). A sheet whose pages use the
// sheet's own members in their destructors calls DestroyPages first thing in its destructor.
class CPropertySheet : public wxPropertySheetDialog {
public:
    CPropertySheet(wxWindow* parent, const wxString& caption, int firstPage = 0);
    ~CPropertySheet() override;

    // Adds the page as the last tab; the sheet owns it from now on.
    void AddPage(CPropertyPage* page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    int GetPageIndex(const CPropertyPage* page) const;
    int GetActiveIndex() const;
    CPropertyPage* GetActivePage() const;
    // Makes the page active, as if its tab were clicked (the current page's OnKillActive may
    // refuse); true when it is active afterwards.
    bool SetActivePage(int index);

    // Makes the buttons, builds the first page and sizes the dialog; ShowModal and Show do it once.
    void Prepare();
    int ShowModal() override;
    bool Show(bool show = true) override;

    // What the buttons do, callable as if they were pressed. Apply and OK return false when a
    // page refused; OK and Cancel end the dialog otherwise.
    bool PressOk();
    virtual bool PressApply();
    void PressCancel();

    // The help of the active page; the sheet's Help button and F1 lead here.
    virtual void ShowHelp() {}
    // F1: ShowHelp.
    virtual void OnHelpInfo();

    // Called by a page's SetModified: Apply is enabled while any page is modified.
    void PageModifiedChanged();

protected:
    void DestroyPages();
    // Every built page's OnApply, in page order; false when one refused (the pages before it
    // have applied).
    virtual bool ApplyPages();

private:
    void OnPageChanging(wxBookCtrlEvent& event);
    void OnPageChanged(wxBookCtrlEvent& event);
    void OnButton(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnInitDialogEvent(wxInitDialogEvent& event);
    void Activate(CPropertyPage* page);
    void GrowToFit(CPropertyPage* page);

    std::vector<CPropertyPage*> m_pages;
    int m_firstPage;
    int m_activeIndex = -1;
    bool m_prepared = false;
};
