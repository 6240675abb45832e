/*
 * Paints the capture window with the current frame, the mask or the motion image scaled to the
 * client area. When no picture may be shown, it paints the status text instead, wrapped onto a
 * button-face background. OnPaint chooses between the two through GetPaintedImage, which withholds
 * pictures while the device is away or when the image has no height. GetStatusText adds a reopen
 * countdown to the source's error text. The cached default attributes are dropped on a theme
 * change so that they are read again.
 */
#include "engine/gui/capture_wnd.h"
#include "imaging/image.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/tick_clock.h"

#include <sstream>
#include <wx/dcclient.h>
#include <wx/settings.h>

namespace {

// Fixed-point scale for the width-to-height ratio: 640x480 gives 1333 and 1280x720 gives 1777.
constexpr int kAspectScale = 1000;
constexpr int kTabWidth = 8;

// A tab advances to the next multiple of kTabWidth columns, and a newline restarts the count:
// "ab\tc" becomes "ab", six spaces and "c".
std::string ExpandTabs(const std::string& text) {
    std::string expanded;
    int column = 0;
    for (char c : text) {
        if (c == '\t') {
            do {
                expanded += ' ';
            } while (++column % kTabWidth != 0);
        } else {
            expanded += c;
            column = c == '\n' ? 0 : column + 1;
        }
    }
    return expanded;
}

// The text broken into lines at blanks so that each fits the width; a word longer than the width
// gets a line of its own.
std::vector<wxString> WrapText(wxDC& dc, const std::string& text, int width) {
    std::vector<wxString> lines;
    std::istringstream paragraphs(ExpandTabs(text));
    std::string paragraph;
    // Each text line is a paragraph. An empty one still yields an empty output line, and runs of
    // blanks collapse to one.
    while (std::getline(paragraphs, paragraph)) {
        wxString line;
        std::istringstream words(paragraph);
        std::string word;
        while (words >> word) {
            wxString candidate = line.empty() ? wxString(word) : line + " " + word;
            // The first word of a line is never moved to the next line, which is what gives an
            // overlong word a line of its own.
            if (!line.empty() && dc.GetTextExtent(candidate).GetWidth() > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
        }
        lines.push_back(line);
    }
    return lines;
}

} // namespace

std::string CCaptureWnd::GetStatusText() const {
    std::string text = m_pSource->GetClientErrorText(*this);
    const CReopenSchedule& schedule = m_pSource->GetReopenSchedule();
    if (m_awaitingDevice && schedule.IsRetrying() && IsReopenedWhenSilent()) {
        const std::uint64_t now = qm::TickCount();
        const std::uint64_t next = schedule.GetNextAttempt();
        // Whole seconds are rounded up: 1500 ms left gives 2, 1 ms gives 1, and an attempt already
        // due gives 0.
        const int seconds = static_cast<int>(next > now ? (next - now + 999) / 1000 : 0);
        text += (text.empty() ? "" : "\n") + qm::FormatString(IDS_DEVICE_REOPEN_WAIT, seconds);
    }
    return text;
}

std::string CCaptureWnd::GetNoPictureReason() const {
    return NoPictureReason(GetStatusText());
}

const CImage* CCaptureWnd::GetShownImage() const {
    // Plain image mode shows nothing while the source is closed, and any mode not listed here
    // shows the motion display image.
    switch (m_displayMode) {
    case kDisplayImage:
        return m_sourceOpen ? m_currentFrame.get() : nullptr;
    case kDisplayMask:
    case kDisplayMaskedImage:
        // Without a mask in use the picture is all there is to show: an empty mask would blank
        // the view, and the camera's own window with it.
        if (!GetCheckMask()) {
            return m_sourceOpen ? m_currentFrame.get() : nullptr;
        }
        return m_displayMode == kDisplayMask ? m_motion.GetMaskImage() : m_motion.GetDisplayImage();
    default:
        return m_motion.GetDisplayImage();
    }
}

wxVisualAttributes CCaptureWnd::GetDefaultAttributes() const {
    // Read once, then cached until OnThemeChanged clears it.
    if (!m_defaultAttributes) {
        m_defaultAttributes = wxWindow::GetDefaultAttributes();
    }
    return *m_defaultAttributes;
}

void CCaptureWnd::OnThemeChanged(wxSysColourChangedEvent& event) {
    // Skip lets the event go on to other handlers as well.
    event.Skip();
    m_defaultAttributes.reset();
}

const CImage* CCaptureWnd::GetPaintedImage() const {
    // While the device is away its last picture would pass for a live one.
    const CImage* image = IsAwaitingDevice() ? nullptr : GetShownImage();
    return image && image->IsValid() && image->GetHeight() > 0 ? image : nullptr;
}

void CCaptureWnd::OnPaint(wxPaintEvent&) {
    // The paint DC is created even when nothing is drawn, as wxWidgets expects of a paint handler.
    wxPaintDC dc(this);
    // With m_repaintOnFrame cleared, the window leaves its area as it is.
    if (!m_repaintOnFrame) {
        return;
    }
    if (const CImage* image = GetPaintedImage()) {
        PaintFrame(dc, *image);
    } else {
        DrawStatusText(dc, GetClientSize());
    }
}

void CCaptureWnd::PaintFrame(wxDC& dc, const CImage& image) {
    // GetPaintedImage only passes images with a height above zero, so this division never divides
    // by zero when reached through OnPaint.
    const int aspect = image.GetWidth() * kAspectScale / image.GetHeight();
    if (aspect != m_shownAspect) {
        // The video pane lays itself out again for the new proportions.
        if (wxWindow* parent = GetParent()) {
            parent->SendSizeEvent(wxSEND_EVENT_POST);
            parent->Refresh(true);
        }
    }
    m_shownAspect = aspect;
    // While previewing, later paints draw nothing until m_repaintOnFrame is set again.
    if (m_pSource->IsPreviewing()) {
        m_repaintOnFrame = FALSE;
    }
    const wxSize client = GetClientSize();
    // If the scaled picture cannot be made or drawn, the image is stretched straight onto the DC
    // instead.
    if (!m_shownPicture.Scale(image, client.GetWidth(), client.GetHeight()) ||
        !m_shownPicture.Draw(dc)) {
        image.Stretch(&dc, 0, 0, client.GetWidth(), client.GetHeight(), 0, 0, image.GetWidth(),
                      image.GetHeight());
    }
}

void CCaptureWnd::DrawStatusText(wxDC& dc, wxSize area) const {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.DrawRectangle(0, 0, area.GetWidth(), area.GetHeight());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW));
    dc.SetFont(GetFont());
    int y = 0;
    // Lines go down from the top, one character height apart.
    for (const wxString& line : WrapText(dc, GetStatusText(), area.GetWidth())) {
        dc.DrawText(line, 0, y);
        y += dc.GetCharHeight();
    }
}
