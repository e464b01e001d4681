// The states a power cut may leave of a recorded disk. A flush puts on the disk every write
// completed before it; between two flushes the disk may have taken any of the writes since
// the first, in any order, and the last one it was taking may be torn at a 512-byte sector.
// So, as CrashMonkey does: the disk at every flush (all writes before it, none after); and
// after each flush, every prefix of the writes that follow it, each also with its last write
// torn, and a number of random subsets (seeded, so a run repeats). States that leave the same
// bytes on the disk are tried once, as the latest of them (the one the most reports precede).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/block_recorder/block_log.h"

namespace bookshop::testing {

inline constexpr std::uint64_t kSector = 512;

// A write (or zeroed range) of the log as a state keeps it: whole, or only its first sectors.
struct KeptWrite {
    std::size_t entry = 0;      // its index in the log
    std::uint64_t sectors = 0;  // how many of its sectors the disk took; 0: all of them
};

struct CrashState {
    std::size_t flushes = 0;        // the flushes it follows: all writes before them are kept
    std::vector<KeptWrite> writes;  // in the log's order
    std::string description;
};

// How many states to try.
struct StatePlan {
    // Every subset of the writes after a flush, up to `every_subset_limit` of them
    // (`every_random_subsets` random ones beyond), its last write whole or torn after any of
    // its sectors; instead of the bounded sample: every prefix, its last write torn after
    // each sector (one of more than two pages only at its pages' boundaries and after one
    // sector drawn at random), and `random_subsets` random subsets after each flush.
    bool every = false;
    unsigned random_subsets = 16;
    std::size_t every_subset_limit = 10;
    unsigned every_random_subsets = 1024;
    std::uint64_t seed = 20240601;
};

struct CrashStates {
    std::vector<CrashState> states;  // distinct, in the order of their flushes
    std::size_t writes = 0;          // in the log
    std::size_t flushes = 0;
    std::size_t most_between_flushes = 0;  // writes
    std::size_t at_flushes = 0;            // states of each kind, before duplicates are dropped
    std::size_t prefixes = 0;
    std::size_t torn = 0;
    std::size_t subsets = 0;
    std::string summary() const;
};

CrashStates crash_states(const std::vector<BlockEntry>& log, const StatePlan& plan);

// Each mark's label and the number of flushes before it: every state of at least that many
// flushes may be one a cut after the mark leaves.
struct LoggedMark {
    std::string label;
    std::size_t flushes = 0;
};
std::vector<LoggedMark> marks_of(const std::vector<BlockEntry>& log);

// Writes the state's writes into `image_fd`, a copy of the base image; false on failure.
[[nodiscard]] bool apply_state(int image_fd, const std::vector<BlockEntry>& log,
                               const CrashState& state);

}  // namespace bookshop::testing
