// The terminal's terminfo entry, read with ncurses' tinfo.
#include "screen/display/terminfo.h"

#include <term.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "screen/console/pc_keys.h"
#include "screen/display/terminal_keys.h"
#include "screen/display/terminal_look.h"
#include "screen/text/terminal_text.h"

namespace bookshop {
namespace {

// terminfo's names for the PC's extended keys, by their names in screen/console/pc_keys.h.
struct TerminfoKey {
    const char* capability;
    std::uint8_t scan_code;
};
constexpr TerminfoKey kTerminfoKeys[] = {
    {"kcuu1", extended_key_scan_code("up")},
    {"kcud1", extended_key_scan_code("down")},
    {"kcub1", extended_key_scan_code("left")},
    {"kcuf1", extended_key_scan_code("right")},
    {"khome", extended_key_scan_code("home")},
    {"kend", extended_key_scan_code("end")},
    {"kpp", extended_key_scan_code("page_up")},
    {"knp", extended_key_scan_code("page_down")},
    {"kich1", extended_key_scan_code("insert")},
    {"kdch1", extended_key_scan_code("delete")},
    {"kf1", extended_key_scan_code("f1")},
    {"kf2", extended_key_scan_code("f2")},
    {"kf3", extended_key_scan_code("f3")},
    {"kf4", extended_key_scan_code("f4")},
    {"kf5", extended_key_scan_code("f5")},
    {"kf6", extended_key_scan_code("f6")},
    {"kf7", extended_key_scan_code("f7")},
    {"kf8", extended_key_scan_code("f8")},
    {"kf9", extended_key_scan_code("f9")},
    {"kf10", extended_key_scan_code("f10")},
    {"kf11", extended_key_scan_code("f11")},
    {"kf12", extended_key_scan_code("f12")},
    // The keypad's corners and centre where the terminal sends them apart (with Num Lock off).
    {"ka1", extended_key_scan_code("home")},
    {"ka3", extended_key_scan_code("page_up")},
    {"kc1", extended_key_scan_code("end")},
    {"kc3", extended_key_scan_code("page_down")},
};

// The capability's string, or "" where the terminal has none.
std::string capability(const char* name) {
    const char* value = tigetstr(name);
    // (char*) -1 names a capability that is no string.
    if (value == nullptr || reinterpret_cast<std::intptr_t>(value) == -1) {
        return {};
    }
    return value;
}

std::string with_parameter(const std::string& format, int value) {
    if (format.empty()) {
        return {};
    }
    const char* made = tiparm(format.c_str(), value);
    return made == nullptr ? std::string() : std::string(made);
}

// The description read last is the one in use; one read before it is let go of.
bool set_up(const std::string& term, int fd) {
    if (cur_term != nullptr) {
        del_curterm(cur_term);
    }
    int result = 0;
    return setupterm(term.c_str(), fd, &result) == 0 && result == 1;
}

TerminalLook read_look(const std::string& term, TerminalWishes wishes) {
    TerminalLook look;
    look.utf8 = wishes.utf8;
    look.braille = wishes.utf8 && !std::string_view(term).starts_with("linux");
    look.reset = capability("sgr0");
    look.bold = capability("bold");
    look.clear = capability("clear");
    look.hide_cursor = capability("civis");
    look.show_cursor = capability("cnorm");
    look.line_drawing = capability("acsc");
    look.line_drawing_on = capability("smacs");
    look.line_drawing_off = capability("rmacs");

    const std::string alternate_on = capability("smcup");
    const std::string alternate_off = capability("rmcup");
    const std::string keypad_on = capability("smkx");
    const std::string keypad_off = capability("rmkx");
    look.enter = alternate_on + keypad_on + capability("enacs");
    // Where there is no second screen to go back from, the grid is cleared instead.
    look.leave = look.reset + (alternate_off.empty() ? look.clear : std::string()) +
                 look.show_cursor + keypad_off + alternate_off;

    const std::string foreground_format = capability("setaf");
    const std::string background_format = capability("setab");
    const int colours = tigetnum("colors");
    if (wishes.colours && !foreground_format.empty() && !background_format.empty() &&
        colours >= 8) {
        look.colours = colours >= 16 ? 16 : 8;
        for (int colour = 0; colour < 16; ++colour) {
            const int sent = look.colours == 16 ? colour : colour & 7;
            look.foreground[static_cast<std::size_t>(colour)] =
                with_parameter(foreground_format, sent);
            look.background[static_cast<std::size_t>(colour)] =
                with_parameter(background_format, sent);
        }
    }
    const std::string move_format = capability("cup");
    look.cursor_to = [move_format](int row, int column) {
        const char* made = tiparm(move_format.c_str(), row, column);
        return made == nullptr ? std::string() : std::string(made);
    };
    return look;
}

}  // namespace

std::optional<TerminalDescription> describe_terminal(const std::string& term, int fd,
                                                     TerminalWishes wishes, std::string& refusal) {
    // A terminal this machine's terminfo does not know (one brought over ssh) is most likely an
    // ANSI one; an unset TERM is too.
    std::string known = term;
    if (known.empty() || !set_up(known, fd)) {
        known = "ansi";
        if (!set_up(known, fd)) {
            refusal =
                "bookshop: the terminal display cannot read the terminal's description "
                "(terminfo, for TERM=" +
                escape_for_terminal(term) + ")";
            return std::nullopt;
        }
    }
    if (capability("cup").empty()) {
        refusal =
            "bookshop: the terminal display needs a terminal that can place the cursor, "
            "which TERM=" +
            escape_for_terminal(term) + " cannot";
        return std::nullopt;
    }
    TerminalDescription description;
    description.look = read_look(known, wishes);
    for (const TerminfoKey& key : kTerminfoKeys) {
        const std::string bytes = capability(key.capability);
        if (!bytes.empty()) {
            description.keys.push_back(KeySequence{bytes, key.scan_code});
        }
    }
    return description;
}

}  // namespace bookshop
