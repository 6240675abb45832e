/*
 * Walks a wx window tree and collects, as one text line per finding, what a user would see wrong
 * at first sight; it can also capture the window to a PNG file. FindLayoutFaults checks a
 * top-level title, then Walk visits each window depth first. On each window it runs CheckLabel and
 * the checks for trees, report lists, list boxes, AUI tool bars, book tabs and item containers.
 * Only windows that hold controls have their visible children checked by CheckPlaces and walked in
 * turn. Findings accumulate in one vector passed by reference through every call. WriteScreenshot
 * stands apart and does nothing unless QM_SCREENSHOT_DIR is set.
 */
#include "window_layout_walker.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string_view>
#include <typeinfo>
#include <wx/anybutton.h>
#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/aui/auibar.h>
#include <wx/bookctrl.h>
#include <wx/calctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/generic/calctrlg.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/tooltip.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

namespace qm::test {
namespace {

// Texts left in a window by someone who meant to come back: unfinished names, made-up
// addresses and format fields that nothing filled in.
constexpr std::array<std::string_view, 10> kPlaceholderMarks = {
    "to implement", "todo",        "fixme", "example.org", "example.com",
    "example.net",  "lorem ipsum", "%s",    "%d",          "placeholder"};

// A GTK button needs this much beside its text for its frame and padding, one that fits its
// text exactly a little less; an edit as much for its frame and inner margins.
constexpr int kButtonTextPadding = 12;
// With wxBU_EXACTFIT the text alone must fit, so a button exactly as wide as its text passes.
constexpr int kExactButtonPadding = 0;
constexpr int kEditTextPadding = 18;
// A report list's cell draws its text this far inside the column.
constexpr int kListCellPadding = 8;

// Lowers byte by byte through unsigned char, so UTF-8 bytes above 127 pass to tolower without
// negative values; only ASCII letters change case in the default C locale.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Builds the name used in every finding: class name, window id and at most the first 40 bytes of
// the label, for example wxButton #5031 "Apply".
std::string Describe(const wxWindow& window) {
    std::string text = wxString(window.GetClassInfo()->GetClassName()).utf8_string();
    text += " #" + std::to_string(window.GetId());
    const std::string label = window.GetLabel().utf8_string();
    if (!label.empty()) {
        text += " \"" + label.substr(0, 40) + "\"";
    }
    return text;
}

std::string DescribeRect(const wxRect& rect) {
    return "(" + std::to_string(rect.x) + "," + std::to_string(rect.y) + " " +
           std::to_string(rect.width) + "x" + std::to_string(rect.height) + ")";
}

// Controls draw their own insides; every other window holds controls of its own.
bool HoldsControls(wxWindow& window) {
    // A static box and a book are controls that still have child windows, so they are walked like
    // containers; any other control ends the descent.
    return !dynamic_cast<wxControl*>(&window) || dynamic_cast<wxStaticBox*>(&window) ||
           dynamic_cast<wxBookCtrlBase*>(&window);
}

// The frame's own bars lie outside its client area by design.
bool IsFrameBar(wxWindow& window) {
    // Only a direct child of a frame can be one of its bars; for any other parent the cast yields
    // null and the window is kept.
    auto* frame = dynamic_cast<wxFrame*>(window.GetParent());
    return frame && (&window == frame->GetStatusBar() || &window == frame->GetToolBar());
}

std::vector<wxWindow*> VisibleChildren(wxWindow& parent) {
    std::vector<wxWindow*> children;
    for (wxWindow* child : parent.GetChildren()) {
        // Hidden windows, dialogs or frames owned by this window, and the frame's status and tool
        // bars are neither placed against their siblings nor walked.
        if (child->IsShown() && !child->IsTopLevel() && !IsFrameBar(*child)) {
            children.push_back(child);
        }
    }
    return children;
}

// Where a parent's children may lie: its client area, or the whole scrolled area in a
// direction it scrolls.
wxRect RoomOf(wxWindow& parent) {
    // Child rectangles are in the parent's client coordinates, so the room starts at the client
    // origin.
    wxRect room(wxPoint(0, 0), parent.GetClientSize());
    if (auto* scrolled = dynamic_cast<wxScrollHelperBase*>(&parent)) {
        int stepX = 0;
        int stepY = 0;
        scrolled->GetScrollPixelsPerUnit(&stepX, &stepY);
        // When scrolled, the logical origin lands at a negative client position: scrolled 100 px
        // down, origin.y is -100, and the room then runs from -100 over the whole virtual height.
        const wxPoint origin = scrolled->CalcScrolledPosition(wxPoint(0, 0));
        const wxSize inside = parent.GetVirtualSize();
        // A scroll rate of zero means that direction does not scroll, so the client extent alone
        // bounds the children there.
        if (stepX > 0) {
            room.x = origin.x;
            room.width = std::max(room.width, inside.x);
        }
        if (stepY > 0) {
            room.y = origin.y;
            room.height = std::max(room.height, inside.y);
        }
    }
    return room;
}

// The generic calendar puts its month and year controls beside itself, over its own top row.
bool IsCalendarPart(wxWindow& part, wxWindow& other) {
    // Only the month and year controls of a generic calendar are excused; any other overlap with a
    // calendar is still reported.
    auto* calendar = dynamic_cast<wxGenericCalendarCtrl*>(&other);
    return calendar &&
           (&part == calendar->GetMonthControl() || &part == calendar->GetYearControl());
}

// Reports each child outside its parent's room and then each overlapping pair, comparing every
// pair once, so n children cost n(n-1)/2 checks.
void CheckPlaces(wxWindow& parent, const std::vector<wxWindow*>& children,
                 std::vector<std::string>& faults) {
    // A book places its pages below its tabs itself.
    if (dynamic_cast<wxBookCtrlBase*>(&parent)) {
        return;
    }
    // The room is computed once per parent, since every child is measured against the same area.
    const wxRect room = RoomOf(parent);
    for (wxWindow* child : children) {
        const wxRect rect = child->GetRect();
        // A child of zero width or height is drawn nowhere, so its position is not reported.
        if (rect.width > 0 && rect.height > 0 && !room.Contains(rect)) {
            faults.push_back(Describe(*child) + " " + DescribeRect(rect) + " lies outside " +
                             Describe(parent) + " " + DescribeRect(room));
        }
    }
    for (size_t i = 0; i < children.size(); ++i) {
        for (size_t j = i + 1; j < children.size(); ++j) {
            const wxRect a = children[i]->GetRect();
            const wxRect b = children[j]->GetRect();
            // Touching edges do not count: wxRect::Intersects needs a shared area, so a button
            // ending at x=100 and one starting at x=100 pass.
            if (a.IsEmpty() || b.IsEmpty() || !a.Intersects(b) ||
                IsCalendarPart(*children[i], *children[j]) ||
                IsCalendarPart(*children[j], *children[i])) {
                continue;
            }
            // A group box frames the controls inside it; only one that cuts through a control
            // is wrong.
            const bool boxA = dynamic_cast<wxStaticBox*>(children[i]) != nullptr;
            const bool boxB = dynamic_cast<wxStaticBox*>(children[j]) != nullptr;
            // Only a box that wholly contains a non-box sibling is excused; two boxes that
            // overlap, or a box that only partly covers a control, are reported.
            if ((boxA && !boxB && a.Contains(b)) || (boxB && !boxA && b.Contains(a))) {
                continue;
            }
            faults.push_back(Describe(*children[i]) + " " + DescribeRect(a) + " and " +
                             Describe(*children[j]) + " " + DescribeRect(b) + " overlap");
        }
    }
}

// The lines GTK breaks a label's text into at width: at blanks, a word too long for a line
// alone on it.
std::vector<wxString> WrappedLines(const wxWindow& window, const wxString& text, int width) {
    // wxSplit with '\0' as the escape character treats every backslash as plain text, so only
    // newlines end paragraphs and only blanks end words.
    std::vector<wxString> lines;
    for (const wxString& paragraph : wxSplit(text, '\n', '\0')) {
        wxString line;
        for (const wxString& word : wxSplit(paragraph, ' ', '\0')) {
            const wxString longer = line.empty() ? word : line + " " + word;
            // A word is added to the current line while the line stays within width; a word alone
            // on a line is never moved, so one too wide for width shows up later in WidestLine.
            if (!line.empty() && window.GetTextExtent(longer).x > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = longer;
            }
        }
        // Each paragraph yields at least one line, even an empty one, so an empty label still
        // counts one line of height.
        lines.push_back(line);
    }
    return lines;
}

int WidestLine(const wxWindow& window, const std::vector<wxString>& lines) {
    int widest = 0;
    for (const wxString& line : lines) {
        widest = std::max(widest, window.GetTextExtent(line).x);
    }
    return widest;
}

// Matches case-insensitively against every placeholder mark and reports the text once, at the
// first mark found, even if it holds several.
void CheckText(const std::string& where, const wxString& text, std::vector<std::string>& faults) {
    const std::string lower = Lower(text.utf8_string());
    for (std::string_view mark : kPlaceholderMarks) {
        if (lower.find(mark) != std::string::npos) {
            faults.push_back(where + " shows the placeholder \"" + text.utf8_string() + "\"");
            return;
        }
    }
}

// A count or a time with its unit ("27926", "0.5 s", "00:00"): a value that is read whole, unlike
// a path or an address, which an edit may scroll.
bool IsNumber(const wxString& value) {
    // Digits and the separators .,:- must open the text; after them only blanks, lower-case
    // letters and % may follow, for example "0.5 s" or "75%".
    const std::string text = value.utf8_string();
    const size_t digits = text.find_first_not_of("0123456789.,:-");
    // digits == 0 means the first character is no digit or separator, so "/tmp" and "abc" fail; an
    // empty text fails too.
    return !text.empty() && digits != 0 &&
           (digits == std::string::npos ||
            text.find_first_not_of(" abcdefghijklmnopqrstuvwxyz%", digits) == std::string::npos);
}

void CheckLabel(wxWindow& control, std::vector<std::string>& faults) {
    const wxSize size = control.GetSize();
    if (auto* label = dynamic_cast<wxStaticText*>(&control)) {
        // GTK wraps a label's text at blanks to the label's width.
        const std::vector<wxString> lines = WrappedLines(control, label->GetLabelText(), size.x);
        // Every wrapped line is assumed one character height tall: three lines at 17 px need 51 px
        // of label height.
        const int height = static_cast<int>(lines.size()) * control.GetCharHeight();
        // An ellipsizing label shortens its own text, so neither its width nor its height is
        // checked.
        if (!label->HasFlag(wxST_ELLIPSIZE_START | wxST_ELLIPSIZE_MIDDLE | wxST_ELLIPSIZE_END) &&
            (WidestLine(control, lines) > size.x || height > size.y)) {
            faults.push_back(Describe(control) + " " + DescribeRect(control.GetRect()) +
                             " is smaller than its text");
        }
    } else if (dynamic_cast<wxCheckBox*>(&control) || dynamic_cast<wxRadioButton*>(&control)) {
        // The cached best size may predate a label change; invalidating it makes GetBestSize
        // measure the current text.
        control.InvalidateBestSize();
        if (control.GetBestSize().x > size.x) {
            faults.push_back(Describe(control) + " is narrower than its text");
        }
    } else if (auto* button = dynamic_cast<wxAnyButton*>(&control)) {
        const wxString text = button->GetLabelText().Trim().Trim(false);
        const bool pictured = button->GetBitmap().IsOk();
        // A button with a picture is only checked for text width with no padding added; a plain
        // one with 60 px of text needs more than 72 px, so at 70 px wide it is reported.
        const int padding = pictured                         ? 0
                            : control.HasFlag(wxBU_EXACTFIT) ? kExactButtonPadding
                                                             : kButtonTextPadding;
        if (!text.empty() && WidestLine(control, {text}) + padding > size.x) {
            faults.push_back(Describe(control) + " is narrower than its text");
        }
        // A button with neither text nor picture needs a tool tip to say what it does.
        if (text.empty() && !pictured && !button->GetToolTip()) {
            faults.push_back(Describe(control) + " shows nothing and has no tool tip");
        }
    }
    // Only single-line edits holding a number are checked, because a path or an address may scroll
    // inside its edit; 40 px of digits need 58 px of edit.
    if (auto* edit = dynamic_cast<wxTextCtrl*>(&control);
        edit && !edit->IsMultiLine() && IsNumber(edit->GetValue()) &&
        WidestLine(control, {edit->GetValue()}) + kEditTextPadding > size.x) {
        faults.push_back(Describe(control) + " cuts its number \"" +
                         edit->GetValue().utf8_string() + "\"");
    }
    // What the user types is no placeholder, nor is a window's title a label.
    if (!dynamic_cast<wxTextCtrl*>(&control) && !dynamic_cast<wxComboBox*>(&control) &&
        !control.IsTopLevel()) {
        CheckText(Describe(control), control.GetLabel(), faults);
    }
    // Tool tips are checked on every window, including edits and top-level windows.
    if (const wxToolTip* tip = control.GetToolTip()) {
        CheckText(Describe(control) + "'s tool tip", tip->GetTip(), faults);
    }
}

void CheckTree(wxTreeCtrl& tree, const wxTreeItemId& item, std::vector<std::string>& faults) {
    // The cookie carries the position between GetFirstChild and GetNextChild, so each recursion
    // level needs its own.
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk();
         child = tree.GetNextChild(item, cookie)) {
        CheckText(Describe(tree) + " item", tree.GetItemText(child), faults);
        // Recursion reaches every item however deep; the root item itself is not checked, only its
        // descendants.
        CheckTree(tree, child, faults);
    }
}

void CheckList(wxListCtrl& list, std::vector<std::string>& faults) {
    // Icon, list and small-icon views place items without columns, so only report view is checked.
    if (!list.InReportView()) {
        return;
    }
    const long first = list.GetTopItem();
    // Only rows on screen are measured: with top row 5, 10 rows per page and 12 items, rows 5 to
    // 11.
    const long last = std::min<long>(list.GetItemCount(), first + list.GetCountPerPage());
    for (int column = 0; column < list.GetColumnCount(); ++column) {
        wxListItem header;
        header.SetMask(wxLIST_MASK_TEXT);
        list.GetColumn(column, header);
        CheckText(Describe(list) + " column", header.GetText(), faults);
        const int width = list.GetColumnWidth(column);
        int icon = 0;
        // The small icon is drawn in the first column only, so its width is added there alone,
        // taken from image 0 of the list.
        if (column == 0 && list.GetImageList(wxIMAGE_LIST_SMALL)) {
            int iconHeight = 0;
            list.GetImageList(wxIMAGE_LIST_SMALL)->GetSize(0, icon, iconHeight);
        }
        for (long row = std::max(0L, first); row < last; ++row) {
            const wxString text = list.GetItemText(row, column);
            CheckText(Describe(list) + " cell", text, faults);
            // The header text is only checked for placeholders; cell width is judged against the
            // column's width including its padding.
            if (list.GetTextExtent(text).x + icon + kListCellPadding > width) {
                faults.push_back(Describe(list) + " cuts \"" + text.utf8_string() +
                                 "\" in column " + std::to_string(column));
            }
        }
    }
}

// A list box cuts an item it is too narrow for; it scrolls only the other way.
void CheckListBox(wxListBox& list, std::vector<std::string>& faults) {
    // The client width excludes the vertical scroll bar, which is the room an item's text actually
    // has.
    const int room = list.GetClientSize().x;
    for (unsigned item = 0; item < list.GetCount(); ++item) {
        const wxString text = list.GetString(item);
        if (list.GetTextExtent(text).x + kListCellPadding > room) {
            faults.push_back(Describe(list) + " cuts \"" + text.utf8_string() + "\"");
        }
    }
}

// Unequal sizes or an invalid bitmap count as different pictures.
bool SamePicture(const wxBitmap& a, const wxBitmap& b) {
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize()) {
        return false;
    }
    const wxImage one = a.ConvertToImage();
    const wxImage two = b.ConvertToImage();
    // Compares only the RGB bytes, width times height times 3; any alpha channel is ignored.
    const size_t bytes = static_cast<size_t>(one.GetWidth()) * one.GetHeight() * 3;
    return std::equal(one.GetData(), one.GetData() + bytes, two.GetData());
}

void CheckToolBar(wxAuiToolBar& bar, std::vector<std::string>& faults) {
    for (size_t i = 0; i < bar.GetToolCount(); ++i) {
        wxAuiToolBarItem* tool = bar.FindToolByIndex(static_cast<int>(i));
        // Separators have no picture and tools that hold a window draw that window instead, so
        // both are skipped.
        if (!tool || tool->GetKind() == wxITEM_SEPARATOR || tool->GetWindow()) {
            continue;
        }
        const wxBitmap picture = tool->GetBitmapFor(&bar);
        // The missing-image art is fetched at the tool picture's own size so that SamePicture can
        // compare the two.
        const wxBitmap missing =
            wxArtProvider::GetBitmap(wxART_MISSING_IMAGE, wxART_TOOLBAR, picture.GetSize());
        if (!picture.IsOk() || SamePicture(picture, missing)) {
            faults.push_back(Describe(bar) + " button \"" + tool->GetShortHelp().utf8_string() +
                             "\" has no picture of its own");
        }
        CheckText(Describe(bar) + " button", tool->GetShortHelp(), faults);
    }
}

void Walk(wxWindow& window, std::vector<std::string>& faults) {
    // Every window is first checked as a possible label, whatever its type; the checks below only
    // add to this.
    CheckLabel(window, faults);
    if (auto* tree = dynamic_cast<wxTreeCtrl*>(&window)) {
        CheckTree(*tree, tree->GetRootItem(), faults);
    }
    if (auto* list = dynamic_cast<wxListCtrl*>(&window)) {
        CheckList(*list, faults);
    }
    if (auto* listBox = dynamic_cast<wxListBox*>(&window)) {
        CheckListBox(*listBox, faults);
    }
    if (auto* bar = dynamic_cast<wxAuiToolBar*>(&window)) {
        CheckToolBar(*bar, faults);
    }
    if (auto* book = dynamic_cast<wxBookCtrlBase*>(&window)) {
        for (size_t page = 0; page < book->GetPageCount(); ++page) {
            CheckText(Describe(window) + " tab", book->GetPageText(page), faults);
        }
    }
    // Choices, list boxes and other item containers have each item checked; a combo box is left
    // out here.
    auto* choice = dynamic_cast<wxItemContainerImmutable*>(&window);
    if (choice && !dynamic_cast<wxComboBox*>(&window)) {
        for (unsigned item = 0; item < choice->GetCount(); ++item) {
            CheckText(Describe(window) + " item", choice->GetString(item), faults);
        }
    }
    // Controls end the walk here, so the parts inside a composite control are neither placed nor
    // checked.
    if (!HoldsControls(window)) {
        return;
    }
    const std::vector<wxWindow*> children = VisibleChildren(window);
    // Siblings are placed before any of them is walked, so a parent's placement findings precede
    // its children's.
    CheckPlaces(window, children, faults);
    for (wxWindow* child : children) {
        Walk(*child, faults);
    }
}

} // namespace

// A title is shown by the frame and not by any control, so it is checked here once; the walk
// itself skips text on top-level windows.
std::vector<std::string> FindLayoutFaults(wxWindow& window) {
    std::vector<std::string> faults;
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(&window)) {
        CheckText("the title of " + Describe(window), top->GetTitle(), faults);
    }
    Walk(window, faults);
    return faults;
}

void WriteScreenshot(wxWindow& window, const std::string& name) {
    // Unset or empty, the variable turns screenshots off and the call does nothing.
    const char* folder = std::getenv("QM_SCREENSHOT_DIR");
    if (!folder || !*folder) {
        return;
    }
    // The whole top-level window is captured even when a child window is passed.
    wxWindow* top = wxGetTopLevelParent(&window);
    top->Raise();
    top->Refresh();
    // Every window paints once the display has taken the last changes.
    for (int i = 0; i < 10; ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(20);
    }
    std::string file = name;
    // Slashes and blanks become underscores so the name stays one file in the folder:
    // "Settings/General page" becomes "Settings_General_page".
    std::replace_if(
        file.begin(), file.end(), [](char c) { return c == '/' || c == ' '; }, '_');
    const wxRect rect = top->GetScreenRect();
    // ImageMagick's import grabs the root window cropped to the window's screen rectangle; +repage
    // drops the crop offset kept in the PNG.
    const std::string command = "import -window root -crop " + std::to_string(rect.width) + "x" +
                                std::to_string(rect.height) + "+" + std::to_string(rect.x) + "+" +
                                std::to_string(rect.y) + " +repage '" + folder + "/" + file +
                                ".png'";
    // A failing capture is a non-fatal test failure that shows the command, and the test goes on.
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << "no screenshot: " << command;
    }
}

} // namespace qm::test
