/*
 * Adapts a wxWidgets item container to the sound library's combo-box callbacks. The container is
 * the context pointer, and the three lambdas clear it, append UTF-8 text and set the selection.
 */
#include "engine/gui/kestra_combo_box.h"

#include <wx/ctrlsub.h>

KestraComboBox MakeKestraComboBox(wxItemContainer& items) {
    return {&items, [](void* context) { static_cast<wxItemContainer*>(context)->Clear(); },
            [](void* context, const char* text) {
                return static_cast<wxItemContainer*>(context)->Append(wxString::FromUTF8(text));
            },
            [](void* context, int index) {
                static_cast<wxItemContainer*>(context)->SetSelection(index);
            }};
}
