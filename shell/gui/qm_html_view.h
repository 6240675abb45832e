#pragma once

#include "engine/image_store.h"
#include "platform/gui/message_event.h"

#include <memory>
#include <string>
#include <vector>
#include <wx/html/htmlwin.h>
#include <wx/weakref.h>

class CFetchedFiles;
class CQuillmereDoc;
class wxComboBox;
class wxPrintout;
struct CHtmlViewFetch;

// The camera's generated page, built from its page template into its image folder, and any
// address typed into the main frame's address box, whose list is the address history kept in
// the settings ("URL0".."URL9"). A page and its pictures are fetched on a worker while the view
// goes on showing the page before; the GUI thread only swaps the fetched page in, so a server or
// file that never answers holds no camera. Only the newest navigation may replace the page shown.
class CQMHtmlView : public wxHtmlWindow, public CImageStoreView {
public:
    static constexpr int kHistorySize = 10;
    // How long closing the view waits for cancelled fetches before it lets their workers go.
    static constexpr int kCloseWaitMs = 3200;

    // address is the shared address box; null takes the main frame's.
    CQMHtmlView(wxWindow* parent, int id, CQuillmereDoc& doc, wxComboBox* address = nullptr);
    ~CQMHtmlView() override;

    void OnInitialUpdate();
    void OnActivateView(bool activate);
    void OnUpdate(CImageStoreView* sender, LPARAM hint, CStoreObject* object) override;
    // The address box shows where the view goes; the navigation goes on.
    bool OnBeforeNavigate2(const wxString& url) const;
    // Showing a page opens only what was fetched for it; anything else is refused.
    wxHtmlOpeningStatus OnOpeningURL(wxHtmlURLType type, const wxString& url,
                                     wxString* redirect) const override;
    // A link followed on the page: fetched as a typed address is, or scrolled to within it.
    bool LoadPage(const wxString& location) override;
    bool SetPage(const wxString& source) override;

    // Builds the camera's page; its full path, or "" when it could not be built (the error is
    // in the status text and the previous page file stays as it was).
    std::string BuildDocumentPage();
    // The page file's full path, built or not.
    std::string GetPagePath() const;
    void AddUrlToHistory(const std::string& address);
    // Writes the history back to the settings, as closing the view does.
    void SaveHistory() const;

    void OnRefresh();
    void OnHome();
    void OnOpenUrl();
    void OnNext();
    void OnPrevious();
    // Cancels the fetch in flight; the page shown stays.
    void OnStop();
    // A page is being fetched.
    bool IsBusy() const { return m_fetch != nullptr; }
    // The page the view shows (without its "#" part); "" before the first.
    std::string GetLocation() const { return m_location; }
    const std::string& GetStatusText() const { return m_statusText; }
    bool IsRefreshPending() const { return m_refreshPending; }

    // Printing lays the page shown out for a printable area of width by height pixels at dpi
    // dots per inch, the pictures with it.
    int GetPrintPageCount(wxDC& dc, int width, int height, int dpi) const;
    void OnPrint(wxDC& dc, int page, int width, int height, int dpi) const;
    wxPrintout* OnPreparePrinting() const;
    void OnFilePrint(bool prompt);
    void OnFilePrintPreview();

    // The start address when the settings name none: the manual's index page.
    static std::string GetBuiltInAddress();

private:
    enum class Move { kNew, kReload, kHistory };

    void Navigate(const std::string& address, Move move = Move::kNew, int historyIndex = -1);
    void CancelFetch();
    LRESULT OnPageFetched(WPARAM, LPARAM);
    void ShowFetched(CHtmlViewFetch& fetch);
    void ShowError(const std::string& text);
    void SetStatus(const std::string& text);
    // Where the view goes: the page being fetched, else the one shown.
    std::string CurrentAddress() const;
    void PostRefresh();
    void OnShow(wxShowEvent& event);
    bool TryBefore(wxEvent& event) override;
    void OnCommand(wxCommandEvent& event);
    void OnUpdateCommand(wxUpdateUIEvent& event);

    CQuillmereDoc& m_doc;
    wxWeakRef<wxComboBox> m_address;
    std::string m_statusText;
    bool m_refreshPending = false;
    std::shared_ptr<CHtmlViewFetch> m_fetch;
    // Fetches cancelled whose workers may still be ending; closing waits for them a moment.
    std::vector<std::shared_ptr<CHtmlViewFetch>> m_cancelled;
    // What the fetch in flight does to the history when it arrives.
    Move m_fetchMove = Move::kNew;
    int m_fetchHistoryIndex = -1;
    std::string m_location;
    // The page shown as the view read it, and its fetched files, which printing uses.
    wxString m_source;
    std::shared_ptr<CFetchedFiles> m_files;
    std::vector<std::string> m_history;
    int m_historyPosition = -1;
    qm::gui::WindowMessageTarget m_messages{*this};
};
