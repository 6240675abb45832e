#pragma once

#include "settings/gui/module_source.h"
#include "settings/gui/source_combo.h"

#include <gtest/gtest.h>

namespace qm::test {

// Chooses the first entry of a source type (0: a heading) in the image source page's list, as
// the user's choice does.
inline void ChooseSourceType(CModuleSource& page, int type) {
    auto* list = dynamic_cast<CSourceCombo*>(page.FindWindow(1026));
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < static_cast<int>(list->GetCount()); ++i) {
        if (list->GetType(i) == type) {
            list->SetSelection(i);
            page.OnSourceChanged();
            return;
        }
    }
    ADD_FAILURE() << "no source of type " << type;
}

} // namespace qm::test
