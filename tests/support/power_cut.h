// A model of what a disk holds after a power cut, driven by the door's table of calls.
//
// The model watches one folder. It keeps what is durable: the folder's names as they were
// at its last sync (each the inode it names), and each inode's bytes as they were at its
// last fsync or fdatasync (the folder's files at the start are taken as durable). What the
// folder holds now, beyond that, is not yet durable. A power cut may lose any of it:
//   - a name linked, renamed or removed since the folder's last sync is kept or undone,
//     each name on its own;
//   - bytes written since the file's last sync are kept or lost per 512-byte sector, as a
//     disk writes them: a 4 KiB page written out may reach the disk in part, and so may a
//     42-byte record that lies across two sectors;
//   - a file that grew is seen to grow only as far as the first sector it lost: the file
//     systems the stock lives on write a file's new size only after the bytes it covers
//     (ext4's data=ordered, XFS, btrfs), so growth never shows bytes that never reached the
//     disk, though it may stop part-way, as a write-back between two syncs leaves it;
//   - a file that shrank keeps its old size or its new one.
// An inode that no name leads to after the cut is gone, as the system's recovery removes
// it. Inodes are told apart by device and number, so an unnamed file synced before it is
// linked is known when it gets its name.
//
// Apart from growth, it is a model of a weaker disk than most (a journaling file system keeps
// a rename whole), so every state it shows is one the program must survive; the tests check
// it against the real file system where both show one state
// (tests/stock_tool/power_cut_test.cpp).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "records/file_system.h"
#include "tests/support/file_call_seam.h"

namespace bookshop::testing {

inline constexpr std::size_t kDiskSector = 512;
inline constexpr std::size_t kDiskBlock = 4096;

struct InodeKey {
    dev_t device = 0;
    ino_t number = 0;
    auto operator<=>(const InodeKey&) const = default;
};

// A folder's regular files: each name's bytes. Files with more than one name appear under
// each of them.
using FolderState = std::map<std::string, std::vector<std::uint8_t>>;

// The bytes of open file `fd`, read outside the door through a descriptor of its own (`fd`
// may be open for writing only).
inline std::vector<std::uint8_t> bytes_of_descriptor(int open_fd) {
    const int fd =
        ::open(("/proc/self/fd/" + std::to_string(open_fd)).c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<std::uint8_t> bytes;
    if (fd < 0) {
        return bytes;
    }
    std::uint8_t chunk[kDiskBlock];
    for (off_t offset = 0;;) {
        const ssize_t got = ::pread(fd, chunk, sizeof chunk, offset);
        if (got <= 0) {
            ::close(fd);
            return bytes;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
        offset += got;
    }
}

// The folder's regular files as they stand: names, the inode each names, their bytes.
struct FolderImage {
    std::map<std::string, InodeKey> names;
    std::map<InodeKey, std::vector<std::uint8_t>> contents;

    static FolderImage of(const std::filesystem::path& folder) {
        FolderImage image;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            struct stat status{};
            if (::lstat(entry.path().c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
                continue;
            }
            const InodeKey key{status.st_dev, status.st_ino};
            image.names[entry.path().filename().string()] = key;
            if (!image.contents.contains(key)) {
                const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
                image.contents[key] =
                    fd >= 0 ? bytes_of_descriptor(fd) : std::vector<std::uint8_t>{};
                if (fd >= 0) {
                    ::close(fd);
                }
            }
        }
        return image;
    }
    FolderState state() const {
        FolderState files;
        for (const auto& [name, key] : names) {
            files[name] = contents.at(key);
        }
        return files;
    }
};

// Which of the sectors that differ a cut keeps as written since (true) or loses, for a
// file of `differing` changed sectors that lie in `blocks` (each sector's 4 KiB block): every
// subset of a few; beyond that all and none, each sector alone either way and each block
// alone either way, which bounds the states while still losing any one sector or block.
inline std::vector<std::vector<bool>> sectors_kept_by_cuts(const std::vector<std::size_t>& blocks) {
    const std::size_t count = blocks.size();
    std::vector<std::vector<bool>> choices;
    if (count <= 4) {
        for (unsigned mask = 0; mask < (1u << count); ++mask) {
            std::vector<bool> choice(count);
            for (std::size_t bit = 0; bit < count; ++bit) {
                choice[bit] = ((mask >> bit) & 1u) != 0;
            }
            choices.push_back(choice);
        }
        return choices;
    }
    choices.emplace_back(count, false);
    choices.emplace_back(count, true);
    for (std::size_t bit = 0; bit < count; ++bit) {
        choices.emplace_back(count, true);
        choices.back()[bit] = false;
        choices.emplace_back(count, false);
        choices.back()[bit] = true;
    }
    for (std::size_t bit = 0; bit < count; ++bit) {
        if (bit > 0 && blocks[bit] == blocks[bit - 1]) {
            continue;
        }
        std::vector<bool> lost(count, true);
        std::vector<bool> kept(count, false);
        for (std::size_t other = bit; other < count && blocks[other] == blocks[bit]; ++other) {
            lost[other] = false;
            kept[other] = true;
        }
        choices.push_back(lost);
        choices.push_back(kept);
    }
    return choices;
}

// Every file a power cut may leave of `durable` (what was synced) and `now` (what was
// written since): per 512-byte sector that differs, either; a file that grew ends at the
// first sector of its growth that was lost (or where it ends now); one that shrank ends
// where it did or where it does.
inline std::vector<std::vector<std::uint8_t>> contents_after_cut(
    const std::vector<std::uint8_t>& durable, const std::vector<std::uint8_t>& now) {
    const std::size_t sectors =
        (std::max(durable.size(), now.size()) + kDiskSector - 1) / kDiskSector;
    const auto sector_of = [](const std::vector<std::uint8_t>& bytes, std::size_t sector) {
        std::vector<std::uint8_t> piece(kDiskSector, 0);
        for (std::size_t at = sector * kDiskSector;
             at < std::min(bytes.size(), (sector + 1) * kDiskSector); ++at) {
            piece[at - sector * kDiskSector] = bytes[at];
        }
        return piece;
    };
    std::vector<std::size_t> differing;
    std::vector<std::size_t> blocks;
    for (std::size_t sector = 0; sector < sectors; ++sector) {
        if (sector_of(durable, sector) != sector_of(now, sector)) {
            differing.push_back(sector);
            blocks.push_back(sector * kDiskSector / kDiskBlock);
        }
    }
    if (differing.empty() && durable.size() == now.size()) {
        return {now};
    }
    std::vector<std::vector<std::uint8_t>> results;
    for (const std::vector<bool>& choice : sectors_kept_by_cuts(blocks)) {
        std::vector<std::uint8_t> bytes(sectors * kDiskSector, 0);
        std::size_t grown_to = now.size();
        for (std::size_t sector = 0; sector < sectors; ++sector) {
            const auto at = std::find(differing.begin(), differing.end(), sector);
            const bool kept =
                at == differing.end() || choice[static_cast<std::size_t>(at - differing.begin())];
            const std::vector<std::uint8_t> piece = sector_of(kept ? now : durable, sector);
            std::copy(piece.begin(), piece.end(),
                      bytes.begin() + static_cast<std::ptrdiff_t>(sector * kDiskSector));
            const std::size_t start = sector * kDiskSector;
            if (!kept && start + kDiskSector > durable.size() && grown_to == now.size()) {
                grown_to = std::max(durable.size(), start);
            }
        }
        if (now.size() > durable.size()) {
            bytes.resize(std::min(grown_to, now.size()));
            results.push_back(std::move(bytes));
        } else if (now.size() < durable.size()) {
            std::vector<std::uint8_t> kept_size = bytes;
            kept_size.resize(durable.size());
            std::copy(durable.begin() + static_cast<std::ptrdiff_t>(now.size()), durable.end(),
                      kept_size.begin() + static_cast<std::ptrdiff_t>(now.size()));
            bytes.resize(now.size());
            results.push_back(std::move(bytes));
            results.push_back(std::move(kept_size));
        } else {
            bytes.resize(now.size());
            results.push_back(std::move(bytes));
        }
    }
    return results;
}

class PowerCutModel {
  public:
    // Everything in `folder` is durable from here on; the table's syncs are watched until
    // the model ends.
    explicit PowerCutModel(std::filesystem::path folder)
        : folder_(std::move(folder)), durable_(FolderImage::of(folder_)) {
        struct stat status{};
        ::stat(folder_.c_str(), &status);
        folder_key_ = {status.st_dev, status.st_ino};
        FileCalls& calls = file_calls();
        calls.fsync = [this, sync = calls.fsync](int fd) { return noted(fd, sync(fd)); };
        calls.fdatasync = [this, sync = calls.fdatasync](int fd) { return noted(fd, sync(fd)); };
    }

    // Every state of the folder that a power cut now may leave.
    std::set<FolderState> states_after_cut() const {
        const FolderImage now = FolderImage::of(folder_);
        std::set<std::string> all_names;
        std::vector<std::string> undecided;
        for (const auto& [name, key] : durable_.names) {
            all_names.insert(name);
        }
        for (const auto& [name, key] : now.names) {
            all_names.insert(name);
        }
        for (const std::string& name : all_names) {
            const auto durable_name = durable_.names.find(name);
            const auto name_now = now.names.find(name);
            const bool same = durable_name != durable_.names.end() && name_now != now.names.end() &&
                              durable_name->second == name_now->second;
            if (!same) {
                undecided.push_back(name);
            }
        }
        std::set<FolderState> states;
        for (unsigned mask = 0; mask < (1u << undecided.size()); ++mask) {
            std::map<std::string, InodeKey> names = now.names;
            for (std::size_t bit = 0; bit < undecided.size(); ++bit) {
                const std::string& name = undecided[bit];
                const bool undone = ((mask >> bit) & 1u) != 0;
                if (!undone) {
                    continue;
                }
                const auto durable_name = durable_.names.find(name);
                if (durable_name == durable_.names.end()) {
                    names.erase(name);
                } else {
                    names[name] = durable_name->second;
                }
            }
            add_contents(names, now, states);
        }
        return states;
    }

    // The one state the model shows when nothing is undone: what the folder holds now.
    FolderState kept_state() const { return FolderImage::of(folder_).state(); }

  private:
    int noted(int fd, int result) {
        struct stat status{};
        if (result != 0 || ::fstat(fd, &status) != 0) {
            return result;
        }
        const InodeKey key{status.st_dev, status.st_ino};
        if (S_ISDIR(status.st_mode)) {
            if (key == folder_key_) {
                const FolderImage now = FolderImage::of(folder_);
                durable_.names = now.names;
                for (const auto& [name, inode] : now.names) {
                    // A file named before its sync has no durable bytes yet: empty.
                    durable_.contents.try_emplace(inode);
                }
            }
        } else if (S_ISREG(status.st_mode)) {
            durable_.contents[key] = bytes_of_descriptor(fd);
        }
        return result;
    }

    // Adds every state of the files that `names` lead to, each inode's bytes as a cut may
    // leave them.
    void add_contents(const std::map<std::string, InodeKey>& names, const FolderImage& now,
                      std::set<FolderState>& states) const {
        std::vector<std::pair<InodeKey, std::vector<std::vector<std::uint8_t>>>> inodes;
        for (const auto& [name, key] : names) {
            if (std::any_of(inodes.begin(), inodes.end(),
                            [&](const auto& each) { return each.first == key; })) {
                continue;
            }
            const auto durable_bytes = durable_.contents.find(key);
            const auto bytes_now = now.contents.find(key);
            const std::vector<std::uint8_t> durable = durable_bytes != durable_.contents.end()
                                                          ? durable_bytes->second
                                                          : std::vector<std::uint8_t>{};
            // An inode no longer named now is seen only as it was made durable.
            inodes.emplace_back(
                key, contents_after_cut(
                         durable, bytes_now != now.contents.end() ? bytes_now->second : durable));
        }
        std::vector<std::size_t> pick(inodes.size(), 0);
        for (;;) {
            FolderState files;
            for (const auto& [name, key] : names) {
                for (std::size_t index = 0; index < inodes.size(); ++index) {
                    if (inodes[index].first == key) {
                        files[name] = inodes[index].second[pick[index]];
                    }
                }
            }
            states.insert(std::move(files));
            std::size_t index = 0;
            while (index < inodes.size() && ++pick[index] == inodes[index].second.size()) {
                pick[index++] = 0;
            }
            if (index == inodes.size()) {
                return;
            }
        }
    }

    std::filesystem::path folder_;
    InodeKey folder_key_;
    FolderImage durable_;
    ScopedCalls kept_;
};

// Makes `state` the contents of the empty folder `folder`.
inline void make_folder_state(const std::filesystem::path& folder, const FolderState& state) {
    for (const auto& [name, bytes] : state) {
        const int fd =
            ::open((folder / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            const ssize_t put = ::write(fd, bytes.data(), bytes.size());
            static_cast<void>(put);
            ::close(fd);
        }
    }
}

// Every state that a power cut may leave of a change: cut before any of its calls, or
// once it has ended (when all it reported done must be durable).
struct CutStates {
    std::set<FolderState> during;
    std::set<FolderState> after_end;
};

// Runs `change` with the folder's model watching, and cuts the power before each of its
// calls and after its last. `named_files` makes the change work as on a file system
// without unnamed files.
template <typename Change>
CutStates states_of_every_cut(const std::filesystem::path& folder, bool named_files,
                              Change change) {
    CutStates states;
    const PowerCutModel model(folder);
    {
        const ScopedSeam cut_before_each([&](FileCall call, int, std::string_view) {
            const std::set<FolderState> now = model.states_after_cut();
            states.during.insert(now.begin(), now.end());
            return named_files && call == FileCall::open_unnamed ? SeamAnswer{EOPNOTSUPP}
                                                                 : SeamAnswer{};
        });
        change();
    }
    states.after_end = model.states_after_cut();
    return states;
}

}  // namespace bookshop::testing
