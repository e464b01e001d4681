// The headless display: key bytes from a pipe, end of input, the simulated clock.
#include "screen/display/headless_display.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <vector>

#include "screen/surface/program_end.h"
#include "tests/support/screen_files.h"

namespace bookshop {
namespace {

// A pipe holding `bytes`, its writing end closed so the input ends after them.
class InputPipe {
  public:
    // Writes everything before a reader exists, so `bytes` must fit in the pipe's buffer; a longer
    // string would block here for good.
    explicit InputPipe(const std::string& bytes) {
        EXPECT_EQ(pipe(fds_), 0);
        EXPECT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        // While a writing end stays open, a reader that has drained the pipe waits for more
        // instead of seeing the end of input.
        close(fds_[1]);
    }
    // The pipe keeps ownership of the descriptor that fd() lends out, so tests declare it before
    // the display, which is then destroyed first.
    ~InputPipe() { close(fds_[0]); }
    int fd() const { return fds_[0]; }

  private:
    int fds_[2] = {-1, -1};
};

// Only ProgramEnd leaves the loop; the keys read before it survive because the vector lives
// outside the try block.
std::vector<int> keys_until_end(HeadlessDisplay& display, int& end_status) {
    std::vector<int> keys;
    end_status = -1;
    try {
        for (;;) {
            keys.push_back(display.next_key());
        }
    } catch (const ProgramEnd& end) {
        end_status = end.status;
    }
    return keys;
}

struct KeyCase {
    std::string input;
    std::vector<int> keys;
};

TEST(HeadlessDisplay, DecodesBytesAsPcKeysThenEndsWithStatus3) {
    using namespace std::string_literals;
    // The `s` suffix keeps zero bytes that a plain literal would end at. CR and LF each give 13,
    // so "\r\n" counts as two Enters, and byte 0xb0 must come back as 176, not as a negative char.
    const KeyCase cases[] = {
        {"", {}},
        {"6\n", {'6', 13}},
        {"a\rb\r\n", {'a', 13, 'b', 13, 13}},
        {"\0H"s, {0, 72}},
        {"x\0Py"s, {'x', 0, 80, 'y'}},
        // After a 0 the next byte is a scan code as it is, never Enter.
        {"\0\n\0\r\0\0"s, {0, 10, 0, 13, 0, 0}},
        {"\x1b\x08\t\xb0"s, {27, 8, 9, 0xb0}},
        {"\0"s, {0}},
    };
    for (const KeyCase& row : cases) {
        InputPipe input(row.input);
        HeadlessDisplay display(testing::door_files(), input.fd());
        int status = 0;
        ::testing::internal::CaptureStderr();
        const std::vector<int> keys = keys_until_end(display, status);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(keys, row.keys) << "for " << ::testing::PrintToString(row.input);
        EXPECT_EQ(status, 3);
        EXPECT_EQ(err, "bookshop: keyboard input ended\n");
    }
}

TEST(HeadlessDisplay, ReadsInputLongerThanOneChunkInOrder) {
    // The 26-letter cycle doesn't divide a power of two, so losing or repeating a 4096-byte chunk
    // would shift the letters by 14 and show up in the comparison.
    std::string input;
    for (int i = 0; i < 10000; ++i) {
        input += static_cast<char>('a' + i % 26);
    }
    // Well within a pipe's buffer, and more than one read's chunk.
    InputPipe pipe_input(input);
    HeadlessDisplay display(testing::door_files(), pipe_input.fd());
    std::string got;
    for (std::size_t i = 0; i < input.size(); ++i) {
        got += static_cast<char>(display.next_key());
    }
    EXPECT_EQ(got, input);
    ::testing::internal::CaptureStderr();
    // The loop took exactly as many keys as were written, so this call is the first to meet the
    // end of input.
    EXPECT_THROW(display.next_key(), ProgramEnd);
    ::testing::internal::GetCapturedStderr();
}

TEST(HeadlessDisplay, DelaysAdvanceTheClockWithoutSleeping) {
    InputPipe input("");
    HeadlessDisplay display(testing::door_files(), input.fd());
    EXPECT_EQ(display.clock_ms(), 0u);
    // The delays add up on the simulated clock: 20 + 2500 + 0 = 2520.
    display.sleep_ms(20);
    display.sleep_ms(2500);
    display.sleep_ms(0);
    EXPECT_EQ(display.clock_ms(), 2520u);
    EXPECT_FALSE(display.visible());
    EXPECT_TRUE(display.open());
}

}  // namespace
}  // namespace bookshop
