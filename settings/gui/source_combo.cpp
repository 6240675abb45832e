/*
 * A read-only owner-drawn drop-down of the image sources a camera can use, grouped under grey
 * heading rows. Each row's client data holds its source type as an integer, and 0 marks a heading,
 * which is drawn grey, with its own indent and never highlighted. Fill rebuilds the rows from the
 * four source kinds and returns the row matching the camera's current source.
 */
#include "settings/gui/source_combo.h"

#include "imaging/direct_show_source.h"
#include "imaging/gui/screen_source.h"
#include "imaging/image_source_settings.h"
#include "imaging/url_source.h"
#include "imaging/vfw_source.h"
#include "platform/gui/string_text.h"
#include "platform/string_ids.h"

#include <algorithm>
#include <cstdint>
#include <vector>
#include <wx/dc.h>
#include <wx/settings.h>

CSourceCombo::CSourceCombo(wxWindow* parent, wxWindowID id)
    : wxOwnerDrawnComboBox(parent, id, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr,
                           wxCB_READONLY) {}

int CSourceCombo::AddEntry(const wxString& text, int type) {
    return Append(text, reinterpret_cast<void*>(static_cast<std::intptr_t>(type)));
}

int CSourceCombo::GetType(int index) const {
    if (index < 0 || index >= static_cast<int>(GetCount())) {
        // An index out of range reads as a heading.
        return 0;
    }
    return static_cast<int>(reinterpret_cast<std::intptr_t>(GetClientData(index)));
}

int CSourceCombo::Fill(const std::string& deviceName, int sourceType) {
    Clear();
    int selected = wxNOT_FOUND;
    auto addGroup = [&](UINT heading, const std::vector<std::string>& names, int type, bool named) {
        // A zero heading adds no heading row; the driver and device groups pass zero when their
        // list is empty.
        if (heading) {
            AddEntry(qm::gui::LoadText(heading), 0);
        }
        for (const std::string& name : names) {
            const int index = AddEntry(wxString::FromUTF8(name), type);
            // With named false any row of the type matches, so the last row of that group is the
            // one selected.
            if (sourceType == type && (!named || deviceName == name)) {
                selected = index;
            }
        }
    };
    // Both kinds of driver reach the same devices here: each device is listed once, as a
    // DirectShow device unless the camera uses it as a Video for Windows one.
    std::vector<std::string> drivers;
    CVfwSource::EnumDevices(drivers);
    std::vector<std::string> devices;
    CDirectShowSource::EnumDevices(devices, nullptr);
    const auto usedAsDriver = [&](const std::string& name) {
        return sourceType == kVfwSourceType && deviceName == name;
    };
    // When both lists name "A": a camera using "A" as a Video for Windows driver keeps it among
    // the drivers and drops it from the devices; any other camera sees "A" only as a DirectShow
    // device.
    std::erase_if(drivers, [&](const std::string& name) {
        return !usedAsDriver(name) && std::ranges::find(devices, name) != devices.end();
    });
    std::erase_if(devices, usedAsDriver);
    addGroup(drivers.empty() ? 0 : IDS_HEADING_VFW, drivers, kVfwSourceType, true);
    addGroup(devices.empty() ? 0 : IDS_HEADING_DIRECTSHOW, devices, kDeviceSourceType, true);
    std::vector<std::string> names;
    CUrlSource::EnumDevices(names);
    // This heading is added even when there are no URL sources; the screen sources follow under it
    // with no heading of their own.
    addGroup(IDS_HEADING_OTHER, names, kUrlSourceType, false);
    names.clear();
    CScreenSource::EnumDevices(names);
    addGroup(0, names, kScreenSourceType, false);
    // wxNOT_FOUND when no row matches the camera's source.
    return selected;
}

void CSourceCombo::OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const {
    if (item == wxNOT_FOUND) {
        return;
    }
    const bool heading = GetType(item) == 0;
    const bool selected = (flags & wxODCB_PAINTING_SELECTED) != 0 && !heading;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(selected ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)
                                 : GetBackgroundColour()));
    dc.DrawRectangle(rect);
    dc.SetTextForeground(heading    ? wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT)
                         : selected ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)
                                    : GetForegroundColour());
    const int indent = heading ? kHeadingIndent : kEntryIndent;
    // Text is centred vertically: a row 20 high with characters 14 high starts the text 3 below
    // the row's top.
    dc.DrawText(GetString(static_cast<unsigned>(item)), rect.x + indent,
                rect.y + (rect.height - dc.GetCharHeight()) / 2);
}
