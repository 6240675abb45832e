#include "settings/gui/module_placeholder.h"

#include <map>
#include <string_view>

namespace {

constexpr int kFirstControlId = 1001;

// Each template's controls in page order, one letter a control of that PlaceholderKind, "/" a new
// row. Control ids count from 1001 in each template.
const std::map<int, std::string_view> kLayouts = {
    {196, "RRR/____/BB/_/____"},
};

std::vector<PlaceholderControl> ReadLayout(std::string_view layout) {
    std::vector<PlaceholderControl> controls;
    int id = kFirstControlId;
    for (char letter : layout) {
        const auto kind = static_cast<PlaceholderKind>(letter);
        controls.push_back({kind, kind == PlaceholderKind::kNewRow ? 0 : id++});
    }
    return controls;
}

} // namespace

const std::vector<PlaceholderControl>& PlaceholderControls(int templateId) {
    static const std::map<int, std::vector<PlaceholderControl>> kTemplates = [] {
        std::map<int, std::vector<PlaceholderControl>> templates;
        for (const auto& [id, layout] : kLayouts) {
            templates[id] = ReadLayout(layout);
        }
        return templates;
    }();
    static const std::vector<PlaceholderControl> kNone;
    const auto found = kTemplates.find(templateId);
    return found == kTemplates.end() ? kNone : found->second;
}
