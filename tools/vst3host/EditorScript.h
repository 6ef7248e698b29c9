// The script of the editor command: steps separated by ';', each a word and its arguments,
// e.g. "wait 200; click 120 40; key ctrl+Tab; type 440; drop /tmp/a.scl 200 100; shot a.png".
// Coordinates are editor pixels, relative to the editor's top-left corner.
#pragma once

#include <string>
#include <vector>

namespace vst3host {

struct EditorStep {
    enum class Kind {
        Wait,    // wait MS: run the host's loop for MS milliseconds
        Frames,  // frames N: run until the plug-in's timers have fired N times
        Move,    // move X Y
        Press,   // press X Y [BUTTON]
        Release, // release X Y [BUTTON]
        Click,   // click X Y [BUTTON]
        Drag,    // drag X1 Y1 X2 Y2 [BUTTON]
        Wheel,   // wheel X Y N: N notches, positive up (away from the user)
        Key,     // key COMBO, e.g. Tab, shift+Tab, ctrl+a
        KeyDown, // keydown COMBO
        KeyUp,   // keyup COMBO
        Type,    // type TEXT: the rest of the step, UTF-8
        ViewKey, // viewkey COMBO: through IPlugView::onKeyDown and onKeyUp instead of X11
        Drop,    // drop ITEMS X Y: files (and a text) dropped by XDND; ITEMS: PATH or text:TEXT, '|' between
        DragEnter, // dragenter ITEMS X Y: a drag held over the point, until dragleave or drop
        DragLeave, // dragleave: the held drag leaves
        Shot,    // shot FILE.png
        Resize,  // resize W H: the host resizes the editor
        Scale,   // scale FACTOR: IPlugViewContentScaleSupport
        Reopen,  // reopen N: close and open the view N times
        Set,     // set ID VALUE: the host changes a parameter (normalized)
        Params,  // params: print every parameter's value
        Menu,    // menu [MS]: wait for a popup window not reported before (default 2000 ms)
        Midi,    // midi HEX...: MIDI messages (SysEx too) through one process() call
        Sysex,   // sysex FILE: every SysEx message of FILE through one process() call
        Save,    // save FILE: the component's and the controller's states into FILE
        Load,    // load FILE: both states from FILE, as a host loads a preset
    };
    Kind kind = Kind::Wait;
    std::vector<double> numbers;
    std::string text;                  // file path, typed text
    std::vector<unsigned char> bytes;  // of midi
    std::vector<unsigned long> keys;   // keysyms of a combo: modifiers first, the key last
    unsigned button = 1;               // X button number
    std::string source;                // the step as written, for messages
};

// Parses script into steps; false with error set (naming the faulty step) when a step is unknown
// or malformed. Key names are X keysym names; modifiers are ctrl, shift, alt and super.
bool parseEditorScript(const std::string& script, std::vector<EditorStep>& steps, std::string& error);

// The items of a drop step: the words between '|', each a path or "text:" and a text.
std::vector<std::string> dropItems(const std::string& text);

// Splits MIDI bytes into whole messages: channel messages with their data bytes (no running
// status) and SysEx from F0 to F7. False with error set for anything else (system messages other
// than SysEx, data bytes without a status, a message cut short).
bool splitMidiMessages(const std::vector<unsigned char>& bytes, std::vector<std::vector<unsigned char>>& messages,
                       std::string& error);

// Decodes UTF-8 to code points; false for malformed input (overlong forms, surrogates included).
bool decodeUtf8(const std::string& text, std::u32string& out);

// "file://" URI of a local path (as drops carry it), bytes outside the unreserved set and '/'
// percent-encoded.
std::string fileUri(const std::string& absolutePath);

} // namespace vst3host
