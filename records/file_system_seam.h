// What the door's two sides share inside it: the seam asked before every call, the one way a
// call is made through it, and how many pieces a vectored write may carry.
#pragma once

#include <cerrno>
#include <string_view>
#include <system_error>

#include "records/file_system.h"

namespace bookshop {

// The most pieces that one vectored write (writev, pwritev) is given on this platform.
extern const int kMostPiecesPerWrite;

// What the test seam, when set, makes of this call; go ahead when none is set.
SeamAnswer ask_seam(FileCall call, int fd, std::string_view path = {});

// The seam's refusal of this call, or empty to go ahead.
inline std::error_code seam_refusal(FileCall call, int fd, std::string_view path = {}) {
    const SeamAnswer answer = ask_seam(call, fd, path);
    return answer.error != 0 ? std::error_code(answer.error, std::generic_category())
                             : std::error_code{};
}

// Runs `call` (a system call returning -1 with errno on failure) until it is not interrupted.
template <typename Call>
auto retried(Call call) {
    auto result = call();
    while (result < 0 && errno == EINTR) {
        result = call();
    }
    return result;
}

// Asks the seam about `kind`, then makes `call` (a system call returning 0, or -1 with errno),
// retried through interruptions: its failure as an error code.
template <typename Call>
std::error_code call_through_seam(FileCall kind, int fd, std::string_view path, Call call) {
    if (const std::error_code refusal = seam_refusal(kind, fd, path)) {
        return refusal;
    }
    return retried(call) == 0 ? std::error_code{} : errno_code();
}

}  // namespace bookshop
