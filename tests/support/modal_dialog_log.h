#pragma once

#include <functional>
#include <string>
#include <vector>
#include <wx/dialog.h>
#include <wx/modalhook.h>

namespace qm::test {

// Takes every modal dialog for as long as it lives: notes its title and answers it without
// showing it, Cancel unless the test's answer says otherwise. An answer of wxID_NONE shows the
// dialog for real (the test then ends it itself, for instance from a CallAfter).
class ModalDialogLog : public wxModalDialogHook {
public:
    using Answer = std::function<int(wxDialog& dialog)>;

    ModalDialogLog() { Register(); }
    ~ModalDialogLog() override { Unregister(); }
    ModalDialogLog(const ModalDialogLog&) = delete;
    ModalDialogLog& operator=(const ModalDialogLog&) = delete;

    std::vector<std::string> titles;
    Answer answer;

protected:
    int Enter(wxDialog* dialog) override {
        titles.push_back(dialog->GetTitle().utf8_string());
        return answer ? answer(*dialog) : static_cast<int>(wxID_CANCEL);
    }
    void Exit(wxDialog*) override {}
};

} // namespace qm::test
