/*
 * Maps each type and id pair to a span over its data; adding the same pair again replaces the
 * earlier span.
 */
#include "platform/resource_module.h"

namespace qm {

void ResourceModule::Add(ResourceType type, UINT id, std::span<const BYTE> data) {
    m_resources[{type, id}] = data;
}

std::span<const BYTE> ResourceModule::Find(ResourceType type, UINT id) const {
    auto found = m_resources.find({type, id});
    return found == m_resources.end() ? std::span<const BYTE>() : found->second;
}

ResourceModule& ResourceModule::Program() {
    // A function-local static, built on the first call and shared by every later one.
    static ResourceModule program;
    return program;
}

} // namespace qm
