/*
 * Translates X keysyms, modifier states and button numbers into VST key codes and the toolkit's
 * button bits. The functions keep no state and make no X calls, so they work without a display. A
 * key stroke goes through keyCodeFor, which gathers the modifiers, looks the keysym up in a table
 * and then decides whether the stroke also carries a character. Pointer events use the button and
 * wheel functions, which work on the plain X state and button number.
 */
#include "KeyMap.h"

#include <X11/X.h>
#include <X11/keysym.h>

namespace x11p {

namespace {

struct KeyEntry {
    unsigned long keysym;
    unsigned char virt;
};

// Several keysyms may share a virtual key (left and right Shift, Home and keypad Home), but a
// keysym needs just one row, since the search stops at the first match.
constexpr KeyEntry kKeys[] = {
    {XK_BackSpace, VKEY_BACK},      {XK_Tab, VKEY_TAB},           {XK_ISO_Left_Tab, VKEY_TAB},
    {XK_KP_Tab, VKEY_TAB},          {XK_Clear, VKEY_CLEAR},       {XK_KP_Begin, VKEY_CLEAR},
    {XK_Return, VKEY_RETURN},       {XK_Pause, VKEY_PAUSE},       {XK_Escape, VKEY_ESCAPE},
    {XK_space, VKEY_SPACE},         {XK_KP_Space, VKEY_SPACE},    {XK_End, VKEY_END},
    {XK_KP_End, VKEY_END},          {XK_Home, VKEY_HOME},         {XK_KP_Home, VKEY_HOME},
    {XK_Left, VKEY_LEFT},           {XK_KP_Left, VKEY_LEFT},      {XK_Up, VKEY_UP},
    {XK_KP_Up, VKEY_UP},            {XK_Right, VKEY_RIGHT},       {XK_KP_Right, VKEY_RIGHT},
    {XK_Down, VKEY_DOWN},           {XK_KP_Down, VKEY_DOWN},      {XK_Page_Up, VKEY_PAGEUP},
    {XK_KP_Page_Up, VKEY_PAGEUP},   {XK_Page_Down, VKEY_PAGEDOWN}, {XK_KP_Page_Down, VKEY_PAGEDOWN},
    {XK_Select, VKEY_SELECT},       {XK_Print, VKEY_PRINT},       {XK_KP_Enter, VKEY_ENTER},
    {XK_Insert, VKEY_INSERT},       {XK_KP_Insert, VKEY_INSERT},  {XK_Delete, VKEY_DELETE},
    {XK_KP_Delete, VKEY_DELETE},    {XK_Help, VKEY_HELP},         {XK_KP_0, VKEY_NUMPAD0},
    {XK_KP_1, VKEY_NUMPAD1},        {XK_KP_2, VKEY_NUMPAD2},      {XK_KP_3, VKEY_NUMPAD3},
    {XK_KP_4, VKEY_NUMPAD4},        {XK_KP_5, VKEY_NUMPAD5},      {XK_KP_6, VKEY_NUMPAD6},
    {XK_KP_7, VKEY_NUMPAD7},        {XK_KP_8, VKEY_NUMPAD8},      {XK_KP_9, VKEY_NUMPAD9},
    {XK_KP_Multiply, VKEY_MULTIPLY}, {XK_KP_Add, VKEY_ADD},       {XK_KP_Separator, VKEY_SEPARATOR},
    {XK_KP_Subtract, VKEY_SUBTRACT}, {XK_KP_Decimal, VKEY_DECIMAL}, {XK_KP_Divide, VKEY_DIVIDE},
    {XK_F1, VKEY_F1},               {XK_F2, VKEY_F2},             {XK_F3, VKEY_F3},
    {XK_F4, VKEY_F4},               {XK_F5, VKEY_F5},             {XK_F6, VKEY_F6},
    {XK_F7, VKEY_F7},               {XK_F8, VKEY_F8},             {XK_F9, VKEY_F9},
    {XK_F10, VKEY_F10},             {XK_F11, VKEY_F11},           {XK_F12, VKEY_F12},
    {XK_Num_Lock, VKEY_NUMLOCK},    {XK_Scroll_Lock, VKEY_SCROLL}, {XK_Shift_L, VKEY_SHIFT},
    {XK_Shift_R, VKEY_SHIFT},       {XK_Control_L, VKEY_CONTROL}, {XK_Control_R, VKEY_CONTROL},
    {XK_Alt_L, VKEY_ALT},           {XK_Alt_R, VKEY_ALT},         {XK_Meta_L, VKEY_ALT},
    {XK_Meta_R, VKEY_ALT},          {XK_KP_Equal, VKEY_EQUALS},
};

} // namespace

unsigned char virtualKeyOf(unsigned long keysym)
{
    for (const KeyEntry& entry : kKeys)
        if (entry.keysym == keysym)
            return entry.virt;
    return 0;
}

char32_t keysymCharacter(unsigned long keysym)
{
    // Latin-1 keysyms equal their code points; the gap from 0x7F to 0x9F holds control characters.
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
        return char32_t(keysym);
    // A Unicode keysym is 0x01000000 plus the code point: 0x010020AC gives 0x20AC, the euro sign.
    // Control characters, surrogates and values above 0x10FFFF give 0.
    if ((keysym & 0xFF000000ul) == 0x01000000ul) {
        unsigned long cp = keysym & 0x00FFFFFFul;
        bool valid = cp >= 0x20 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF) && !(cp >= 0x7F && cp < 0xA0);
        return valid ? char32_t(cp) : 0;
    }
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
        return char32_t('0' + (keysym - XK_KP_0));
    switch (keysym) {
    case XK_KP_Space:
        return ' ';
    case XK_KP_Multiply:
        return '*';
    case XK_KP_Add:
        return '+';
    case XK_KP_Separator:
        return ',';
    case XK_KP_Subtract:
        return '-';
    case XK_KP_Decimal:
        return '.';
    case XK_KP_Divide:
        return '/';
    case XK_KP_Equal:
        return '=';
    default:
        return 0;
    }
}

// LockMask and the other bits not tested here are dropped, so Caps Lock does not count as a
// modifier.
unsigned char keyModifiers(unsigned int state)
{
    unsigned char m = 0;
    if (state & ShiftMask)
        m |= MODIFIER_SHIFT;
    if (state & Mod1Mask)
        m |= MODIFIER_ALTERNATE;
    if (state & ControlMask)
        m |= MODIFIER_CONTROL;
    if (state & Mod4Mask)
        m |= MODIFIER_COMMAND;
    return m;
}

// The keypad test below needs VKEY_NUMPAD0 to VKEY_DIVIDE to be consecutive values, the signs
// included. Return types 0x0D and has a virtual key outside that range, so it is sent with
// character 0.
VstKeyCode keyCodeFor(unsigned long keysym, unsigned int state, char32_t typed)
{
    VstKeyCode key{0, 0, keyModifiers(state)};
    key.virt = virtualKeyOf(keysym);
    if (keysym == XK_ISO_Left_Tab)
        key.modifier |= MODIFIER_SHIFT; // the shifted Tab of most layouts
    // Control+C is typed as 0x03; the shortcut test takes the character from the keysym and gives
    // "c". Typed values below 0x20, the 0 for no text included, and 0x7F fall back to the keysym
    // in the same way.
    const bool shortcut = state & (ControlMask | Mod1Mask | Mod4Mask);
    char32_t c = shortcut || typed < 0x20 || typed == 0x7F ? keysymCharacter(keysym) : typed;
    // Keys with a virtual key carry no character, except the ones that type one (space, keypad).
    if (key.virt != 0 && !(key.virt == VKEY_SPACE || (key.virt >= VKEY_NUMPAD0 && key.virt <= VKEY_DIVIDE) ||
                           key.virt == VKEY_EQUALS))
        c = 0;
    key.character = VstInt32(c);
    return key;
}

// X reports the state as it was just before the event: a press does not yet contain its own
// button, a release still does. buttonBitOf gives the bit for that button.
CButtonState buttonStateOf(unsigned int state)
{
    CButtonState b = 0;
    if (state & Button1Mask)
        b |= kLButton;
    if (state & Button2Mask)
        b |= kMButton;
    if (state & Button3Mask)
        b |= kRButton;
    if (state & ShiftMask)
        b |= kShift;
    if (state & ControlMask)
        b |= kControl;
    if (state & Mod1Mask)
        b |= kAlt;
    if (state & Mod4Mask)
        b |= kApple;
    return b;
}

CButtonState buttonBitOf(unsigned int button)
{
    switch (button) {
    case 1:
        return kLButton;
    case 2:
        return kMButton;
    case 3:
        return kRButton;
    default:
        return 0;
    }
}

// When the answer is false, axis and distance are left untouched. X sends a wheel notch as a press
// and a release with the same number, and this function cannot tell the two apart.
bool wheelOf(unsigned int button, CMouseWheelAxis& axis, float& distance)
{
    switch (button) {
    case 4:
        axis = kMouseWheelAxisY;
        distance = 1.0f;
        return true;
    case 5:
        axis = kMouseWheelAxisY;
        distance = -1.0f;
        return true;
    case 6:
        axis = kMouseWheelAxisX;
        distance = -1.0f;
        return true;
    case 7:
        axis = kMouseWheelAxisX;
        distance = 1.0f;
        return true;
    default:
        return false;
    }
}

} // namespace x11p
