// PNG screenshots: exact pixels back, numbered and final files, failures reported not fatal,
// and a screenshot made new that writes over nothing.
#include "screen/picture/png_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "records/file_system.h"
#include "screen/files/file_access.h"
#include "screen/picture/image.h"
#include "screen/picture/screen_capture.h"
#include "screen/surface/frame.h"
#include "tests/support/file_call_seam.h"
#include "tests/support/program_run.h"
#include "tests/support/screen_files.h"

namespace bookshop {
namespace {

// Every palette colour plus arbitrary ones, in a pattern where a swapped channel,
// a flipped row or a shifted column would show.
Image test_pattern() {
    Image image(kScreenWidth * kScreenHeight);
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            // The top 16 rows show the palette in bands 40 pixels wide, so the index stays within
            // 0 to 15 for widths up to 640. Below, red follows x, green follows y and blue mixes
            // both: x 300, y 20 gives 0x2C, 0x14 and 0x70. The masks keep each value inside its
            // own byte.
            image[y * kScreenWidth + x] = y < 16 ? kVgaPalette[x / 40]
                                                 : (static_cast<std::uint32_t>(x & 0xFF) << 16) |
                                                       ((y & 0xFF) << 8) | ((x * 7 + y * 3) & 0xFF);
        }
    }
    return image;
}

// The PNG's bytes, written where a test can read them back as an image.
testing::Png decoded(const testing::ScratchDir& dir, const std::vector<std::uint8_t>& png) {
    testing::write_bytes(dir / "decoded.png", png);
    return testing::read_png(dir / "decoded.png");
}

TEST(EncodePng, RoundTripsEveryPixel) {
    testing::ScratchDir dir;
    const Image image = test_pattern();
    std::vector<std::uint8_t> png;
    std::string error;
    ASSERT_TRUE(encode_png(image, png, error)) << error;
    const testing::Png back = decoded(dir, png);
    ASSERT_EQ(back.width, kScreenWidth);
    ASSERT_EQ(back.height, kScreenHeight);
    EXPECT_EQ(back.pixels, image);
}

TEST(EncodePng, KeepsTheShapeOfAPictureOfAnyOtherSize) {
    testing::ScratchDir dir;
    // Three wide, two high: a swapped width and height or a wrong row length would show.
    const std::vector<std::uint32_t> pixels = {0x000001, 0x000002, 0x000003,
                                               0x0000AA, 0x00AA00, 0xAA0000};
    std::vector<std::uint8_t> png = {1, 2, 3};  // what was there goes
    std::string error;
    ASSERT_TRUE(encode_png(pixels, 3, 2, png, error)) << error;
    const testing::Png back = decoded(dir, png);
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.pixels, pixels);
}

TEST(SaveScreenshot, SaysWhyAFileCannotBeWritten) {
    testing::ScratchDir dir;
    const std::string missing = (dir / "no-such-dir" / "shot.png").string();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(save_screenshot(testing::door_files(), missing, Creation::replacing, test_pattern()),
              std::errc::no_such_file_or_directory);
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_EQ(save_screenshot(testing::door_files(), "/dev/full", Creation::replacing,
                                  test_pattern()),
                  std::errc::no_space_on_device);
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(
        said.rfind("bookshop: cannot save screenshot " + missing + ": No such file or directory\n",
                   0),
        0u)
        << said;
}

// A screenshot made new never writes into what stands at its name (another program's file, a
// link planted there), says nothing of the name being taken, and takes back a file it made but
// could not fill.
TEST(SaveScreenshot, AScreenshotMadeNewWritesOverNothing) {
    testing::ScratchDir dir;
    testing::write_bytes(dir / "victim", {7, 7});
    testing::write_bytes(dir / "taken.png", {1, 2, 3});
    std::filesystem::create_symlink(dir / "victim", dir / "link.png");
    ::testing::internal::CaptureStderr();
    for (const char* name : {"taken.png", "link.png"}) {
        EXPECT_EQ(save_screenshot(testing::door_files(), (dir / name).string(), Creation::new_only,
                                  test_pattern()),
                  std::errc::file_exists)
            << name;
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::read_bytes(dir / "taken.png"), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(testing::read_bytes(dir / "victim"), (std::vector<std::uint8_t>{7, 7}));

    {
        const testing::ScopedSeam full_disk([](FileCall call, int, std::string_view) {
            return testing::is_write(call) ? testing::SeamAnswer{ENOSPC} : testing::SeamAnswer{};
        });
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(save_screenshot(testing::door_files(), (dir / "new.png").string(),
                                  Creation::new_only, test_pattern()),
                  std::errc::no_space_on_device);
        static_cast<void>(::testing::internal::GetCapturedStderr());
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "new.png"));
    EXPECT_FALSE(save_screenshot(testing::door_files(), (dir / "new.png").string(),
                                 Creation::new_only, test_pattern()));
    EXPECT_EQ(testing::read_png(dir / "new.png").pixels, test_pattern());
}

TEST(ScreenCapture, NumbersScreensInOrderAndWritesTheFinalOne) {
    testing::ScratchDir dir;
    // The screens directory is missing, nested two deep: the first save makes it.
    ScreenCapture capture(CaptureSettings{(dir / "end.png").string(),
                                          (dir / "run" / "screens").string(), std::nullopt},
                          testing::door_files());
    EXPECT_TRUE(capture.wants_numbered());
    EXPECT_TRUE(capture.wants_final());
    for (const std::uint32_t colour : {0x00AA00u, 0xAA0000u, 0x5555FFu}) {
        capture.save_numbered(Image(kScreenWidth * kScreenHeight, colour));
    }
    capture.save_final(Image(kScreenWidth * kScreenHeight, 0xFFFFFFu));
    EXPECT_EQ(testing::read_png(dir / "run" / "screens" / "0001.png").at(5, 5), 0x00AA00u);
    EXPECT_EQ(testing::read_png(dir / "run" / "screens" / "0002.png").at(5, 5), 0xAA0000u);
    EXPECT_EQ(testing::read_png(dir / "run" / "screens" / "0003.png").at(5, 5), 0x5555FFu);
    EXPECT_EQ(testing::read_png(dir / "end.png").at(5, 5), 0xFFFFFFu);
}

TEST(ScreenCapture, AFailedSaveIsOneLineOnStandardErrorAndNumberingGoesOn) {
    testing::ScratchDir dir;
    // A plain file stands where the screens directory should be made.
    testing::write_bytes(dir / "screens", {});
    const std::string screens = (dir / "screens").string();
    ScreenCapture capture(
        CaptureSettings{(dir / "gone" / "end.png").string(), screens, std::nullopt},
        testing::door_files());
    const Image image(kScreenWidth * kScreenHeight, 0);

    ::testing::internal::CaptureStderr();
    capture.save_numbered(image);
    capture.save_final(image);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "bookshop: cannot save screenshot " + screens +
                       "/0001.png: Not a directory\n"
                       "bookshop: cannot save screenshot " +
                       (dir / "gone" / "end.png").string() + ": No such file or directory\n");

    std::filesystem::remove(dir / "screens");
    std::filesystem::create_directory(dir / "screens");
    capture.save_numbered(image);
    EXPECT_TRUE(std::filesystem::exists(dir / "screens" / "0002.png"));
}

TEST(ScreenCapture, SavesNothingUnlessAsked) {
    testing::ScratchDir dir;
    // Default settings name no path, so both questions answer false, and the save calls must still
    // return normally.
    ScreenCapture capture;
    EXPECT_FALSE(capture.wants_numbered());
    EXPECT_FALSE(capture.wants_final());
    capture.save_numbered(Image(kScreenWidth * kScreenHeight, 0));
    capture.save_final(Image(kScreenWidth * kScreenHeight, 0));
}

}  // namespace
}  // namespace bookshop
