/*
 * Makes each save dialog that asks before replacing ask with the program's own message box. A
 * modal-dialog hook sees every dialog as it starts and, for a GTK file chooser with the overwrite
 * prompt, connects the chooser's confirm-overwrite signal to a handler. The handler shows a wx
 * message box over the wxFileDialog and turns its Yes or No into the chooser's answer.
 */
#include "shell/gui/replace_question.h"

#include "engine/app_services.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/string_table_format.h"

#include <filesystem>
#include <gtk/gtk.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

namespace {

// Marks a chooser widget once its handler is connected, so a dialog shown again is not connected a
// second time.
constexpr char kAsksHere[] = "quillmere-asks-before-replacing";

GtkFileChooserConfirmation AskToReplace(GtkFileChooser* chooser, gpointer dialog) {
    gchar* chosen = gtk_file_chooser_get_filename(chooser);
    // Only the last path component goes into the question; a chooser with no file name gives an
    // empty one.
    const std::string name = chosen ? std::filesystem::path(chosen).filename().string() : "";
    g_free(chosen);
    wxMessageDialog question(static_cast<wxFileDialog*>(dialog),
                             wxString::FromUTF8(qm::FormatString(IDS_REPLACE_FILE, name.c_str())),
                             wxString::FromUTF8(CAppServices::GetAppTitle()),
                             wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    // The answer is never CONFIRM: Yes accepts the name, and No (which is also how a close answers
    // the box) leaves the chooser open to pick again.
    return question.ShowModal() == wxID_YES ? GTK_FILE_CHOOSER_CONFIRMATION_ACCEPT_FILENAME
                                            : GTK_FILE_CHOOSER_CONFIRMATION_SELECT_AGAIN;
}

// Every file dialog runs modally, the class library's own (the document's Save As) included:
// each is fitted as it starts.
class CReplaceQuestions : public wxModalDialogHook {
public:
    CReplaceQuestions() { Register(); }

protected:
    int Enter(wxDialog* dialog) override {
        auto* files = dynamic_cast<wxFileDialog*>(dialog);
        if (files && files->HasFdFlag(wxFD_OVERWRITE_PROMPT) && files->m_widget &&
            GTK_IS_FILE_CHOOSER(files->m_widget) &&
            !g_object_get_data(G_OBJECT(files->m_widget), kAsksHere)) {
            g_object_set_data(G_OBJECT(files->m_widget), kAsksHere, files);
            g_signal_connect(files->m_widget, "confirm-overwrite", G_CALLBACK(AskToReplace), files);
        }
        // wxID_NONE lets the dialog run as it would without the hook; the hook only adds the
        // signal handler.
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

} // namespace

void AskBeforeReplacingWithMessageBoxes() {
    // The function-local static registers the hook on the first call and keeps it until the
    // program exits; later calls do nothing.
    static CReplaceQuestions questions;
}
