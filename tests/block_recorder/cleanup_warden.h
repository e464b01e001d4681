// What a power-cut test sets up is undone however the test ends: a failed assertion, an
// exception, a timeout's kill, SIGKILL. A process of its own (the warden), not a child of
// the test's, waits for the test process to end and then unmounts everything mounted under
// the test's folders, detaches every loop device on a file in them and removes them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bookshop::testing {

// `folder` is undone, with all that stands on it, when this process ends. The first call
// starts the warden; the reason it could not be started, else empty.
[[nodiscard]] std::string undo_when_process_ends(const std::filesystem::path& folder);

// The mount points under `folder`, deepest first.
std::vector<std::filesystem::path> mounts_under(const std::filesystem::path& folder);
// The loop devices set up on files under `folder`.
std::vector<std::string> loop_devices_under(const std::filesystem::path& folder);

// Unmounts and detaches everything under `folder`, then removes it.
void undo_folder(const std::filesystem::path& folder);

}  // namespace bookshop::testing
