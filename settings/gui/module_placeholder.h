#pragma once

#include <vector>

// The controls of the templates whose pages have no behaviour yet ("Mask"), in their order on the
// page. Each control's caption is its template's text for the control id.
enum class PlaceholderKind : char { kRadio = 'R', kButton = 'B', kBlank = '_', kNewRow = '/' };

struct PlaceholderControl {
    PlaceholderKind m_kind;
    int m_id;
};

// Empty for a template that is not a placeholder's.
const std::vector<PlaceholderControl>& PlaceholderControls(int templateId);
