#pragma once

#include <functional>
#include <string>
#include <vector>
#include <wx/font.h>
#include <wx/window.h>

// The client area of a camera window: a strip of painted tabs along the top and, below it, the
// views of the camera, one per tab, of which one is shown.
class CTabStripWnd : public wxWindow {
public:
    static constexpr int kStripHeight = 32;
    static constexpr int kViewTop = 34;
    static constexpr int kViewMargin = 2;
    static constexpr int kFirstViewId = 13576;

    struct CTabStripItem {
        wxWindow* view = nullptr;
        std::string label;
        int left = 0;
        int right = 0;
    };

    CTabStripWnd(wxWindow* parent, int id);

    // makeView creates the tab's view as a child of the strip with the given id; false (and no
    // tab) when it makes none. The first tab's view is shown, later ones are hidden.
    bool AddTab(const std::string& label, const std::function<wxWindow*(wxWindow*, int)>& makeView);
    // -1 and the active index change nothing.
    void SetActiveTab(int index);
    int GetTabCount() const { return static_cast<int>(m_tabs.size()); }
    int GetActiveTab() const { return m_activeTab; }
    wxWindow* GetView(int index) const { return m_tabs.at(index).view; }
    // The tab under a point of the strip, -1 when none; the tab edges come from the last paint.
    int HitTest(int x, int y) const;
    // Called with the new index and the one it replaces whenever another tab becomes active.
    void SetActivationHandler(std::function<void(int index, int previous)> onActivate) {
        m_onActivate = std::move(onActivate);
    }
    // Measures the tabs as painting does, so hit tests work before the first paint.
    void MeasureTabs();

private:
    int TabTextWidth(const std::string& label, bool active) const;
    void LayOutViews();
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void DrawInactiveTab(wxDC& dc, const CTabStripItem& tab, int x) const;
    void DrawActiveTab(wxDC& dc, const CTabStripItem& tab, int x) const;

    int m_activeTab = 0;
    std::vector<CTabStripItem> m_tabs;
    wxFont m_inactiveFont;
    wxFont m_activeFont;
    std::function<void(int index, int previous)> m_onActivate;
};
