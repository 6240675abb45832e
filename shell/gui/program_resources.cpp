/*
 * Registers the About picture, a PNG compiled into the program as a byte array, with the program's
 * resource module under IDB_ABOUT.
 */
#include "shell/gui/program_resources.h"

#include "platform/resource_module.h"

#include <cstddef>

namespace qm::resources {
extern const unsigned char kAboutPicture[];
extern const std::size_t kAboutPictureSize;
} // namespace qm::resources

void AddProgramResources() {
    qm::ResourceModule::Program().Add(
        qm::ResourceType::Png, IDB_ABOUT,
        std::span<const BYTE>(qm::resources::kAboutPicture, qm::resources::kAboutPictureSize));
}
