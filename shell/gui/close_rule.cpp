#include "shell/gui/close_rule.h"

#include "platform/tick_clock.h"
#include "shell/gui/toolkit_dialogs.h"

#include <algorithm>
#include <gtk/gtk.h>
#include <optional>
#include <utility>
#include <vector>
#include <wx/app.h>
#include <wx/aui/aui.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

namespace {

// A modal dialog or a hold that runs now.
struct NestedLoop {
    wxWeakRef<wxDialog> dialog;
    const CCloseHold* hold = nullptr;
    bool savePrompt = false;
};

struct Retry {
    const void* key;
    std::function<void()> run;
};

// Innermost last.
std::vector<NestedLoop> g_loops;
std::vector<Retry> g_retries;
int g_savePrompts = 0;
int g_closesRunning = 0;
std::optional<std::uint64_t> g_unwatchedDeadline;
std::optional<std::uint64_t> g_savePromptDeadline;
bool g_savePromptUnanswered = false;
guint g_savePromptWatch = 0;
bool g_lookingAgain = false;

constexpr guint kLookAgainMs = 100;

// Each retry asks again from the event loop that runs once the ended loop has returned.
void RunRetriesLater() {
    if (!wxTheApp) {
        return;
    }
    for (Retry& retry : std::exchange(g_retries, {})) {
        wxTheApp->CallAfter(std::move(retry.run));
    }
}

bool IsSavePromptOverdue() {
    return g_savePromptDeadline && qm::TickCount() >= *g_savePromptDeadline;
}

// What a click on the dialog's Cancel button does, so that its own clean-up runs; a dialog
// without one ends as Escape would end it.
void PressCancel(wxDialog& dialog) {
    wxWindow* button = dialog.FindWindow(wxID_CANCEL);
    wxWindow* target = button && button->IsEnabled() ? button : &dialog;
    wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
    click.SetEventObject(target);
    target->GetEventHandler()->ProcessEvent(click);
}

// A dialog whose loop the toolkit runs itself, not the class library: it may not have shown
// yet when the close comes, so it is looked for again while it is the innermost loop.
bool IsToolkitRun(const wxDialog& dialog) {
    return !dynamic_cast<const wxMessageDialogBase*>(&dialog) && !dialog.IsModal();
}

gboolean CancelToolkitDialogAgain(gpointer) {
    std::erase_if(g_loops, [](const NestedLoop& loop) { return !loop.hold && !loop.dialog; });
    const wxDialog* innermost = g_loops.empty() ? nullptr : g_loops.back().dialog.get();
    g_lookingAgain = innermost && IsToolkitRun(*innermost) && !CancelToolkitDialog(*innermost);
    return g_lookingAgain ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

// Ends a running dialog as its Cancel ends it, a message box with its safe answer.
void EndAsCancel(const wxWeakRef<wxDialog>& running) {
    wxDialog* dialog = running.get();
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
        AnswerSafely(*box);
    } else if (dialog->IsModal()) {
        PressCancel(*dialog);
        if (running && running->IsModal()) {
            running->EndModal(wxID_CANCEL);
        }
    } else if (!CancelToolkitDialog(*dialog) && !g_lookingAgain) {
        g_lookingAgain = true;
        g_timeout_add(kLookAgainMs, CancelToolkitDialogAgain, nullptr);
    }
}

// Every dialog that runs while a save prompt lives is the prompt or what its answer opened (the
// Save As chooser and its question): a close runs outside any other.
bool DialogsInSavePrompt() {
    return g_savePrompts > 0 && std::any_of(g_loops.begin(), g_loops.end(),
                                            [](const NestedLoop& loop) { return loop.dialog; });
}

// The save prompt ends as its Cancel, and so does what its answer opened, innermost first, each
// once the one inside it has returned; the prompt's caller learns that nobody answered.
void EndSavePromptUnanswered() {
    std::erase_if(g_loops, [](const NestedLoop& loop) { return !loop.hold && !loop.dialog; });
    if (!DialogsInSavePrompt() || g_loops.back().hold) {
        return;
    }
    g_savePromptUnanswered = true;
    EndAsCancel(g_loops.back().dialog);
}

gboolean SavePromptWaitOver(gpointer) {
    g_savePromptWatch = 0;
    EndSavePromptUnanswered();
    return G_SOURCE_REMOVE;
}

gboolean SavePromptWaitGoesOn(gpointer) {
    EndSavePromptUnanswered();
    return G_SOURCE_REMOVE;
}

// In an unwatched close, a save prompt that shows, or what its answer opened, is ended at the
// deadline.
void WatchSavePrompt() {
    if (!g_savePromptDeadline || g_savePromptWatch != 0 || !DialogsInSavePrompt()) {
        return;
    }
    const std::uint64_t now = qm::TickCount();
    g_savePromptWatch = g_timeout_add(
        static_cast<guint>(now < *g_savePromptDeadline ? *g_savePromptDeadline - now : 0),
        SavePromptWaitOver, nullptr);
}

// Made before main, so registered first: the toolkit asks the hooks registered last first, and
// a hook that answers a dialog without showing it (tests have such) keeps this one from counting
// a dialog that never runs.
class CModalLoops : public wxModalDialogHook {
public:
    CModalLoops() { Register(); }

protected:
    int Enter(wxDialog* dialog) override {
        auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
        if (box && g_closesRunning > 0 && g_savePrompts == 0) {
            return SafeAnswer(*box);
        }
        if (g_savePrompts > 0 && IsSavePromptOverdue()) {
            g_savePromptUnanswered = true;
            return box ? SafeAnswer(*box) : wxID_CANCEL;
        }
        g_loops.push_back({dialog, nullptr, box && g_savePrompts > 0});
        WatchSavePrompt();
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override {
        auto found =
            std::find_if(g_loops.rbegin(), g_loops.rend(), [dialog](const NestedLoop& loop) {
                return !loop.hold && loop.dialog.get() == dialog;
            });
        if (found != g_loops.rend()) {
            g_loops.erase(std::next(found).base());
        }
        if (g_savePrompts > 0 && IsSavePromptOverdue()) {
            g_idle_add(SavePromptWaitGoesOn, nullptr);
        }
        RunRetriesLater();
    }
};

CModalLoops g_modalLoops;

// Windows that float a docked bar belong to their owner's layout, which is kept as it stands.
void CloseOwnedWindows(wxWindow& owner) {
    std::vector<wxWeakRef<wxWindow>> owned;
    for (wxWindow* window : wxTopLevelWindows) {
        if (window->GetParent() == &owner && window->IsShown() && !window->IsBeingDeleted() &&
            !dynamic_cast<wxAuiFloatingFrame*>(window)) {
            owned.emplace_back(window);
        }
    }
    for (const wxWeakRef<wxWindow>& window : owned) {
        if (window) {
            window->Close(true);
        }
    }
}

bool PutOff(const void* key, std::function<void()> retry, bool holdsCount) {
    std::erase_if(g_loops, [](const NestedLoop& loop) { return !loop.hold && !loop.dialog; });
    if (std::none_of(g_loops.begin(), g_loops.end(),
                     [holdsCount](const NestedLoop& loop) { return holdsCount || !loop.hold; })) {
        return false;
    }
    if (std::none_of(g_retries.begin(), g_retries.end(),
                     [key](const Retry& pending) { return pending.key == key; })) {
        g_retries.push_back({key, std::move(retry)});
    }
    EndInnermostDialog();
    return true;
}

} // namespace

// Every hold is asked to cut its work short and every dialog that wants to know is told; then
// the innermost loop ends, unless it is a save prompt.
void EndInnermostDialog() {
    std::erase_if(g_loops, [](const NestedLoop& loop) { return !loop.hold && !loop.dialog; });
    if (g_loops.empty()) {
        return;
    }
    for (const NestedLoop& loop : std::vector<NestedLoop>(g_loops)) {
        if (loop.hold) {
            loop.hold->Cancel();
        } else if (auto* aware = dynamic_cast<CCloseAwareDialog*>(loop.dialog.get())) {
            aware->OnCloseAsked();
        }
    }
    const NestedLoop innermost = g_loops.back();
    // After a signal, what a save prompt's answer opened waits as the prompt would have.
    if (!innermost.dialog || innermost.savePrompt ||
        (IsUnwatchedClose() && DialogsInSavePrompt())) {
        return;
    }
    EndAsCancel(innermost.dialog);
}

CSavePrompt::CSavePrompt() {
    ++g_savePrompts;
    g_savePromptUnanswered = false;
}

bool CSavePrompt::Unanswered() const {
    return g_savePromptUnanswered;
}

CSavePrompt::~CSavePrompt() {
    --g_savePrompts;
}

CCloseRunning::CCloseRunning() {
    ++g_closesRunning;
}

CCloseRunning::~CCloseRunning() {
    --g_closesRunning;
}

void NoteUnwatchedClose() {
    const std::uint64_t now = qm::TickCount();
    if (g_unwatchedDeadline) {
        g_unwatchedDeadline = now;
        g_savePromptDeadline = now;
        EndSavePromptUnanswered();
        return;
    }
    g_unwatchedDeadline = now + kUnwatchedCloseWaitMs;
    g_savePromptDeadline = now + kUnwatchedSavePromptWaitMs;
    WatchSavePrompt();
}

void ForgetUnwatchedClose() {
    g_unwatchedDeadline.reset();
    g_savePromptDeadline.reset();
    g_savePromptUnanswered = false;
    if (g_savePromptWatch != 0) {
        g_source_remove(g_savePromptWatch);
        g_savePromptWatch = 0;
    }
}

bool IsUnwatchedClose() {
    return g_unwatchedDeadline.has_value();
}

bool IsUnwatchedCloseOverdue() {
    return g_unwatchedDeadline && qm::TickCount() >= *g_unwatchedDeadline;
}

bool PutOffClose(const void* key, std::function<void()> retry) {
    return PutOff(key, std::move(retry), false);
}

bool PutOffClose(wxWindow& window, wxCloseEvent& event) {
    const bool force = !event.CanVeto();
    if (PutOff(
            &window,
            [closing = wxWeakRef<wxWindow>(&window), force] {
                if (closing && !closing->IsBeingDeleted()) {
                    closing->Close(force);
                }
            },
            true)) {
        if (event.CanVeto()) {
            event.Veto();
        }
        return true;
    }
    CloseOwnedWindows(window);
    return false;
}

CCloseHold::CCloseHold(std::function<void()> cancel) : m_cancel(std::move(cancel)) {
    g_loops.push_back({{}, this});
}

CCloseHold::~CCloseHold() {
    std::erase_if(g_loops, [this](const NestedLoop& loop) { return loop.hold == this; });
    RunRetriesLater();
}

void CCloseHold::Cancel() const {
    if (m_cancel) {
        m_cancel();
    }
}

CCloseHold MenuCloseHold(wxMenu& menu) {
    return CCloseHold([&menu] { gtk_menu_popdown(GTK_MENU(menu.m_menu)); });
}

void PopupMenuHeld(wxWindow& window, wxMenu& menu, const wxPoint& at) {
    const CCloseHold menuShown = MenuCloseHold(menu);
    window.PopupMenu(&menu, at);
}
