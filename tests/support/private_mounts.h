#pragma once

#include <cstddef>
#include <filesystem>
#include <initializer_list>

namespace qm::test {

// Storage faults the way a user meets them, without root: the test runs again in a child
// process of its own with a user and a mount namespace, where it may mount a small tmpfs (a
// disk that fills) or bind a folder read-only. Nothing mounted there is seen outside.
//
//     if (qm::test::RunInPrivateMounts()) {
//         return; // the parent: the child ran the test, and its result was checked
//     }
//     ... the test, in the child ...
//
// Skips the test where the system allows no user namespace.
bool RunInPrivateMounts();

// In the child: a tmpfs of the given size over folder (what folder held is hidden), and
// folder bound onto itself read-only. Both fail the test when they fail.
void MountSmallDisk(const std::filesystem::path& folder, std::size_t bytes);
void MakeReadOnly(const std::filesystem::path& folder);
// In the child: what folder holds shows at onto too, as a disk mounted there; and the mount at
// folder goes, as a disk that is taken away. Both fail the test when they fail.
void BindFolder(const std::filesystem::path& folder, const std::filesystem::path& onto);
void Unmount(const std::filesystem::path& folder);
// In the child: each of the files that exists is hidden under one that is empty and no program
// (/dev/null bound over it), as on a system that never had it. Fails the test when it fails.
void HideFiles(std::initializer_list<std::filesystem::path> files);
// Fills the disk of folder with one file until no byte more fits.
void FillDisk(const std::filesystem::path& folder);

} // namespace qm::test
