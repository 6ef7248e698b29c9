#pragma once
// X11 keyboard and pointer state in the toolkit's terms. No X headers: keysyms, modifier states
// and button numbers are the plain X protocol values.
#include <cstdint>

#include "AEffect.h"
#include "ToolkitTypes.h"

namespace x11p {

// The virtual key (VstVirtualKey) of a keysym, 0 for keys that only type a character.
unsigned char virtualKeyOf(unsigned long keysym);
// The character a keysym stands for (Latin-1 and Unicode keysyms, the keypad's digits and signs);
// 0 when it has none.
char32_t keysymCharacter(unsigned long keysym);
// VstModifierKey bits of an X modifier state: Shift, Alt (Mod1), Control, Super (Mod4) as command.
unsigned char keyModifiers(unsigned int state);
// The key stroke handed to the editor. `typed` is the text the input method made of the stroke
// (0 when none); with Control, Alt or Super held the keysym's own character is used, so that
// shortcuts read "c", not the control character the input method makes of it.
VstKeyCode keyCodeFor(unsigned long keysym, unsigned int state, char32_t typed);

// Button and modifier bits (kLButton ... kApple) of an X state, the buttons held included.
CButtonState buttonStateOf(unsigned int state);
// The bit of an X button number: 1 left, 2 middle, 3 right; 0 for the others.
CButtonState buttonBitOf(unsigned int button);

// Wheel buttons: 4 up, 5 down, 6 left, 7 right. False for other buttons.
bool wheelOf(unsigned int button, CMouseWheelAxis& axis, float& distance);

} // namespace x11p
