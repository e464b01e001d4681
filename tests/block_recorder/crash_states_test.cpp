// The recorder's log read back as written, and the states a cut may leave made from it:
// each state as the bytes it leaves on a small disk.
#include "tests/block_recorder/crash_states.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <set>

#include "tests/support/program_run.h"

namespace bookshop::testing {
namespace {

using Disk = std::vector<std::uint8_t>;

constexpr std::size_t kDiskSectors = 64;

BlockEntry write_of(std::uint64_t sector, std::uint64_t sectors, std::uint8_t fill) {
    BlockEntry entry;
    entry.event = BlockEvent::write;
    entry.offset = sector * kSector;
    entry.length = sectors * kSector;
    entry.bytes.assign(entry.length, fill);
    return entry;
}

BlockEntry flush() {
    return {};
}

BlockEntry mark(const std::string& label) {
    BlockEntry entry;
    entry.event = BlockEvent::mark;
    entry.label = label;
    return entry;
}

// The disk a state leaves, from a disk of zeros.
Disk disk_of(const std::vector<BlockEntry>& log, const CrashState& state) {
    const int fd = ::memfd_create("disk", MFD_CLOEXEC);
    EXPECT_EQ(::ftruncate(fd, kDiskSectors * kSector), 0);
    EXPECT_TRUE(apply_state(fd, log, state));
    Disk disk(kDiskSectors * kSector);
    EXPECT_EQ(::pread(fd, disk.data(), disk.size(), 0), static_cast<ssize_t>(disk.size()));
    ::close(fd);
    return disk;
}

std::set<Disk> disks_of(const std::vector<BlockEntry>& log, const StatePlan& plan) {
    std::set<Disk> disks;
    for (const CrashState& state : crash_states(log, plan).states) {
        disks.insert(disk_of(log, state));
    }
    return disks;
}

// A disk of zeros with `fills` written: each {first sector, sectors, byte}.
Disk disk_with(std::initializer_list<std::tuple<std::size_t, std::size_t, std::uint8_t>> fills) {
    Disk disk(kDiskSectors * kSector, 0);
    for (const auto& [first, sectors, fill] : fills) {
        std::fill_n(disk.begin() + static_cast<std::ptrdiff_t>(first * kSector), sectors * kSector,
                    fill);
    }
    return disk;
}

TEST(BlockLog, ReadsBackWhatWasWrittenAndNothingOfACutLog) {
    const ScratchDir dir;
    BlockLogWriter writer;
    ASSERT_TRUE(writer.open(dir / "log"));
    const std::vector<std::uint8_t> bytes(1024, 'w');
    ASSERT_TRUE(writer.write(4096, bytes.data(), bytes.size()));
    ASSERT_TRUE(writer.zero(8192, 512));
    ASSERT_TRUE(writer.flush());
    ASSERT_TRUE(writer.mark("2"));
    ASSERT_TRUE(writer.close());
    const auto log = read_block_log(dir / "log");
    ASSERT_TRUE(log);
    ASSERT_EQ(log->size(), 4u);
    EXPECT_EQ((*log)[0].event, BlockEvent::write);
    EXPECT_EQ((*log)[0].offset, 4096u);
    EXPECT_EQ((*log)[0].bytes, bytes);
    EXPECT_EQ((*log)[1].event, BlockEvent::zero);
    EXPECT_EQ((*log)[1].length, 512u);
    EXPECT_EQ((*log)[2].event, BlockEvent::flush);
    EXPECT_EQ((*log)[3].label, "2");
    std::vector<std::uint8_t> whole = read_bytes(dir / "log");
    whole.resize(100);  // inside the first write's bytes
    write_bytes(dir / "cut", whole);
    EXPECT_FALSE(read_block_log(dir / "cut"));
}

// Each flush keeps every write before it; after it, any prefix of the next writes.
TEST(CrashStates, TheDiskAtEachFlushAndEachPrefixAfterIt) {
    const std::vector<BlockEntry> log = {write_of(0, 1, 'a'), flush(), write_of(1, 1, 'b'),
                                         write_of(2, 1, 'c'), flush(), write_of(3, 1, 'd')};
    StatePlan plan;
    plan.random_subsets = 0;
    EXPECT_EQ(disks_of(log, plan),
              (std::set<Disk>{disk_with({}), disk_with({{0, 1, 'a'}}),
                              disk_with({{0, 1, 'a'}, {1, 1, 'b'}}),
                              disk_with({{0, 1, 'a'}, {1, 1, 'b'}, {2, 1, 'c'}}),
                              disk_with({{0, 1, 'a'}, {1, 1, 'b'}, {2, 1, 'c'}, {3, 1, 'd'}})}));
}

// A write is torn after each of its sectors; a long one, with the bounded sample, where its
// sectors cross a 4 KiB page (sectors 8, 16 and 24 here) and after one sector more.
TEST(CrashStates, TheLastWriteTornAtSectors) {
    const auto every_tear = [](std::size_t first, std::size_t sectors) {
        std::set<Disk> disks = {disk_with({}), disk_with({{first, sectors, 'x'}})};
        for (std::size_t kept = 1; kept < sectors; ++kept) {
            disks.insert(disk_with({{first, kept, 'x'}}));
        }
        return disks;
    };
    StatePlan every;
    every.every = true;
    EXPECT_EQ(disks_of({write_of(5, 6, 'x')}, {}), every_tear(5, 6));
    EXPECT_EQ(disks_of({write_of(5, 24, 'x')}, every), every_tear(5, 24));
    const std::set<Disk> bounded = disks_of({write_of(5, 24, 'x')}, {});
    const std::set<Disk> at_pages = {disk_with({{5, 3, 'x'}}), disk_with({{5, 11, 'x'}}),
                                     disk_with({{5, 19, 'x'}})};
    for (const Disk& disk : at_pages) {
        EXPECT_TRUE(bounded.contains(disk)) << "not torn at a page boundary";
    }
    EXPECT_LE(bounded.size(), 6u) << "none, whole, torn at three pages and at one sector more";
    for (const Disk& disk : bounded) {
        EXPECT_TRUE(every_tear(5, 24).contains(disk));
    }
}

// Each write on two sectors: every subset, its last write whole or torn after its first.
TEST(CrashStates, EverySubsetOfTheWritesBetweenTwoFlushesWholeOrTorn) {
    const std::vector<BlockEntry> log = {write_of(0, 2, 'a'), write_of(2, 2, 'b'),
                                         write_of(4, 2, 'c'), flush()};
    StatePlan every;
    every.every = true;
    std::set<Disk> expected;
    for (unsigned subset = 0; subset < 8; ++subset) {
        const auto kept = [&](unsigned bit) -> std::size_t {
            return (subset >> bit & 1U) != 0 ? 2 : 0;
        };
        expected.insert(disk_with({{0, kept(0), 'a'}, {2, kept(1), 'b'}, {4, kept(2), 'c'}}));
        const unsigned last = subset >= 4 ? 2 : subset >= 2 ? 1 : 0;
        if (subset != 0) {
            Disk torn = disk_with({{0, kept(0), 'a'}, {2, kept(1), 'b'}, {4, kept(2), 'c'}});
            std::fill_n(torn.begin() + static_cast<std::ptrdiff_t>((2 * last + 1) * kSector),
                        kSector, 0);
            expected.insert(torn);
        }
    }
    EXPECT_EQ(disks_of(log, every), expected);
}

// One disk reached before and after a flush (nothing written in between) is judged once,
// by the rules after the flush, which a report before it binds.
TEST(CrashStates, OneDiskTwoMomentsIsTriedOnceAsTheLater) {
    const std::vector<BlockEntry> log = {write_of(0, 1, 'a'), flush(), mark("1"), flush()};
    const CrashStates states = crash_states(log, {});
    ASSERT_EQ(states.states.size(), 2u);
    for (const CrashState& state : states.states) {
        if (disk_of(log, state) == disk_with({{0, 1, 'a'}})) {
            EXPECT_EQ(state.flushes, 2u) << state.description;
        }
    }
    const std::vector<LoggedMark> marks = marks_of(log);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].label, "1");
    EXPECT_EQ(marks[0].flushes, 1u);
}

TEST(CrashStates, AZeroedRangeReadsAsZeros) {
    BlockEntry zeroed;
    zeroed.event = BlockEvent::zero;
    zeroed.offset = kSector;
    zeroed.length = 2 * kSector;
    const std::vector<BlockEntry> log = {write_of(0, 4, 'a'), flush(), zeroed, flush()};
    const CrashStates states = crash_states(log, {});
    EXPECT_EQ(disk_of(log, states.states.back()), disk_with({{0, 1, 'a'}, {3, 1, 'a'}}));
}

}  // namespace
}  // namespace bookshop::testing
