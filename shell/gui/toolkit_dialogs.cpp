#include "shell/gui/toolkit_dialogs.h"

#include <algorithm>
#include <gtk/gtk.h>
#include <vector>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>

namespace {

// Whether a toolkit window belongs to one of the class library's windows.
bool IsLibraryWindow(GtkWidget* widget) {
    return std::any_of(wxTopLevelWindows.begin(), wxTopLevelWindows.end(),
                       [widget](const wxWindow* window) { return window->m_widget == widget; });
}

// The windows shown for the dialog: the library's own window where it is the toolkit's dialog
// (colour choice), else the one the toolkit made for it (page setup, print), which is then the
// only dialog shown that belongs to no window of the library.
std::vector<GtkDialog*> ShownFor(const wxDialog& dialog) {
    std::vector<GtkDialog*> shown;
    if (dialog.m_widget && GTK_IS_DIALOG(dialog.m_widget)) {
        if (gtk_widget_get_visible(dialog.m_widget)) {
            shown.push_back(GTK_DIALOG(dialog.m_widget));
        }
        return shown;
    }
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        auto* widget = static_cast<GtkWidget*>(item->data);
        if (GTK_IS_DIALOG(widget) && gtk_widget_get_visible(widget) && !IsLibraryWindow(widget)) {
            shown.push_back(GTK_DIALOG(widget));
        }
    }
    g_list_free(windows);
    return shown;
}

} // namespace

int SafeAnswer(const wxMessageDialogBase& box) {
    const long style = box.GetMessageDialogStyle();
    if (style & wxCANCEL) {
        return wxID_CANCEL;
    }
    return (style & wxNO) ? wxID_NO : wxID_OK;
}

void AnswerSafely(wxMessageDialogBase& box) {
    if (box.m_widget && GTK_IS_DIALOG(box.m_widget)) {
        const int answer = SafeAnswer(box);
        gtk_dialog_response(GTK_DIALOG(box.m_widget), answer == wxID_CANCEL ? GTK_RESPONSE_CANCEL
                                                      : answer == wxID_NO   ? GTK_RESPONSE_NO
                                                                            : GTK_RESPONSE_OK);
    }
}

bool CancelToolkitDialog(const wxDialog& dialog) {
    const std::vector<GtkDialog*> shown = ShownFor(dialog);
    for (GtkDialog* window : shown) {
        gtk_dialog_response(window, GTK_RESPONSE_CANCEL);
    }
    return !shown.empty();
}
