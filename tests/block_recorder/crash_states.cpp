// The states a power cut may leave, made from the log's epochs (the writes between two
// flushes), and told apart by the bytes they leave on the disk.
#include "tests/block_recorder/crash_states.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string_view>
#include <unordered_map>

namespace bookshop::testing {

namespace {

std::uint64_t sectors_of(const BlockEntry& entry) {
    return (entry.length + kSector - 1) / kSector;
}

// The state's bytes on the disk as a digest: each sector it sets, with what it holds. Two
// states of one digest leave the same disk.
std::uint64_t digest(const std::vector<BlockEntry>& log, const CrashState& state) {
    std::map<std::uint64_t, std::string_view> sectors;  // empty: zeros
    for (const KeptWrite& kept : state.writes) {
        const BlockEntry& entry = log[kept.entry];
        const std::uint64_t count = kept.sectors == 0 ? sectors_of(entry) : kept.sectors;
        for (std::uint64_t sector = 0; sector < count; ++sector) {
            const std::uint64_t at = sector * kSector;
            std::string_view bytes;
            if (entry.event == BlockEvent::write) {
                bytes = std::string_view(reinterpret_cast<const char*>(entry.bytes.data()) + at,
                                         std::min(kSector, entry.length - at));
            }
            sectors[entry.offset / kSector + sector] = bytes;
        }
    }
    std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
    const auto mix = [&](std::string_view bytes) {
        for (const char byte : bytes) {
            hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ULL;
        }
    };
    for (const auto& [sector, bytes] : sectors) {
        mix(std::string_view(reinterpret_cast<const char*>(&sector), sizeof sector));
        mix(bytes.empty() ? std::string_view("\0zero", 5) : bytes);
    }
    return hash;
}

// Where a write of `sectors` sectors starting at sector `first` is torn: after how many of
// its sectors. After each one where that is asked for, and for a write of up to two pages (a
// record's data, a journal's block), which a record can straddle at any sector; in a longer
// one at each 4 KiB page boundary inside it and after one sector drawn at random.
std::vector<std::uint64_t> tears_of(std::uint64_t first, std::uint64_t sectors, bool every,
                                    std::mt19937_64& random) {
    constexpr std::uint64_t kSectorsPerPage = 4096 / kSector;
    const bool each_sector = every || sectors <= 2 * kSectorsPerPage;
    std::set<std::uint64_t> tears;
    for (std::uint64_t kept = 1; kept < sectors; ++kept) {
        if (each_sector || (first + kept) % kSectorsPerPage == 0) {
            tears.insert(kept);
        }
    }
    if (!each_sector) {
        tears.insert(1 + random() % (sectors - 1));
    }
    return {tears.begin(), tears.end()};
}

}  // namespace

std::string CrashStates::summary() const {
    return std::to_string(writes) + " writes, " + std::to_string(flushes) + " flushes (at most " +
           std::to_string(most_between_flushes) +
           " writes between two): " + std::to_string(at_flushes) + " at a flush, " +
           std::to_string(prefixes) + " prefixes, " + std::to_string(torn) + " torn, " +
           std::to_string(subsets) + " subsets: " + std::to_string(states.size()) +
           " distinct states";
}

CrashStates crash_states(const std::vector<BlockEntry>& log, const StatePlan& plan) {
    // The epochs: the writes after each flush (the first: after the recording began).
    std::vector<std::vector<std::size_t>> epochs(1);
    for (std::size_t index = 0; index < log.size(); ++index) {
        if (log[index].event == BlockEvent::flush) {
            epochs.emplace_back();
        } else if (log[index].event != BlockEvent::mark) {
            epochs.back().push_back(index);
        }
    }
    CrashStates result;
    result.flushes = epochs.size() - 1;
    std::mt19937_64 random(plan.seed);
    std::vector<CrashState> made;
    std::vector<KeptWrite> durable;
    for (std::size_t epoch = 0; epoch < epochs.size(); ++epoch) {
        const std::vector<std::size_t>& writes = epochs[epoch];
        result.writes += writes.size();
        result.most_between_flushes = std::max(result.most_between_flushes, writes.size());
        const std::string after =
            epoch == 0 ? "from the start" : "after flush " + std::to_string(epoch);
        const auto add = [&](std::vector<KeptWrite> kept, std::string description) {
            CrashState state{epoch, durable, std::move(description)};
            state.writes.insert(state.writes.end(), kept.begin(), kept.end());
            made.push_back(std::move(state));
        };
        add({},
            epoch == 0 ? "the disk as the recording began" : "at flush " + std::to_string(epoch));
        ++result.at_flushes;
        std::vector<KeptWrite> prefix;
        for (std::size_t count = 1; count <= writes.size(); ++count) {
            const BlockEntry& last = log[writes[count - 1]];
            for (const std::uint64_t tear :
                 tears_of(last.offset / kSector, sectors_of(last), plan.every, random)) {
                std::vector<KeptWrite> torn = prefix;
                torn.push_back({writes[count - 1], tear});
                add(std::move(torn), after + ": writes 1-" + std::to_string(count) + " of " +
                                         std::to_string(writes.size()) + ", the last torn after " +
                                         std::to_string(tear) + " of " +
                                         std::to_string(sectors_of(last)) + " sectors");
                ++result.torn;
            }
            prefix.push_back({writes[count - 1], 0});
            add(prefix, after + ": writes 1-" + std::to_string(count) + " of " +
                            std::to_string(writes.size()));
            ++result.prefixes;
        }
        if (writes.size() >= 2) {
            const bool all_subsets = plan.every && writes.size() <= plan.every_subset_limit;
            const std::uint64_t count = all_subsets  ? (1ULL << writes.size())
                                        : plan.every ? plan.every_random_subsets
                                                     : plan.random_subsets;
            for (std::uint64_t subset = 0; subset < count; ++subset) {
                std::vector<KeptWrite> kept;
                std::string which;
                for (std::size_t bit = 0; bit < writes.size(); ++bit) {
                    const bool keep = all_subsets ? ((subset >> bit) & 1U) != 0 : random() % 2 == 0;
                    if (keep) {
                        kept.push_back({writes[bit], 0});
                        which += (which.empty() ? "" : ",") + std::to_string(bit + 1);
                    }
                }
                const std::string description =
                    after + ": writes {" + which + "} of " + std::to_string(writes.size());
                // The last write the disk took whole or torn: after each of its sectors in
                // every subset, or, in a sample, half the time after one of them.
                std::vector<std::uint64_t> tears;
                const std::uint64_t sectors = kept.empty() ? 0 : sectors_of(log[kept.back().entry]);
                for (std::uint64_t tear = 1; all_subsets && tear < sectors; ++tear) {
                    tears.push_back(tear);
                }
                if (!all_subsets && sectors > 1 && random() % 2 == 0) {
                    tears.push_back(1 + random() % (sectors - 1));
                }
                for (const std::uint64_t tear : tears) {
                    std::vector<KeptWrite> torn = kept;
                    torn.back().sectors = tear;
                    add(std::move(torn), description + ", the last torn after " +
                                             std::to_string(tear) + " of " +
                                             std::to_string(sectors) + " sectors");
                    ++result.subsets;
                }
                if (all_subsets || tears.empty()) {
                    add(std::move(kept), description);
                    ++result.subsets;
                }
            }
        }
        for (const std::size_t index : writes) {
            durable.push_back({index, 0});
        }
    }
    // The same disk from two moments is tried once, under the rules of the later moment.
    std::unordered_map<std::uint64_t, std::size_t> seen;
    for (CrashState& state : made) {
        const auto [at, is_new] = seen.try_emplace(digest(log, state), result.states.size());
        if (is_new) {
            result.states.push_back(std::move(state));
        } else if (state.flushes > result.states[at->second].flushes) {
            result.states[at->second] = std::move(state);
        }
    }
    return result;
}

std::vector<LoggedMark> marks_of(const std::vector<BlockEntry>& log) {
    std::vector<LoggedMark> marks;
    std::size_t flushes = 0;
    for (const BlockEntry& entry : log) {
        if (entry.event == BlockEvent::flush) {
            ++flushes;
        } else if (entry.event == BlockEvent::mark) {
            marks.push_back({entry.label, flushes});
        }
    }
    return marks;
}

bool apply_state(int image_fd, const std::vector<BlockEntry>& log, const CrashState& state) {
    for (const KeptWrite& kept : state.writes) {
        const BlockEntry& entry = log[kept.entry];
        const std::uint64_t length =
            kept.sectors == 0 ? entry.length : std::min(entry.length, kept.sectors * kSector);
        if (entry.event == BlockEvent::zero) {
            if (::fallocate(image_fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                            static_cast<off_t>(entry.offset), static_cast<off_t>(length)) != 0) {
                return false;
            }
            continue;
        }
        for (std::uint64_t put = 0; put < length;) {
            const ssize_t written = ::pwrite(image_fd, entry.bytes.data() + put, length - put,
                                             static_cast<off_t>(entry.offset + put));
            if (written <= 0) {
                return false;
            }
            put += static_cast<std::uint64_t>(written);
        }
    }
    return true;
}

}  // namespace bookshop::testing
