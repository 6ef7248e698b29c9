// X key strokes and pointer states in the toolkit's terms.
#include "KeyMap.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros.
#include <X11/X.h>
#include <X11/keysym.h>

namespace {

using namespace x11p;

// Runs fixed X input values through the key map's free functions and compares the results with the
// toolkit's codes, with no display or window involved. Key strokes go through a table, each row
// pairing a keysym, modifier state and typed text with the expected key code. The remaining tests
// cover keysyms turned into characters, pointer state masks turned into button bits, and wheel
// buttons turned into an axis and a signed distance.
struct KeyCase {
    unsigned long keysym;
    unsigned state;
    // Text from the input method, 0 when it gave none, as for arrows and function keys.
    char32_t typed;
    // Expected character. Return, Tab and Escape give 0 although they type a control character,
    // because virt carries them; space and keypad 7 give both a character and a virt.
    VstInt32 character;
    unsigned char virt;
    unsigned char modifier;
};

TEST(KeyMap, KeyStrokesBecomeVstKeyCodes)
{
    const KeyCase cases[] = {
        {XK_a, 0, U'a', 'a', 0, 0},
        {XK_A, ShiftMask, U'A', 'A', 0, MODIFIER_SHIFT},
        // Control makes the input method type a control character; shortcuts read the letter.
        {XK_c, ControlMask, 0x03, 'c', 0, MODIFIER_CONTROL},
        {XK_v, Mod4Mask, U'v', 'v', 0, MODIFIER_COMMAND},
        {XK_x, Mod1Mask, U'x', 'x', 0, MODIFIER_ALTERNATE},
        // Composed or non-Latin text comes from the input method.
        {XK_dead_acute, 0, U'é', 0xE9, 0, 0},
        {0x01000416, 0, 0, 0x416, 0, 0}, // a Unicode keysym without input method text
        {XK_Return, 0, U'\r', 0, VKEY_RETURN, 0},
        {XK_KP_Enter, 0, U'\r', 0, VKEY_ENTER, 0},
        {XK_Tab, 0, U'\t', 0, VKEY_TAB, 0},
        {XK_ISO_Left_Tab, ShiftMask, 0, 0, VKEY_TAB, MODIFIER_SHIFT},
        {XK_BackSpace, 0, 0x08, 0, VKEY_BACK, 0},
        {XK_Delete, ControlMask, 0x7F, 0, VKEY_DELETE, MODIFIER_CONTROL},
        {XK_Escape, 0, 0x1B, 0, VKEY_ESCAPE, 0},
        {XK_space, 0, U' ', ' ', VKEY_SPACE, 0},
        {XK_Left, ShiftMask, 0, 0, VKEY_LEFT, MODIFIER_SHIFT},
        {XK_Page_Down, 0, 0, 0, VKEY_PAGEDOWN, 0},
        {XK_F5, 0, 0, 0, VKEY_F5, 0},
        {XK_KP_7, Mod2Mask, U'7', '7', VKEY_NUMPAD7, 0},
        {XK_KP_Home, 0, 0, 0, VKEY_HOME, 0},
        {XK_KP_Subtract, 0, U'-', '-', VKEY_SUBTRACT, 0},
        {XK_Shift_L, 0, 0, 0, VKEY_SHIFT, 0},
        {XK_Control_R, ControlMask, 0, 0, VKEY_CONTROL, MODIFIER_CONTROL},
    };
    for (const KeyCase& c : cases) {
        VstKeyCode key = keyCodeFor(c.keysym, c.state, c.typed);
        EXPECT_EQ(key.character, c.character) << "keysym 0x" << std::hex << c.keysym;
        EXPECT_EQ(key.virt, c.virt) << "keysym 0x" << std::hex << c.keysym;
        EXPECT_EQ(key.modifier, c.modifier) << "keysym 0x" << std::hex << c.keysym;
    }
}

TEST(KeyMap, KeysymCharactersRefuseControlsAndSurrogates)
{
    // A function key has no character, so the answer is 0.
    EXPECT_EQ(keysymCharacter(XK_F1), 0u);
    // Keysyms from 0x01000000 up hold a Unicode code point in the low bits: this is U+D800, a
    // surrogate, and the next is U+0085, a control.
    EXPECT_EQ(keysymCharacter(0x0100D800), 0u);
    EXPECT_EQ(keysymCharacter(0x01000085), 0u);
    // 0x0101F600 less 0x01000000 leaves 0x1F600, so code points beyond 16 bits must survive.
    EXPECT_EQ(keysymCharacter(0x0101F600), U'\U0001F600');
    EXPECT_EQ(keysymCharacter(XK_eacute), U'é');
}

TEST(KeyMap, PointerStatesGiveTheToolkitsButtonBits)
{
    EXPECT_EQ(buttonBitOf(1), kLButton);
    EXPECT_EQ(buttonBitOf(2), kMButton);
    EXPECT_EQ(buttonBitOf(3), kRButton);
    EXPECT_EQ(buttonBitOf(8), 0);
    // Button and modifier bits are combined in one result.
    EXPECT_EQ(buttonStateOf(Button1Mask | ShiftMask), kLButton | kShift);
    EXPECT_EQ(buttonStateOf(Button3Mask | ControlMask | Mod1Mask | Mod4Mask), kRButton | kControl | kAlt | kApple);
    EXPECT_EQ(buttonStateOf(LockMask | Mod2Mask), 0); // caps and num lock are no modifiers here
}

TEST(KeyMap, WheelButtons)
{
    struct Case {
        unsigned button;
        CMouseWheelAxis axis;
        float distance;
    } cases[] = {{4, kMouseWheelAxisY, 1}, {5, kMouseWheelAxisY, -1}, {6, kMouseWheelAxisX, -1}, {7, kMouseWheelAxisX, 1}};
    for (const Case& c : cases) {
        CMouseWheelAxis axis{};
        float distance = 0;
        ASSERT_TRUE(wheelOf(c.button, axis, distance)) << c.button;
        EXPECT_EQ(axis, c.axis);
        EXPECT_EQ(distance, c.distance);
    }
    CMouseWheelAxis axis{};
    float distance = 0;
    // Buttons on either side of the wheel range 4 to 7 must be refused.
    EXPECT_FALSE(wheelOf(1, axis, distance));
    EXPECT_FALSE(wheelOf(8, axis, distance));
}

} // namespace
