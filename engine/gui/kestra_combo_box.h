#pragma once

#include "platform/kestra/kestra.h"

class wxItemContainer;

// What the sound library's list functions get in place of a combo box window: `items` is
// emptied and filled, and the library's selection is set on it.
KestraComboBox MakeKestraComboBox(wxItemContainer& items);
