/*
 * Fixture for the camera settings sheet on the Test Pattern source. SetUp selects that source,
 * draws one frame and clears the modified flag, so a test sees only the changes it makes.
 * OpenSheet builds and shows a CPropSheet; the helpers find the sheet's IDC_SOURCE list, look
 * entries up by text and choose one as a user would. TearDown destroys the sheet before the base
 * deletes the frame it belongs to.
 */
#pragma once

#include "platform/string_ids.h"
#include "settings/gui/prop_sens.h"
#include "settings/gui/prop_sheet.h"
#include "support/camera_window_fixture.h"
#include "support/controls.h"

#include <memory>
#include <wx/odcombo.h>

namespace qm::test {

// The camera window on the Test Pattern device, with its settings sheet.
class CameraSheet : public CameraWindow {
protected:
    void SetUp() override {
        CameraWindow::SetUp();
        ASSERT_TRUE(m_window->SetSource("Test Pattern", kDriverSourceType));
        NextFrame();
        m_doc.SetModifiedFlag(FALSE);
    }
    void TearDown() override {
        m_sheet.reset();
        CameraWindow::TearDown();
    }

    CPropSheet& OpenSheet(int firstPage = 0) {
        m_sheet = std::make_unique<CPropSheet>(&m_doc, IDS_SETTINGS, m_frame, firstPage);
        m_sheet->Show();
        return *m_sheet;
    }

    wxOwnerDrawnComboBox* SourceList(CPropSheet& sheet) {
        return Find<wxOwnerDrawnComboBox>(sheet.m_pPropSens, "IDC_SOURCE");
    }
    wxOwnerDrawnComboBox* SourceList() { return SourceList(*m_sheet); }

    int IndexOf(CPropSheet& sheet, const wxString& text) {
        wxOwnerDrawnComboBox* list = SourceList(sheet);
        for (unsigned i = 0; i < list->GetCount(); ++i) {
            if (list->GetString(i) == text) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    int IndexOf(const wxString& text) { return IndexOf(*m_sheet, text); }

    void ChooseSource(CPropSheet& sheet, int index) {
        wxOwnerDrawnComboBox* list = SourceList(sheet);
        list->SetSelection(index);
        // SetSelection alone sends no event, so the combobox event is sent by hand for the sheet
        // to react as to a user's choice.
        Send(list, wxEVT_COMBOBOX, index);
    }
    void ChooseSource(int index) { ChooseSource(*m_sheet, index); }

    std::unique_ptr<CPropSheet> m_sheet;
};

} // namespace qm::test
