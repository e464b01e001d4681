// PNG screenshots: exact pixels back, numbered and final files, failures reported not fatal.
#include "screen/picture/png_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "screen/picture/image.h"
#include "screen/picture/screen_capture.h"
#include "screen/surface/frame.h"
#include "tests/support/program_run.h"

namespace bookshop {
namespace {

// Every palette colour plus arbitrary ones, in a pattern where a swapped channel,
// a flipped row or a shifted column would show.
Image test_pattern() {
    Image image(kScreenWidth * kScreenHeight);
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            image[y * kScreenWidth + x] = y < 16 ? kVgaPalette[x / 40]
                                                 : (static_cast<std::uint32_t>(x & 0xFF) << 16) |
                                                       ((y & 0xFF) << 8) | ((x * 7 + y * 3) & 0xFF);
        }
    }
    return image;
}

TEST(WritePng, RoundTripsEveryPixel) {
    testing::ScratchDir dir;
    const Image image = test_pattern();
    std::string error;
    ASSERT_TRUE(write_png((dir / "shot.png").string(), image, error)) << error;
    const testing::Png png = testing::read_png(dir / "shot.png");
    ASSERT_EQ(png.width, kScreenWidth);
    ASSERT_EQ(png.height, kScreenHeight);
    EXPECT_EQ(png.pixels, image);
}

TEST(WritePng, KeepsTheShapeOfAPictureOfAnyOtherSize) {
    testing::ScratchDir dir;
    // Three wide, two high: a swapped width and height or a wrong row length would show.
    const std::vector<std::uint32_t> pixels = {0x000001, 0x000002, 0x000003,
                                               0x0000AA, 0x00AA00, 0xAA0000};
    std::string error;
    ASSERT_TRUE(write_png((dir / "icon.png").string(), pixels, 3, 2, error)) << error;
    const testing::Png png = testing::read_png(dir / "icon.png");
    EXPECT_EQ(png.width, 3);
    EXPECT_EQ(png.height, 2);
    EXPECT_EQ(png.pixels, pixels);
}

TEST(WritePng, ReportsWhyAFileCannotBeWritten) {
    testing::ScratchDir dir;
    std::string error;
    EXPECT_FALSE(write_png((dir / "no-such-dir" / "shot.png").string(), test_pattern(), error));
    EXPECT_EQ(error, "No such file or directory");
    if (std::filesystem::exists("/dev/full")) {
        error.clear();
        EXPECT_FALSE(write_png("/dev/full", test_pattern(), error));
        EXPECT_EQ(error, "No space left on device");
    }
}

TEST(ScreenCapture, NumbersScreensInOrderAndWritesTheFinalOne) {
    testing::ScratchDir dir;
    // The screens directory is missing, nested two deep: the first save makes it.
    ScreenCapture capture(CaptureSettings{(dir / "end.png").string(),
                                          (dir / "run" / "screens").string(), std::nullopt});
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
        CaptureSettings{(dir / "gone" / "end.png").string(), screens, std::nullopt});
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
    ScreenCapture capture;
    EXPECT_FALSE(capture.wants_numbered());
    EXPECT_FALSE(capture.wants_final());
    capture.save_numbered(Image(kScreenWidth * kScreenHeight, 0));
    capture.save_final(Image(kScreenWidth * kScreenHeight, 0));
}

}  // namespace
}  // namespace bookshop
