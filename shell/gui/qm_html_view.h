#pragma once

#include "engine/image_store.h"

#include <string>
#include <wx/html/htmlwin.h>
#include <wx/weakref.h>

class CQuillmereDoc;
class wxComboBox;

// The camera's generated page, built from its page template into its image folder, and any
// address typed into the main frame's address box, whose list is the address history kept in
// the settings ("URL0".."URL9"). Pages load synchronously, so the view is never busy.
class CQMHtmlView : public wxHtmlWindow, public CImageStoreView {
public:
    static constexpr int kHistorySize = 10;

    // address is the shared address box; null takes the main frame's.
    CQMHtmlView(wxWindow* parent, int id, CQuillmereDoc& doc, wxComboBox* address = nullptr);
    ~CQMHtmlView() override;

    void OnInitialUpdate();
    void OnActivateView(bool activate);
    void OnUpdate(CImageStoreView* sender, LPARAM hint, CStoreObject* object) override;
    // The address box shows where the view goes; the navigation goes on.
    bool OnBeforeNavigate2(const wxString& url) const;
    wxHtmlOpeningStatus OnOpeningURL(wxHtmlURLType type, const wxString& url,
                                     wxString* redirect) const override;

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
    // The page the view shows; "" before the first.
    std::string GetLocation() const { return GetOpenedPage().utf8_string(); }
    const std::string& GetStatusText() const { return m_statusText; }
    bool IsRefreshPending() const { return m_refreshPending; }

    // The start address when the settings name none: the manual's index page.
    static std::string GetBuiltInAddress();

private:
    void Navigate(const std::string& address);
    void ShowError(const std::string& text);
    void PostRefresh();
    void OnShow(wxShowEvent& event);
    void OnCommand(wxCommandEvent& event);
    void OnUpdateCommand(wxUpdateUIEvent& event);

    CQuillmereDoc& m_doc;
    wxWeakRef<wxComboBox> m_address;
    std::string m_statusText;
    bool m_refreshPending = false;
};
