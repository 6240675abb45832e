/*
 * Makes a window's shown text one line, or gives the string-table no-picture text when it is
 * empty.
 */
#include "engine/capture_control.h"

#include "platform/string_ids.h"
#include "platform/string_table.h"

#include <algorithm>

std::string NoPictureReason(std::string shownText) {
    std::replace(shownText.begin(), shownText.end(), '\n', ' ');
    return shownText.empty() ? qm::LoadString(IDS_NO_PICTURE_YET) : shownText;
}
