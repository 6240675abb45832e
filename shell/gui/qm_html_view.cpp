#include "shell/gui/qm_html_view.h"

#include "engine/app_services.h"
#include "engine/quillmere_doc.h"
#include "netservices/html_page_builder.h"
#include "platform/ascii_case.h"
#include "platform/format_string.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/string_table.h"
#include "platform/string_table_format.h"
#include "platform/text_escape.h"
#include "shell/gui/http_file_system.h"
#include "shell/gui/main_frame.h"
#include "shell/gui/shell_ids.h"

#include <filesystem>
#include <wx/accel.h>
#include <wx/aui/auibar.h>
#include <wx/combobox.h>
#include <wx/log.h>

namespace {

constexpr char kManualIndex[] = "HttpRoot/manual/qlm.htm";
constexpr char kStartAddressValue[] = "WWWAddress";

std::string HistoryValueName(int index) {
    return qm::FormatString("URL%d", index);
}

wxComboBox* MainFrameAddressBox() {
    CMainFrame* frame = CMainFrame::Get();
    if (!frame || !frame->GetAddressToolBar()) {
        return nullptr;
    }
    for (wxWindow* child : frame->GetAddressToolBar()->GetChildren()) {
        if (auto* box = dynamic_cast<wxComboBox*>(child)) {
            return box;
        }
    }
    return nullptr;
}

} // namespace

CQMHtmlView::CQMHtmlView(wxWindow* parent, int id, CQuillmereDoc& doc, wxComboBox* address)
    : wxHtmlWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxHW_DEFAULT_STYLE), m_doc(doc),
      m_address(address ? address : MainFrameAddressBox()) {
    CHttpFileSystemHandler::Install();
    Bind(wxEVT_SHOW, &CQMHtmlView::OnShow, this);
    for (UINT command : {ID_HTML_REFRESH, ID_HTML_HOME, ID_HTML_NEXT, ID_HTML_PREVIOUS,
                         ID_HTML_STOP, ID_HTML_OPEN, ID_EDIT_SELECT_ALL, ID_EDIT_COPY}) {
        // The frame routes commands by their number; the view's own keys use the alias.
        for (int id : {static_cast<int>(command), MenuIdOf(command)}) {
            Bind(wxEVT_MENU, &CQMHtmlView::OnCommand, this, id);
            Bind(wxEVT_UPDATE_UI, &CQMHtmlView::OnUpdateCommand, this, id);
        }
    }
    wxAcceleratorEntry keys[] = {
        {wxACCEL_NORMAL, WXK_F5, MenuIdOf(ID_HTML_REFRESH)},
        {wxACCEL_NORMAL, WXK_ESCAPE, MenuIdOf(ID_HTML_STOP)},
        {wxACCEL_CTRL, 'A', MenuIdOf(ID_EDIT_SELECT_ALL)},
        {wxACCEL_CTRL, 'C', MenuIdOf(ID_EDIT_COPY)},
    };
    SetAcceleratorTable(wxAcceleratorTable(4, keys));
    m_doc.AddView(this);
}

CQMHtmlView::~CQMHtmlView() {
    SaveHistory();
    m_doc.RemoveView(this);
}

std::string CQMHtmlView::GetBuiltInAddress() {
    return CAppServices::GetAppDir() + kManualIndex;
}

void CQMHtmlView::OnInitialUpdate() {
    CRegistry key(qm::GetProfileKey(), HKEY_CURRENT_USER);
    std::vector<std::string> stored;
    for (int i = 0; i < kHistorySize; ++i) {
        std::string address = key.ReadString(HistoryValueName(i));
        if (address.empty()) {
            break;
        }
        stored.push_back(std::move(address));
    }
    for (auto it = stored.rbegin(); it != stored.rend(); ++it) {
        AddUrlToHistory(*it);
    }
    if (IsShownOnScreen()) {
        OnRefresh();
    }
    AddUrlToHistory(GetLocation());
    std::string start = key.ReadString(kStartAddressValue);
    AddUrlToHistory(start.empty() ? GetBuiltInAddress() : start);
}

void CQMHtmlView::SaveHistory() const {
    if (!m_address) {
        return;
    }
    CRegistry key(qm::GetProfileKey(), HKEY_CURRENT_USER);
    for (int i = 0; i<kHistorySize&& static_cast<int>(m_address->GetCount())> i; ++i) {
        const std::string address = m_address->GetString(i).utf8_string();
        if (!address.empty()) {
            key.WriteSubKeyString(HistoryValueName(i), address);
        }
    }
}

void CQMHtmlView::AddUrlToHistory(const std::string& address) {
    if (!m_address || address.empty()) {
        return;
    }
    for (int i = static_cast<int>(m_address->GetCount()) - 1; i >= 0; --i) {
        if (qm::EqualsNoCase(m_address->GetString(i).utf8_string(), address)) {
            m_address->Delete(i);
        }
    }
    m_address->Insert(wxString::FromUTF8(address), 0);
    m_address->SetSelection(0);
}

void CQMHtmlView::OnActivateView(bool) {
    OnRefresh();
    SetFocus();
}

void CQMHtmlView::OnShow(wxShowEvent& event) {
    event.Skip();
    OnActivateView(event.IsShown());
}

void CQMHtmlView::OnUpdate(CImageStoreView*, LPARAM hint, CStoreObject*) {
    if (hint != HINT_IMAGEREMOVED && IsShownOnScreen()) {
        PostRefresh();
    }
}

// However many pictures arrive meanwhile, the page is built once after them.
void CQMHtmlView::PostRefresh() {
    if (m_refreshPending) {
        return;
    }
    m_refreshPending = true;
    CallAfter([this] {
        m_refreshPending = false;
        OnRefresh();
    });
}

bool CQMHtmlView::OnBeforeNavigate2(const wxString& url) const {
    if (m_address) {
        m_address->SetValue(url);
    }
    return true;
}

wxHtmlOpeningStatus CQMHtmlView::OnOpeningURL(wxHtmlURLType type, const wxString& url,
                                              wxString* redirect) const {
    if (type == wxHTML_URL_PAGE && !OnBeforeNavigate2(url)) {
        return wxHTML_BLOCK;
    }
    return wxHtmlWindow::OnOpeningURL(type, url, redirect);
}

std::string CQMHtmlView::GetPagePath() const {
    auto lock = m_doc.LockSettings();
    return m_doc.m_captureSettings.m_imageDir + m_doc.m_htmlSettings.m_pageName;
}

std::string CQMHtmlView::BuildDocumentPage() {
    std::string templateFile;
    {
        auto lock = m_doc.LockSettings();
        templateFile = m_doc.m_htmlSettings.m_templateFile;
    }
    const std::string page = GetPagePath();
    CAppServices::CreateFolderPath(page, true);
    CHtmlPageBuilder builder(&m_doc);
    const UINT error = builder.BuildPage(templateFile, page);
    if (error != 0) {
        ShowError(qm::LoadString(error));
        return {};
    }
    return page;
}

// The previous page stays shown; with none yet, a page that says what went wrong.
void CQMHtmlView::ShowError(const std::string& text) {
    m_statusText = text;
    if (CMainFrame* frame = CMainFrame::Get()) {
        frame->SetStatusText(text);
    }
    if (GetLocation().empty()) {
        std::error_code ignored;
        if (std::filesystem::exists(GetPagePath(), ignored)) {
            Navigate(GetPagePath());
        } else {
            SetPage(wxString::FromUTF8("<html><body><p>" + qm::EscapeMarkup(text) +
                                       "</p></body></html>"));
        }
    }
}

// Reloading keeps the reader's place on the page.
void CQMHtmlView::OnRefresh() {
    const std::string location = GetLocation();
    const std::string page = BuildDocumentPage();
    if (location.empty()) {
        if (!page.empty()) {
            Navigate(page);
        }
        return;
    }
    if (page.empty() && location == GetPagePath()) {
        return;
    }
    int x = 0;
    int y = 0;
    GetViewStart(&x, &y);
    // Loading the page shown again adds no history entry.
    wxLogNull quiet;
    LoadPage(wxString::FromUTF8(location));
    Scroll(x, y);
}

void CQMHtmlView::OnHome() {
    const std::string page = BuildDocumentPage();
    if (!page.empty()) {
        Navigate(page);
    }
}

void CQMHtmlView::OnOpenUrl() {
    if (!m_address) {
        return;
    }
    const std::string address = m_address->GetValue().utf8_string();
    if (address.empty()) {
        return;
    }
    AddUrlToHistory(address);
    Navigate(address);
}

void CQMHtmlView::OnNext() {
    wxLogNull quiet;
    HistoryForward();
}

void CQMHtmlView::OnPrevious() {
    wxLogNull quiet;
    HistoryBack();
}

// Navigation errors are the browser's: the status text names the address it could not open.
void CQMHtmlView::Navigate(const std::string& address) {
    wxLogNull quiet;
    if (!LoadPage(wxString::FromUTF8(address))) {
        m_statusText = qm::FormatString(IDS_CANNOT_OPEN_ADDRESS, address.c_str());
        if (CMainFrame* frame = CMainFrame::Get()) {
            frame->SetStatusText(m_statusText);
        }
    }
}

void CQMHtmlView::OnCommand(wxCommandEvent& event) {
    const int id = CommandIdOf(event.GetId());
    if (id == static_cast<int>(ID_HTML_REFRESH)) {
        OnRefresh();
    } else if (id == static_cast<int>(ID_HTML_HOME)) {
        OnHome();
    } else if (id == static_cast<int>(ID_HTML_NEXT)) {
        OnNext();
    } else if (id == static_cast<int>(ID_HTML_PREVIOUS)) {
        OnPrevious();
    } else if (id == static_cast<int>(ID_HTML_OPEN)) {
        OnOpenUrl();
    } else if (id == static_cast<int>(ID_EDIT_SELECT_ALL)) {
        SelectAll();
    } else if (id == static_cast<int>(ID_EDIT_COPY)) {
        CopySelection();
    }
}

// Loading is synchronous: there is never a load to stop.
void CQMHtmlView::OnUpdateCommand(wxUpdateUIEvent& event) {
    const int id = CommandIdOf(event.GetId());
    if (id == static_cast<int>(ID_HTML_STOP)) {
        event.Enable(false);
    } else if (id == static_cast<int>(ID_HTML_NEXT)) {
        event.Enable(HistoryCanForward());
    } else if (id == static_cast<int>(ID_HTML_PREVIOUS)) {
        event.Enable(HistoryCanBack());
    } else {
        event.Enable(true);
    }
}
