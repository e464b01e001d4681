// The screen's text, saved headless at every wait: what a screen reader is given, in reading
// order, and nothing else of a run changed by asking for it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace bookshop::testing {
namespace {

// Start, Buy "ab" by "cd", 5 copies, past its key, then leave at the continue prompt.
const std::string kBuy = kToMenu + "1\nab cd 5\n n\n";

std::string text_of(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = read_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

TEST(ScreenTexts, EveryWaitHasTheScreensTextsInReadingOrder) {
    ScratchDir dir;
    RunOptions options;
    options.env = {{"BOOKSHOP_SCREEN_TEXTS", (dir / "texts").string()},
                   {"BOOKSHOP_SCREENS", (dir / "screens").string()}};
    const RunResult run = run_bookshop(dir.path(), kBuy, options);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> texts = names_in(dir / "texts");
    const std::vector<std::string> screens = names_in(dir / "screens");
    ASSERT_EQ(texts.size(), screens.size()) << "a text at every numbered screenshot";
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(text_of(dir / "texts" / "0001.txt"), "B O O K - S H O P\n");
    EXPECT_EQ(text_of(dir / "texts" / "0003.txt"),
              "WHAT DO U WANT TO DO:\n1 . TO BUY\n2 . TO SHOW ALL BOOKS\n"
              "3 . TO CHECK AVAILABILITY\n4 . TO MODIFY\n5 . TO DELETE\n6 . TO EXIT\n"
              "ENTER UR CHOICE:\n");
    const std::string heading = "\" \"ENTER DETAILS ABOUT BOOK U WANT TO PURCHASE\" :\"\n";
    EXPECT_EQ(text_of(dir / "texts" / "0004.txt"), heading + "Enter Name Of Book :\n");
    // The typed line's echo, then the prompts it answered at once.
    EXPECT_EQ(text_of(dir / "texts" / "0005.txt"),
              heading +
                  "Enter Name Of Book : ab cd 5\nEnter Name Of Author :\n"
                  "Enter No. Of Copies :\n");
    EXPECT_EQ(text_of(dir / "texts" / "0006.txt"),
              heading +
                  "Enter Name Of Book : ab cd 5\nEnter Name Of Author :\n"
                  "Enter No. Of Copies :\nDo You Want To Continue:\n");
}

// The texts cost the run nothing it shows: the trace and every screenshot are byte for byte
// those of a run without them.
TEST(ScreenTexts, AskingForThemLeavesTraceAndScreenshotsAsTheyWere) {
    ScratchDir plain;
    ScratchDir with_texts;
    const auto options = [](const ScratchDir& dir, bool texts) {
        RunOptions options;
        options.env = {{"BOOKSHOP_SCREENS", (dir / "screens").string()},
                       {"BOOKSHOP_SCREENSHOT", (dir / "end.png").string()}};
        if (texts) {
            options.env["BOOKSHOP_SCREEN_TEXTS"] = (dir / "texts").string();
        }
        return options;
    };
    const RunResult without = run_bookshop(plain.path(), kBuy, options(plain, false));
    const RunResult with = run_bookshop(with_texts.path(), kBuy, options(with_texts, true));
    EXPECT_EQ(with.status, without.status);
    EXPECT_EQ(with.out, without.out);
    EXPECT_EQ(with.err, without.err);
    EXPECT_EQ(with.trace, without.trace);
    EXPECT_EQ(read_bytes(with_texts / "end.png"), read_bytes(plain / "end.png"));
    const std::vector<std::string> screens = names_in(plain / "screens");
    ASSERT_EQ(names_in(with_texts / "screens"), screens);
    for (const std::string& name : screens) {
        EXPECT_EQ(read_bytes(with_texts / "screens" / name), read_bytes(plain / "screens" / name))
            << name;
    }
    EXPECT_FALSE(std::filesystem::exists(plain / "texts"));
}

}  // namespace
}  // namespace bookshop::testing
