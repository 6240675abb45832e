#pragma once

#include <string>
#include <wx/odcombo.h>

// The list of image sources that the camera sheet and the module window share: entries carry
// their source type, headings 0 and are drawn greyed.
class CSourceCombo : public wxOwnerDrawnComboBox {
public:
    CSourceCombo(wxWindow* parent, wxWindowID id);

    int AddEntry(const wxString& text, int type);
    // The type of an entry; 0 for a heading or an index out of range.
    int GetType(int index) const;

    // The drivers, the devices, the file or address entry and the screen entry, each group under
    // its heading (a driver or device heading only when it has entries). A device both kinds of
    // driver reach is listed once: as a driver only while the camera uses it as one. Returns the
    // entry of the source in use (for a file or address, and for the screen, their one entry), or
    // wxNOT_FOUND; the caller selects it.
    int Fill(const std::string& deviceName, int sourceType);

    void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override;
    wxCoord OnMeasureItem(size_t) const override { return kItemHeight; }

private:
    static constexpr int kHeadingIndent = 1;
    static constexpr int kEntryIndent = 6;
    static constexpr int kItemHeight = 18;
};
