/*
 * Shows a modal wait window while a timer owned by the dialog keeps asking the caller's busy test.
 * WaitWhile asks once, stores the test, starts the timer and runs the modal loop; OnPoll ends that
 * loop with OK once the test turns false.
 */
#include "shell/gui/close_wait_dlg.h"

#include "platform/gui/string_text.h"
#include "shell/gui/close_rule.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

CCloseWaitDlg::CCloseWaitDlg(wxWindow* parent, UINT captionId, UINT textId,
                             const std::string& cameraName)
    : wxDialog(parent, wxID_ANY, qm::gui::LoadText(captionId)), m_poll(this) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* name = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(cameraName));
    name->SetFont(name->GetFont().Bold());
    sizer->Add(name, 0, wxLEFT | wxRIGHT | wxTOP, 16);
    sizer->Add(new wxStaticText(this, wxID_ANY, qm::gui::LoadText(textId)), 0, wxALL, 16);
    sizer->Add(new wxButton(this, wxID_CANCEL), 0, wxALIGN_CENTER | wxLEFT | wxRIGHT | wxBOTTOM,
               16);
    SetSizerAndFit(sizer);
    // The timer was made with this dialog as its owner, so its ticks arrive here as timer events.
    Bind(wxEVT_TIMER, &CCloseWaitDlg::OnPoll, this);
}

int CCloseWaitDlg::WaitWhile(std::function<bool()> busy) {
    if (!busy()) {
        return wxID_OK;
    }
    m_busy = std::move(busy);
    CentreOnParent();
    m_poll.Start(kPollMs);
    const int result = ShowModal();
    m_poll.Stop();
    // Any other end of the modal loop counts as OK, so callers only ever get these two answers.
    return result == wxID_CANCEL ? wxID_CANCEL : wxID_OK;
}

void CCloseWaitDlg::OnPoll(wxTimerEvent&) {
    // A tick that arrives outside the modal loop must not call EndModal.
    if (!IsModal()) {
        return;
    }
    if (!m_busy()) {
        EndModal(wxID_OK);
    } else if (IsUnwatchedCloseOverdue()) {
        EndModal(wxID_CANCEL);
    }
}
