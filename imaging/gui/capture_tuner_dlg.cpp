/*
 * Shows a dialog for choosing a named channel plan and a channel number, and returns them as a
 * CCaptureTunerChoice. The plan list holds the names from GetChannelPlans in their order and
 * preselects the name matching the incoming choice. GetChoice reads the selected name back as
 * UTF-8 text, together with the spin control's value.
 */
#include "imaging/gui/capture_tuner_dlg.h"

#include "platform/capture/channel_plans.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"

#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

namespace {

constexpr int kBorder = 8;
constexpr int kHighestChannel = 125;

} // namespace

CCaptureTunerDlg::CCaptureTunerDlg(wxWindow* owner, const CCaptureTunerChoice& choice)
    : wxDialog(owner, wxID_ANY, qm::LoadString(IDS_TV_TUNER_TITLE)) {
    auto* grid = new wxFlexGridSizer(2, kBorder, kBorder);
    grid->Add(new wxStaticText(this, wxID_ANY, qm::LoadString(IDS_CHANNEL_PLAN)), 0,
              wxALIGN_CENTER_VERTICAL);
    m_plan = new wxChoice(this, wxID_ANY);
    for (const CChannelPlan& plan : GetChannelPlans()) {
        m_plan->Append(wxString::FromUTF8(plan.name));
        // If several plans share the name, the last match stays selected.
        if (plan.name == choice.plan) {
            m_plan->SetSelection(static_cast<int>(m_plan->GetCount()) - 1);
        }
    }
    // A plan name that is not in the list falls back to the first plan.
    if (m_plan->GetSelection() == wxNOT_FOUND) {
        m_plan->SetSelection(0);
    }
    grid->Add(m_plan, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, qm::LoadString(IDS_CHANNEL)), 0,
              wxALIGN_CENTER_VERTICAL);
    m_channel = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxSP_ARROW_KEYS, 1, kHighestChannel, std::max(1, choice.channel));
    grid->Add(m_channel, 1, wxEXPAND);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxALL, kBorder);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, kBorder);
    SetSizerAndFit(top);
}

CCaptureTunerChoice CCaptureTunerDlg::GetChoice() const {
    // The plan is the selected entry's text, so a list with no selection gives an empty plan name.
    return {m_plan->GetStringSelection().utf8_string(), m_channel->GetValue()};
}
