#pragma once

#include "platform/win_types.h"

#include <cstddef>
#include <map>
#include <span>
#include <utility>

namespace qm {

enum class ResourceType { Png, Jpg, Gif, Bitmap };

// Stands in for the resource section of a program module: data compiled into the program (arrays
// that live as long as the program), found by type and numeric id. A module is filled at
// start-up, before any other thread looks into it.
class ResourceModule {
public:
    void Add(ResourceType type, UINT id, std::span<const BYTE> data);
    // Empty when the module holds no such resource.
    std::span<const BYTE> Find(ResourceType type, UINT id) const;

    // The running program's own resources.
    static ResourceModule& Program();

private:
    std::map<std::pair<ResourceType, UINT>, std::span<const BYTE>> m_resources;
};

} // namespace qm

// A module handle; null means the program's own module.
using HINSTANCE = const qm::ResourceModule*;
