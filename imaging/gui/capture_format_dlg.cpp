/*
 * Builds a dialog that lets the user pick one frame size the capture device offers and a frame
 * rate, and reads both back as a CCaptureFormatChoice. The constructor works out the offered sizes
 * once into m_sizes and appends them to the size list in that same order, so a list index is
 * always an index into m_sizes. SelectSize and GetChoice both rely on that match. After laying out
 * the controls, the constructor selects the incoming size, or else the first one offered, and sets
 * the incoming rate.
 */
#include "imaging/gui/capture_format_dlg.h"

#include "platform/string_ids.h"
#include "platform/string_table.h"

#include <algorithm>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

namespace {

// Upper bound of the frame-rate spin control, which starts at 0 and steps by 0.5.
constexpr double kMaxFramesPerSecond = 60;
constexpr int kBorder = 8;

// The sizes offered in the format the device streams in, else in any format it has.
std::vector<CCaptureFrameSize> OfferedSizes(CCaptureDevice& device,
                                            const CCaptureFormatChoice& choice) {
    CCaptureFormat current;
    device.GetFormat(current);
    std::vector<CCaptureFrameSize> sizes;
    for (const CCaptureFormatInfo& format : device.EnumFormats()) {
        // The first format's sizes are taken only while nothing is kept yet, and any later format
        // whose pixel format matches the current one replaces them. For example, formats A (other
        // pixel format) and B (matching) leave B's sizes, while with no match the first format's
        // sizes stay.
        if (format.pixelFormat == current.pixelFormat || sizes.empty()) {
            sizes = format.sizes;
        }
    }
    const bool listed = std::any_of(sizes.begin(), sizes.end(), [&](const auto& size) {
        return size.width == choice.width && size.height == choice.height;
    });
    // An incoming size the device does not list is put first, so the dialog can still show it and
    // keep it; zero or negative sizes are never added.
    if (!listed && choice.width > 0 && choice.height > 0) {
        sizes.insert(sizes.begin(), {choice.width, choice.height});
    }
    return sizes;
}

} // namespace

CCaptureFormatDlg::CCaptureFormatDlg(wxWindow* owner, CCaptureDevice& device,
                                     const CCaptureFormatChoice& choice)
    : wxDialog(owner, wxID_ANY, qm::LoadString(IDS_VIDEO_FORMAT)),
      m_sizes(OfferedSizes(device, choice)) {
    // Two columns: each row holds a label and then its control.
    auto* grid = new wxFlexGridSizer(2, kBorder, kBorder);
    grid->Add(new wxStaticText(this, wxID_ANY, qm::LoadString(IDS_CAPTURE_SIZE)), 0,
              wxALIGN_CENTER_VERTICAL);
    m_size = new wxChoice(this, wxID_ANY);
    for (const CCaptureFrameSize& size : m_sizes) {
        m_size->Append(wxString::Format("%d x %d", size.width, size.height));
    }
    grid->Add(m_size, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, qm::LoadString(IDS_CAPTURE_RATE)), 0,
              wxALIGN_CENTER_VERTICAL);
    m_rate = new wxSpinCtrlDouble(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxSP_ARROW_KEYS, 0, kMaxFramesPerSecond, 0, 0.5);
    grid->Add(m_rate, 1, wxEXPAND);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxALL, kBorder);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, kBorder);
    SetSizerAndFit(top);
    // The incoming size is missing from m_sizes only when it is not positive, and then the first
    // offered size is selected. With no sizes at all, the list is left with no selection.
    if (!SelectSize(choice.width, choice.height) && !m_sizes.empty()) {
        m_size->SetSelection(0);
    }
    SetFramesPerSecond(choice.framesPerSecond);
}

// Linear search over m_sizes; the matching index is also the list index, because the constructor
// appended the sizes in order.
bool CCaptureFormatDlg::SelectSize(int width, int height) {
    for (std::size_t index = 0; index < m_sizes.size(); ++index) {
        if (m_sizes[index].width == width && m_sizes[index].height == height) {
            m_size->SetSelection(static_cast<int>(index));
            return true;
        }
    }
    return false;
}

void CCaptureFormatDlg::SetFramesPerSecond(double rate) {
    m_rate->SetValue(rate);
}

CCaptureFormatChoice CCaptureFormatDlg::GetChoice() const {
    CCaptureFormatChoice choice;
    const int selected = m_size->GetSelection();
    // With nothing selected, width and height keep the defaults of CCaptureFormatChoice.
    if (selected != wxNOT_FOUND) {
        choice.width = m_sizes[static_cast<std::size_t>(selected)].width;
        choice.height = m_sizes[static_cast<std::size_t>(selected)].height;
    }
    choice.framesPerSecond = m_rate->GetValue();
    return choice;
}
