// The window's key translation: every key of the PC key table, Alt and Ctrl by the key's place
// and the layout's letter, the keys the window keeps for itself, and typed text.
#include "screen/display/window_keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/named_row.h"

namespace bookshop {
namespace {

using testing::PrintTo;

using Codes = std::vector<std::uint8_t>;

// USB HID usage numbers of a US keyboard's letter and digit places.
int place_of(char character) {
    if (character >= 'a' && character <= 'z') {
        return 4 + (character - 'a');
    }
    return character == '0' ? 39 : 30 + (character - '1');
}

constexpr HeldModifiers kNone{};
constexpr HeldModifiers kLeftAlt{.left_alt = true};
constexpr HeldModifiers kRightAlt{.right_alt = true};
constexpr HeldModifiers kCtrl{.ctrl = true};
constexpr HeldModifiers kCtrlAndLeftAlt{.left_alt = true, .ctrl = true};
constexpr HeldModifiers kCtrlAndRightAlt{.right_alt = true, .ctrl = true};
constexpr HeldModifiers kNumLock{.num_lock = true};

WindowKeyPress named(std::string_view name, HeldModifiers held = kNone) {
    return {name, 0, 0, held};
}

// A letter or digit key: `place` is where it sits, `layout_letter` what the layout types there.
WindowKeyPress at_place(char place, char layout_letter, HeldModifiers held) {
    return {"", layout_letter, place_of(place), held};
}

Codes codes_of(const WindowKeyPress& press) {
    const WindowKeyResult result = translate_key_press(press);
    EXPECT_EQ(result.command, WindowCommand::none);
    return result.codes;
}

// The PC's scan codes, as README's key table and a PC keyboard give them.
struct NamedKey {
    std::string_view name;
    Codes codes;
};
const NamedKey kNamedKeys[] = {
    {"enter", {13}},
    {"keypad_enter", {13}},
    {"backspace", {8}},
    {"escape", {27}},
    {"tab", {9}},
    {"up", {0, 72}},
    {"down", {0, 80}},
    {"left", {0, 75}},
    {"right", {0, 77}},
    {"home", {0, 71}},
    {"end", {0, 79}},
    {"page_up", {0, 73}},
    {"page_down", {0, 81}},
    {"insert", {0, 82}},
    {"delete", {0, 83}},
    {"f1", {0, 59}},
    {"f2", {0, 60}},
    {"f3", {0, 61}},
    {"f4", {0, 62}},
    {"f5", {0, 63}},
    {"f6", {0, 64}},
    {"f7", {0, 65}},
    {"f8", {0, 66}},
    {"f9", {0, 67}},
    {"f10", {0, 68}},
    {"f11", {0, 133}},
    {"f12", {0, 134}},
    {"keypad_8", {0, 72}},
    {"keypad_2", {0, 80}},
    {"keypad_4", {0, 75}},
    {"keypad_6", {0, 77}},
    {"keypad_7", {0, 71}},
    {"keypad_1", {0, 79}},
    {"keypad_9", {0, 73}},
    {"keypad_3", {0, 81}},
    {"keypad_0", {0, 82}},
    {"keypad_period", {0, 83}},
};

// Alt and Ctrl change only letters and digits, but for Alt+Enter and Ctrl+F5 (below).
TEST(WindowKeys, EveryNamedKeyGivesItsPcCodesAloneAndWithAltOrCtrl) {
    std::size_t extended_keys = 0;
    for (const NamedKey& key : kNamedKeys) {
        SCOPED_TRACE(std::string(key.name));
        const WindowKeyResult alone = translate_key_press(named(key.name));
        EXPECT_EQ(alone.codes, key.codes);
        EXPECT_FALSE(alone.drops_its_text);
        if (key.name != "f5") {
            EXPECT_EQ(codes_of(named(key.name, kCtrl)), key.codes);
        }
        if (key.name != "enter" && key.name != "keypad_enter") {
            EXPECT_EQ(codes_of(named(key.name, kLeftAlt)), key.codes);
            EXPECT_EQ(codes_of(named(key.name, kRightAlt)), key.codes);
        }
        extended_keys += key.codes.size() == 2 && !key.name.starts_with("keypad") ? 1 : 0;
    }
    // Every extended key of the PC key table is in the table above.
    EXPECT_EQ(extended_keys, kExtendedKeyCodes.size());
}

TEST(WindowKeys, TheKeypadWithNumLockTypesItsDigitAsTextAndGivesNoCodes) {
    for (const KeypadKey& key : kKeypadKeys) {
        SCOPED_TRACE(std::string(key.name));
        const WindowKeyResult result = translate_key_press(named(key.name, kNumLock));
        EXPECT_EQ(result.command, WindowCommand::none);
        EXPECT_TRUE(result.codes.empty());
    }
    // Num Lock leaves the keypad's Enter and the other keys as they are.
    EXPECT_EQ(codes_of(named("keypad_enter", kNumLock)), (Codes{13}));
    EXPECT_EQ(codes_of(named("up", kNumLock)), (Codes{0, 72}));
}

TEST(WindowKeys, AltWithALetterOrDigitGivesTheScanCodeOfTheKeysPlace) {
    // The PC's scan codes by the keyboard's rows; Alt+1 to Alt+9 are 120 to 128, Alt+0 129.
    struct Row {
        std::string_view places;
        int first_scan_code;
    };
    const Row rows[] = {{"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}, {"123456789", 120}};
    int keys = 0;
    for (const Row& row : rows) {
        for (std::size_t i = 0; i < row.places.size(); ++i) {
            const char place = row.places[i];
            SCOPED_TRACE(std::string("Alt+") + place);
            const auto scan_code = static_cast<std::uint8_t>(row.first_scan_code + i);
            const char letter = place >= 'a' ? place : 0;
            const WindowKeyResult result = translate_key_press(at_place(place, letter, kLeftAlt));
            EXPECT_EQ(result.codes, (Codes{0, scan_code}));
            EXPECT_TRUE(result.drops_its_text);
            ++keys;
        }
    }
    EXPECT_EQ(keys, 26 + 9);
    EXPECT_EQ(codes_of(at_place('0', 0, kLeftAlt)), (Codes{0, 129}));
}

struct LayoutCase {
    const char* name;
    WindowKeyPress press;
    Codes codes;
};
class WindowKeyLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(WindowKeyLayouts, GiveTheCodesOfTheirRule) {
    const WindowKeyResult result = translate_key_press(GetParam().press);
    EXPECT_EQ(result.command, WindowCommand::none);
    EXPECT_EQ(result.codes, GetParam().codes);
    EXPECT_EQ(result.drops_its_text, !GetParam().codes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, WindowKeyLayouts,
    ::testing::Values(
        // Alt goes by the place: on a French layout the place of Q types 'a', Alt gives Q's 16.
        LayoutCase{"AltOnAnotherLayoutTakesThePlace", at_place('q', 'a', kLeftAlt), {0, 16}},
        LayoutCase{"AltWithoutALatinLetterTakesThePlace", at_place('x', 0, kLeftAlt), {0, 45}},
        // Ctrl goes by the layout's letter, and by the place where the layout has none.
        LayoutCase{"CtrlOnAnotherLayoutTakesTheLetter", at_place('q', 'a', kCtrl), {1}},
        LayoutCase{"CtrlZ", at_place('z', 'z', kCtrl), {26}},
        LayoutCase{"CtrlWithoutALatinLetterTakesThePlace", at_place('c', 0, kCtrl), {3}},
        LayoutCase{"CtrlWithTheRightAltIsCtrl", at_place('b', 'b', kCtrlAndRightAlt), {2}},
        // What reaches the program as typed text, or not at all.
        LayoutCase{"RightAltIsAltGrAndTypes", at_place('q', 'q', kRightAlt), {}},
        LayoutCase{"CtrlAndAltTogetherGiveNothing", at_place('x', 'x', kCtrlAndLeftAlt), {}},
        LayoutCase{"CtrlWithADigitGivesNothing", at_place('5', 0, kCtrl), {}},
        LayoutCase{"AltOffTheLettersAndDigitsGivesNothing", {"", 0, 45, kLeftAlt}, {}},
        LayoutCase{"ALetterAloneIsText", at_place('a', 'a', kNone), {}},
        LayoutCase{"AnUnnamedKeyIsNothing", {"", 0, 0, kNone}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowKeys, AltEnterAndCtrlF5AreTheWindowsOwn) {
    struct Command {
        WindowKeyPress press;
        WindowCommand command;
    };
    const Command commands[] = {
        {named("enter", kLeftAlt), WindowCommand::toggle_full_screen},
        {named("enter", kRightAlt), WindowCommand::toggle_full_screen},
        {named("keypad_enter", kLeftAlt), WindowCommand::toggle_full_screen},
        {named("enter", kCtrlAndLeftAlt), WindowCommand::toggle_full_screen},
        {named("f5", kCtrl), WindowCommand::save_screenshot},
        {named("f5", kCtrlAndRightAlt), WindowCommand::save_screenshot},
    };
    for (const Command& each : commands) {
        SCOPED_TRACE(std::string(each.press.name));
        const WindowKeyResult result = translate_key_press(each.press);
        EXPECT_EQ(result.command, each.command);
        EXPECT_TRUE(result.codes.empty()) << "a command never reaches the program";
    }
}

TEST(WindowKeys, TypedTextBecomesCodePage437BytesAndOnlyWhatHasNoneIsDropped) {
    struct Typed {
        std::string utf8;
        Codes codes;
    };
    const Typed cases[] = {
        {"", {}},
        {"aZ9 ", {'a', 'Z', '9', ' '}},
        {"\u00e9\u00bd\u2591", {130, 171, 176}},  // é, ½, the light shade
        {"a\u20acb", {'a', 'b'}},                 // the euro sign has no byte
        {"a\xff"
         "b",
         {'a', 'b'}},  // a malformed byte alone is dropped
        {"\xc3", {}},  // a sequence cut short
    };
    for (const Typed& each : cases) {
        SCOPED_TRACE(each.utf8);
        EXPECT_EQ(typed_text_codes(each.utf8), each.codes);
    }
}

}  // namespace
}  // namespace bookshop
