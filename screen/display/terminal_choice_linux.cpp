// The terminal display on Linux: standard input and output must be a terminal that terminfo
// can describe.
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "screen/display/display.h"
#include "screen/display/terminal_choice.h"
#include "screen/display/terminal_display.h"
#include "screen/display/terminal_keys.h"
#include "screen/display/terminfo.h"

namespace bookshop {
namespace {

// Whether the locale's character set is UTF-8; the program itself goes on in the C locale.
bool locale_is_utf8() {
    const char* set = std::setlocale(LC_CTYPE, "");
    const bool utf8 = set != nullptr && std::string_view(nl_langinfo(CODESET)) == "UTF-8";
    std::setlocale(LC_CTYPE, "C");
    return utf8;
}

}  // namespace

std::unique_ptr<Display> make_terminal_display(const TerminalSettings& settings,
                                               std::string& refusal) {
    if (::isatty(STDIN_FILENO) == 0 || ::isatty(STDOUT_FILENO) == 0) {
        refusal =
            "bookshop: BOOKSHOP_DISPLAY=terminal needs a terminal on standard input and "
            "standard output";
        return nullptr;
    }
    const TerminalWishes wishes{locale_is_utf8(), !settings.no_colour};
    std::optional<TerminalDescription> description =
        describe_terminal(settings.term, STDOUT_FILENO, wishes, refusal);
    if (!description) {
        return nullptr;
    }
    std::vector<KeySequence> sequences = std::move(description->keys);
    for (KeySequence& common : common_key_sequences()) {
        sequences.push_back(std::move(common));
    }
    return std::make_unique<TerminalDisplay>(std::move(description->look),
                                             TerminalKeys(std::move(sequences), wishes.utf8));
}

}  // namespace bookshop
