#pragma once

#include "platform/string_table.h"
#include "platform/win_types.h"

#include <wx/string.h>

namespace qm::gui {

// A text of the string table, as windows take it.
inline wxString LoadText(UINT id) {
    return wxString::FromUTF8(qm::LoadString(id));
}

} // namespace qm::gui
