/*
 * Turns the text of an editor script into a list of checked steps, without executing them.
 * parseEditorScript cuts the text at ';', looks up the first word of each piece and lets the case
 * for that form check the arguments and fill the step. The small parsers at the top check numbers,
 * buttons and key combos; dropItems, splitMidiMessages and decodeUtf8 are public too, and the
 * parser calls them to reject bad input early. Nothing is kept between calls, and the first bad
 * step ends the parse with a message.
 */
#include "EditorScript.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace vst3host {

namespace {

// Blank text gives an empty string, which callers test to find a missing argument.
std::string trim(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Extraction skips runs of whitespace, so no word is empty and blank text gives an empty list.
std::vector<std::string> words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> list;
    for (std::string word; in >> word;)
        list.push_back(word);
    return list;
}

// strtod stops at the first character it cannot use, so the end check rejects trailing text such
// as "12px". Empty text would pass that check, hence its own test; isfinite rejects "inf" and
// "nan". Both limits are inclusive, and value is overwritten even when the answer is false.
bool number(const std::string& text, double low, double high, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == 0 && std::isfinite(value) && value >= low && value <= high;
}

// Tests the value and not the spelling: "1e3" passes as 1000, "2.5" fails.
bool integer(const std::string& text, double low, double high, double& value)
{
    return number(text, low, high, value) && value == std::floor(value);
}

constexpr double kMaxCoordinate = 32767;
constexpr double kDefaultMenuWait = 2000;

bool parseButton(const std::string& text, unsigned& button)
{
    if (text == "left" || text == "1")
        button = 1;
    else if (text == "middle" || text == "2")
        button = 2;
    else if (text == "right" || text == "3")
        button = 3;
    else
        return false;
    return true;
}

// Each part before the last has to be a modifier, and the last is looked up as an X keysym name:
// "ctrl+a" gives Control_L then a, while "a+b" fails. On false, keys may hold the parts read so
// far.
bool parseCombo(const std::string& text, std::vector<unsigned long>& keys)
{
    keys.clear();
    size_t start = 0;
    while (true) {
        size_t plus = text.find('+', start);
        // A trailing '+' is the key itself ("ctrl++" or "+"), not a separator.
        if (plus == start && plus + 1 == text.size())
            plus = std::string::npos;
        std::string part = text.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        // "ctrl+" fails here, with nothing left after its '+', and so does "+a", with an empty
        // first part.
        if (part.empty())
            return false;
        bool last = plus == std::string::npos;
        KeySym sym = NoSymbol;
        if (!last) {
            if (part == "ctrl" || part == "control")
                sym = XK_Control_L;
            else if (part == "shift")
                sym = XK_Shift_L;
            else if (part == "alt")
                sym = XK_Alt_L;
            else if (part == "super")
                sym = XK_Super_L;
            else
                return false;
        } else {
            sym = part == "+" ? XK_plus : XStringToKeysym(part.c_str());
            if (sym == NoSymbol)
                return false;
        }
        keys.push_back(sym);
        if (last)
            return true;
        start = plus + 1;
    }
}

} // namespace

// Takes the length of a sequence from its lead byte, then adds six bits per continuation byte. For
// C3 A9 the length is 2, the lead byte leaves 3, and 3 << 6 | 0x29 gives U+00E9. On false, out
// holds the code points before the malformed one.
bool decodeUtf8(const std::string& text, std::u32string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        // Length 0 marks a byte that cannot start a sequence: a continuation byte (0x80 to 0xBF)
        // or one from 0xF8 up.
        int length = byte < 0x80 ? 1 : (byte >> 5) == 6 ? 2 : (byte >> 4) == 14 ? 3 : (byte >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + static_cast<size_t>(length) > text.size())
            return false;
        char32_t c = length == 1 ? byte : byte & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        // Indexed by length: a smaller code point would have fitted a shorter sequence. C0 80
        // decodes to 0, below 0x80, and is rejected.
        static constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
            return false;
        out += c;
        i += static_cast<size_t>(length);
    }
    return true;
}

// Gives at least one item, even for empty text, and keeps empty ones: "a||b" gives "a", "" and
// "b". The parser relies on this to reject a missing item.
std::vector<std::string> dropItems(const std::string& text)
{
    std::vector<std::string> items;
    size_t start = 0;
    while (true) {
        const size_t bar = text.find('|', start);
        // Spaces inside a path or a text stay; those around a '|' go.
        items.push_back(trim(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start)));
        if (bar == std::string::npos)
            return items;
        start = bar + 1;
    }
}

// Moves from one status byte to the next by the length of each message: B0 07 40 C0 05 gives one
// of three bytes and one of two. On false, messages may hold those found before the bad one.
bool splitMidiMessages(const std::vector<unsigned char>& bytes, std::vector<std::vector<unsigned char>>& messages,
                       std::string& error)
{
    messages.clear();
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char status = bytes[i];
        size_t length = 0;
        if (status == 0xF0) {
            size_t end = i + 1;
            // A byte from 0x80 up ends the search and must be F7, so another status byte inside a
            // SysEx is an error.
            while (end < bytes.size() && bytes[end] < 0x80)
                ++end;
            if (end == bytes.size() || bytes[end] != 0xF7) {
                error = "a SysEx message without its F7";
                return false;
            }
            length = end + 1 - i;
        } else if (status >= 0x80 && status < 0xF0) {
            const unsigned kind = status & 0xF0u;
            // Program change (C0) and channel pressure (D0) carry one data byte, the other channel
            // messages two.
            length = kind == 0xC0 || kind == 0xD0 ? 2 : 3;
            // Has to come before the loop below, which reads up to bytes[i + length - 1].
            if (i + length > bytes.size()) {
                error = "a channel message cut short";
                return false;
            }
            for (size_t k = 1; k < length; ++k)
                if (bytes[i + k] >= 0x80) {
                    error = "a channel message cut short";
                    return false;
                }
        } else {
            error = status < 0x80 ? "a data byte without a status byte" : "a system message other than SysEx";
            return false;
        }
        messages.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                              bytes.begin() + static_cast<std::ptrdiff_t>(i + length));
        i += length;
    }
    if (messages.empty()) {
        error = "no MIDI bytes";
        return false;
    }
    return true;
}

// An empty script, or one of blanks and ';' only, succeeds with no steps. On false, steps keeps
// those parsed before the faulty one. A ';' always separates, so no argument, not even a text to
// type, can hold one.
bool parseEditorScript(const std::string& script, std::vector<EditorStep>& steps, std::string& error)
{
    using Kind = EditorStep::Kind;
    struct Form {
        const char* word;
        Kind kind;
    };
    static const Form kForms[] = {
        {"wait", Kind::Wait},       {"frames", Kind::Frames},   {"move", Kind::Move},     {"press", Kind::Press},
        {"release", Kind::Release}, {"click", Kind::Click},     {"drag", Kind::Drag},     {"wheel", Kind::Wheel},
        {"key", Kind::Key},         {"keydown", Kind::KeyDown}, {"keyup", Kind::KeyUp},   {"type", Kind::Type},
        {"viewkey", Kind::ViewKey}, {"drop", Kind::Drop},       {"shot", Kind::Shot},     {"resize", Kind::Resize},
        {"scale", Kind::Scale},     {"reopen", Kind::Reopen},   {"set", Kind::Set},       {"params", Kind::Params},
        {"menu", Kind::Menu},       {"midi", Kind::Midi},       {"sysex", Kind::Sysex},   {"save", Kind::Save},
        {"load", Kind::Load},       {"dragenter", Kind::DragEnter}, {"dragleave", Kind::DragLeave},
    };

    steps.clear();
    size_t start = 0;
    while (start <= script.size()) {
        size_t end = script.find(';', start);
        if (end == std::string::npos)
            end = script.size();
        std::string source = trim(script.substr(start, end - start));
        start = end + 1;
        if (source.empty())
            continue;

        std::vector<std::string> args = words(source);
        std::string word = args.front();
        args.erase(args.begin());
        const Form* form = nullptr;
        for (const Form& f : kForms)
            if (word == f.word)
                form = &f;
        auto fail = [&](const char* expected) {
            error = "bad step \"" + source + "\"" + (expected ? std::string(" (") + expected + ")" : "");
            return false;
        };
        if (!form)
            return fail("unknown step");

        // Each piece gets a fresh step, so numbers stored before a later argument fails are thrown
        // away with it.
        EditorStep step;
        step.kind = form->kind;
        step.source = source;
        double value = 0;
        // Reads the first count arguments with the same limits and appends them to the step.
        // Surplus arguments do not make it fail: the cases check the count themselves or call
        // optionalButton.
        auto numbers = [&](size_t count, double low, double high, bool whole) {
            if (args.size() < count)
                return false;
            for (size_t i = 0; i < count; ++i) {
                if (!(whole ? integer(args[i], low, high, value) : number(args[i], low, high, value)))
                    return false;
                step.numbers.push_back(value);
            }
            return true;
        };
        // Accepts either no argument at this index, which keeps the default button, or a last one
        // that names a button: "press 10 20 right" stores 10 and 20 and sets button 3.
        auto optionalButton = [&](size_t at) {
            return args.size() == at || (args.size() == at + 1 && parseButton(args[at], step.button));
        };

        switch (form->kind) {
        case Kind::Wait:
            if (args.size() != 1 || !numbers(1, 0, 600000, true))
                return fail("wait MS");
            break;
        case Kind::Frames:
            if (args.size() != 1 || !numbers(1, 1, 100000, true))
                return fail("frames N");
            break;
        case Kind::Move:
            if (args.size() != 2 || !numbers(2, -kMaxCoordinate, kMaxCoordinate, true))
                return fail("move X Y");
            break;
        case Kind::Press:
        case Kind::Release:
        case Kind::Click:
            if (!numbers(2, -kMaxCoordinate, kMaxCoordinate, true) || !optionalButton(2))
                return fail("X Y [left|middle|right]");
            break;
        case Kind::Drag:
            if (!numbers(4, -kMaxCoordinate, kMaxCoordinate, true) || !optionalButton(4))
                return fail("drag X1 Y1 X2 Y2 [left|middle|right]");
            break;
        case Kind::Wheel:
            // The third argument has its own range, so integer() reads it alone; value then holds
            // N for the zero test and the push below.
            if (args.size() != 3 || !numbers(2, -kMaxCoordinate, kMaxCoordinate, true) ||
                !integer(args[2], -100, 100, value) || value == 0)
                return fail("wheel X Y N, N a whole number of notches, not 0");
            step.numbers.push_back(value);
            break;
        case Kind::Key:
        case Kind::KeyDown:
        case Kind::KeyUp:
        case Kind::ViewKey:
            if (args.size() != 1 || !parseCombo(args[0], step.keys))
                return fail("a key name such as Tab, F5, a, shift+Tab or ctrl+a");
            break;
        case Kind::Type: {
            // Cut from source and not joined from args, so that runs of spaces within the text
            // survive. The trimmed source starts with word, which makes word.size() the right
            // offset.
            std::string text = trim(source.substr(word.size()));
            std::u32string decoded;
            // Decoded only as a check; the step keeps the UTF-8 bytes.
            if (text.empty() || !decodeUtf8(text, decoded))
                return fail("type TEXT, UTF-8");
            step.text = text;
            break;
        }
        case Kind::DragLeave:
            if (!args.empty())
                return fail("dragleave takes nothing");
            break;
        case Kind::DragEnter:
        case Kind::Drop: {
            // The path may hold spaces: the last two words are the point, the rest is the path.
            std::string rest = trim(source.substr(word.size()));
            std::vector<std::string> point;
            // Takes words off the end: "/tmp/my file.scl 200 100" yields 100, then 200 put before
            // it, and leaves "/tmp/my file.scl".
            for (int k = 0; k < 2 && !rest.empty(); ++k) {
                size_t cut = rest.find_last_of(" \t");
                point.insert(point.begin(), cut == std::string::npos ? rest : rest.substr(cut + 1));
                rest = cut == std::string::npos ? std::string() : trim(rest.substr(0, cut));
            }
            // numbers() reads args, so the two words have to replace the split of the whole step.
            args = point;
            step.text = rest;
            bool emptyItem = false;
            for (const std::string& item : dropItems(step.text))
                emptyItem = emptyItem || item.empty();
            if (args.size() != 2 || !numbers(2, -kMaxCoordinate, kMaxCoordinate, true) || step.text.empty() || emptyItem)
                return fail("drop|dragenter ITEM[|ITEM...] X Y, an item a path or text:TEXT");
            break;
        }
        case Kind::Shot:
            if (args.size() != 1)
                return fail("shot FILE.png");
            step.text = args[0];
            break;
        case Kind::Resize:
            if (args.size() != 2 || !numbers(2, 1, 16384, true))
                return fail("resize W H");
            break;
        case Kind::Scale:
            if (args.size() != 1 || !numbers(1, 0.25, 8, false))
                return fail("scale FACTOR, 0.25 to 8");
            break;
        case Kind::Reopen:
            if (args.size() != 1 || !numbers(1, 1, 1000, true))
                return fail("reopen N");
            break;
        case Kind::Set:
            // A double holds every 32-bit ID exactly, so the ID can share numbers with the value.
            if (args.size() != 2 || !integer(args[0], 0, 0xFFFFFFFF, value))
                return fail("set ID VALUE");
            step.numbers.push_back(value);
            if (!number(args[1], 0, 1, value))
                return fail("set ID VALUE, the value normalized 0..1");
            step.numbers.push_back(value);
            break;
        case Kind::Params:
            if (!args.empty())
                return fail("params takes nothing");
            break;
        case Kind::Midi: {
            for (const std::string& byte : args) {
                char* end = nullptr;
                const unsigned long value = std::strtoul(byte.c_str(), &end, 16);
                if (byte.empty() || byte.size() > 2 || *end != 0 || value > 0xFF)
                    return fail("midi HEX..., bytes as two hex digits, e.g. midi B0 07 40");
                step.bytes.push_back(static_cast<unsigned char>(value));
            }
            // The split only checks the bytes and supplies the error text; the step keeps them
            // unsplit.
            std::vector<std::vector<unsigned char>> messages;
            std::string why;
            if (!splitMidiMessages(step.bytes, messages, why))
                return fail(why.c_str());
            break;
        }
        case Kind::Sysex:
        case Kind::Save:
        case Kind::Load: {
            // The path may hold spaces.
            step.text = trim(source.substr(word.size()));
            if (step.text.empty())
                return fail(form->kind == Kind::Sysex ? "sysex FILE" : form->kind == Kind::Save ? "save FILE" : "load FILE");
            break;
        }
        case Kind::Menu:
            // The default is stored like a given time, so a menu step has one number in either
            // case.
            if (args.empty())
                step.numbers.push_back(kDefaultMenuWait);
            else if (args.size() != 1 || !numbers(1, 1, 600000, true))
                return fail("menu [MS]");
            break;
        }
        steps.push_back(std::move(step));
    }
    return true;
}

} // namespace vst3host
