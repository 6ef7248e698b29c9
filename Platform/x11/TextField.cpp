/*
 * Edits one line of text by passing keys to stb_textedit, which works on a code point string
 * through the STB_TEXTEDIT_ macros defined here. UTF-8 is decoded on the way in and encoded on the
 * way out; positions inside are code point indexes, while callers see UTF-8 byte offsets. The
 * macros must come after StbText and the key values and before the library's implementation is
 * included, because its code is compiled with them. handleKey compares text, selection and cursor
 * before and after a key to decide whether the client hears of a change.
 */
#include "TextField.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "TextEditModel.h"

namespace x11p {

namespace {

// The string stb_textedit edits: code points with a limit on their UTF-8 length.
struct StbText {
    std::u32string chars;
    size_t maxBytes = EditField::kMaxBytes;
};

size_t utf8Length(char32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

size_t utf8Length(const std::u32string& text, size_t from = 0, size_t count = std::u32string::npos)
{
    size_t bytes = 0;
    size_t end = count == std::u32string::npos ? text.size() : std::min(text.size(), from + count);
    for (size_t i = from; i < end; ++i)
        bytes += utf8Length(text[i]);
    return bytes;
}

// Inserts everything or nothing and answers 0 on refusal, which the library takes as a failed
// insertion. The limit counts UTF-8 bytes, not characters: at 254 of 255 bytes an "a" still fits,
// but a two-byte character would make 256 and is refused.
int insertChars(StbText* text, int at, const int* chars, int count)
{
    size_t added = 0;
    for (int i = 0; i < count; ++i)
        added += utf8Length(char32_t(chars[i]));
    if (utf8Length(text->chars) + added > text->maxBytes || at < 0 || size_t(at) > text->chars.size())
        return 0;
    std::u32string inserted;
    for (int i = 0; i < count; ++i)
        inserted += char32_t(chars[i]);
    text->chars.insert(size_t(at), inserted);
    return 1;
}

bool isSpace(int c)
{
    // Decides where word moves stop. Besides space and tab it takes the no-break space, the
    // ideographic space and the fixed-width spaces U+2000 to U+200A.
    return c == ' ' || c == '\t' || c == 0xA0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200A);
}

// Keys stb_textedit knows; characters are their code points.
constexpr int kKeyShift = 0x20000000;
// Both flag bits lie above U+10FFFF, so no code point can be mistaken for a special key or a
// shifted one.
constexpr int kKeySpecial = 0x40000000;
// Values count up from kKeySpecial | 1, so kKeyRight is 0x40000002. They stay clear of kKeyShift,
// which can therefore be ORed onto any of them.
enum : int {
    kKeyLeft = kKeySpecial | 1,
    kKeyRight,
    kKeyUp,
    kKeyDown,
    kKeyPageUp,
    kKeyPageDown,
    kKeyLineStart,
    kKeyLineEnd,
    kKeyTextStart,
    kKeyTextEnd,
    kKeyDelete,
    kKeyBackspace,
    kKeyUndo,
    kKeyRedo,
    kKeyWordLeft,
    kKeyWordRight,
};

} // namespace

} // namespace x11p

#define STB_TEXTEDIT_STRING x11p::StbText
#define STB_TEXTEDIT_STRINGLEN(obj) int((obj)->chars.size())
// The whole text is a single row in which each character is 1.0 wide, matching
// STB_TEXTEDIT_GETWIDTH. From index 3 of 10 characters the row holds 7 and is 7.0 wide.
#define STB_TEXTEDIT_LAYOUTROW(r, obj, n)                                                                           \
    do {                                                                                                             \
        (r)->x0 = 0.0f;                                                                                              \
        (r)->x1 = float((obj)->chars.size() - size_t(n));                                                            \
        (r)->baseline_y_delta = 1.0f;                                                                                \
        (r)->ymin = 0.0f;                                                                                            \
        (r)->ymax = 1.0f;                                                                                            \
        (r)->num_chars = int((obj)->chars.size()) - (n);                                                             \
    } while (0)
#define STB_TEXTEDIT_GETWIDTH(obj, n, i) 1.0f
// A key with either flag bit yields -1, meaning it types nothing; any other key is its own code
// point.
#define STB_TEXTEDIT_KEYTOTEXT(k) (((k) & (x11p::kKeySpecial | x11p::kKeyShift)) ? -1 : (k))
#define STB_TEXTEDIT_GETCHAR(obj, i) int((obj)->chars[size_t(i)])
#define STB_TEXTEDIT_NEWLINE '\n'
#define STB_TEXTEDIT_IS_SPACE(c) x11p::isSpace(c)
#define STB_TEXTEDIT_DELETECHARS(obj, i, n) (obj)->chars.erase(size_t(i), size_t(n))
#define STB_TEXTEDIT_INSERTCHARS(obj, i, c, n) x11p::insertChars((obj), (i), (c), (n))
#define STB_TEXTEDIT_K_SHIFT x11p::kKeyShift
#define STB_TEXTEDIT_K_LEFT x11p::kKeyLeft
#define STB_TEXTEDIT_K_RIGHT x11p::kKeyRight
#define STB_TEXTEDIT_K_UP x11p::kKeyUp
#define STB_TEXTEDIT_K_DOWN x11p::kKeyDown
#define STB_TEXTEDIT_K_PGUP x11p::kKeyPageUp
#define STB_TEXTEDIT_K_PGDOWN x11p::kKeyPageDown
#define STB_TEXTEDIT_K_LINESTART x11p::kKeyLineStart
#define STB_TEXTEDIT_K_LINEEND x11p::kKeyLineEnd
#define STB_TEXTEDIT_K_TEXTSTART x11p::kKeyTextStart
#define STB_TEXTEDIT_K_TEXTEND x11p::kKeyTextEnd
#define STB_TEXTEDIT_K_DELETE x11p::kKeyDelete
#define STB_TEXTEDIT_K_BACKSPACE x11p::kKeyBackspace
#define STB_TEXTEDIT_K_UNDO x11p::kKeyUndo
#define STB_TEXTEDIT_K_REDO x11p::kKeyRedo
#define STB_TEXTEDIT_K_WORDLEFT x11p::kKeyWordLeft
#define STB_TEXTEDIT_K_WORDRIGHT x11p::kKeyWordRight
#define STB_TEXTEDIT_IMPLEMENTATION
#include <stb_textedit.h>

namespace x11p {

std::u32string decodeUtf8(const std::string& utf8)
{
    std::u32string out;
    // Each pass consumes at least one byte and appends one code point, so the byte count is an
    // upper bound.
    out.reserve(utf8.size());
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    size_t i = 0;
    while (i < n) {
        unsigned char lead = p[i];
        if (lead < 0x80) {
            out += char32_t(lead);
            ++i;
            continue;
        }
        // The test for 0xE0 and above also catches 0xF5 to 0xFF, which the next statement sets
        // back to 0. Stray continuation bytes and the leads 0xC0 and 0xC1 get 0 here.
        int length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead <= 0xDF ? 2 : 0;
        if (lead >= 0xF5)
            length = 0;
        char32_t cp = length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        // The length check must come before the loop, which reads the continuation bytes without a
        // bounds check of its own.
        bool ok = length != 0 && i + size_t(length) <= n;
        for (int k = 1; ok && k < length; ++k) {
            if ((p[i + size_t(k)] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (p[i + size_t(k)] & 0x3F);
        }
        if (ok) {
            // The smallest value that needs this length, used to refuse overlong forms: E0 80 80
            // decodes to 0, below 0x800, and is malformed.
            const char32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
            ok = cp >= minimum && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (ok) {
            out += cp;
            i += size_t(length);
        } else {
            // Only one byte is skipped, so decoding resumes at the very next one. E2 82 at the end
            // of the input gives two U+FFFD, one for the lead and one for the stray continuation
            // byte.
            out += char32_t(0xFFFD);
            ++i;
        }
    }
    return out;
}

std::string encodeUtf8(const std::u32string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text)
        out += appkit::encodeUtf8(c);
    return out;
}

std::u32string singleLine(const std::u32string& text)
{
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // The CR is dropped and the LF of the next pass becomes the space, so "a\r\nb" turns into
        // "a b" with one space.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue; // CR LF is one break
        if (c == '\r' || c == '\n' || c == '\t' || c == 0x2028 || c == 0x2029)
            out += U' ';
        else if (c >= 0x20 && !(c >= 0x7F && c < 0xA0))
            out += c;
    }
    return out;
}

// The text and the library's state for it. The state holds indexes into the text, so replacing the
// text outside the library means initializing the state again, as setText does.
struct EditField::Editor {
    StbText text;
    STB_TexteditState state{};

    int byteOffset(int index) const
    {
        // Clamping lets any index be asked for. In "aé" index 2 is byte offset 3.
        index = std::clamp(index, 0, int(text.chars.size()));
        return int(utf8Length(text.chars, 0, size_t(index)));
    }
    // The code point index at a byte offset, moved back to the start of the character it is in.
    int indexOf(int offset) const
    {
        if (offset <= 0)
            return 0;
        size_t bytes = 0;
        for (size_t i = 0; i < text.chars.size(); ++i) {
            bytes += utf8Length(text.chars[i]);
            // The first character that ends beyond the offset contains it. In "aéb" the characters
            // end at bytes 1, 3 and 4, so offset 2 gives index 1 and offset 3 gives index 2.
            if (bytes > size_t(offset))
                return int(i);
        }
        return int(text.chars.size());
    }
    void selectAll()
    {
        state.select_start = 0;
        state.select_end = state.cursor = int(text.chars.size());
    }
    bool hasSelection() const { return state.select_start != state.select_end; }
    std::u32string selected() const
    {
        // A selection made leftwards has its start after its end, so the two are ordered first.
        // Clamping keeps substr from throwing on an index past the text.
        int a = std::min(state.select_start, state.select_end);
        int b = std::max(state.select_start, state.select_end);
        a = std::clamp(a, 0, int(text.chars.size()));
        b = std::clamp(b, 0, int(text.chars.size()));
        return text.chars.substr(size_t(a), size_t(b - a));
    }
    // Replaces the selection with as much of the pasted text as fits. Selected bytes count as free
    // because the paste removes them: with 250 bytes of which 10 are selected, 240 remain and 15
    // can be added. The inner min keeps the unsigned subtraction from wrapping.
    void paste(std::u32string pasted)
    {
        // What does not fit is left out, so that the paste itself never fails (a failed paste
        // would leave the selection deleted).
        size_t room = text.maxBytes - std::min(text.maxBytes, utf8Length(text.chars) - utf8Length(selected()));
        size_t keep = 0, bytes = 0;
        while (keep < pasted.size() && bytes + utf8Length(pasted[keep]) <= room)
            bytes += utf8Length(pasted[keep++]);
        pasted.resize(keep);
        // With a selection an empty paste still goes on, and the library deletes the selected
        // text.
        if (pasted.empty() && !hasSelection())
            return;
        // The library's character type is int unless STB_TEXTEDIT_CHARTYPE is defined, which it is
        // not here.
        std::vector<int> chars(pasted.begin(), pasted.end());
        stb_textedit_paste(&text, &state, chars.data(), int(chars.size()));
    }
};

EditField::EditField(const appkit::TextFieldRequest& request, appkit::TextFieldClient* client, Clipboard* clipboard)
    : editor(std::make_unique<Editor>()), client(client), clipboard(clipboard), area(request.rect)
{
    // The 1 asks for single-line mode, in which the library does not insert a typed newline.
    stb_textedit_initialize_state(&editor->state, 1);
    setText(request.text);
}

// Defined here because the unique_ptr can only delete Editor where that type is complete.
EditField::~EditField() = default;

std::string EditField::getText() const
{
    return encodeUtf8(editor->text.chars);
}

void EditField::setText(const std::string& utf8)
{
    std::u32string chars = decodeUtf8(utf8);
    // Stops at the first character that would pass the limit, even if a shorter one follows.
    // U+FFFD takes three bytes, so malformed input can reach the limit sooner than its own length
    // suggests.
    size_t keep = 0, bytes = 0;
    while (keep < chars.size() && bytes + utf8Length(chars[keep]) <= editor->text.maxBytes)
        bytes += utf8Length(chars[keep++]);
    chars.resize(keep);
    editor->text.chars = std::move(chars);
    stb_textedit_initialize_state(&editor->state, 1); // the old undo steps refer to the old text
    editor->selectAll();
}

void EditField::getSelection(int& start, int& end) const
{
    const STB_TexteditState& s = editor->state;
    // Without a selection the library moves only the cursor, so the two equal select fields may
    // hold an old position and the cursor is what counts.
    if (s.select_start == s.select_end) {
        start = end = editor->byteOffset(s.cursor);
        return;
    }
    start = editor->byteOffset(std::min(s.select_start, s.select_end));
    end = editor->byteOffset(std::max(s.select_start, s.select_end));
}

void EditField::setSelection(int start, int end)
{
    // The caret ends up at the larger offset whichever way the ends are given: (5, 2) selects 2 to
    // 5 with the caret at 5.
    if (start > end)
        std::swap(start, end);
    STB_TexteditState& s = editor->state;
    s.select_start = editor->indexOf(start);
    s.select_end = s.cursor = editor->indexOf(end);
    // The column remembered for vertical moves belongs to the old cursor position.
    s.has_preferred_x = 0;
}

int EditField::caret() const
{
    return editor->byteOffset(editor->state.cursor);
}

// Answers whether the key was used, which is not the same as whether it changed anything. Keys
// that end the edit return early and leave text and selection alone; the others go to the library
// and are followed by the comparison at the end.
bool EditField::handleKey(const VstKeyCode& key)
{
    using appkit::TextFieldEnd;
    const bool shift = key.modifier & MODIFIER_SHIFT;
    const bool command = key.modifier & (MODIFIER_CONTROL | MODIFIER_COMMAND);
    auto end = [&](TextFieldEnd how) {
        if (client)
            client->textFieldEnded(how);
        return true;
    };
    switch (key.virt) {
    case VKEY_RETURN:
        return end(TextFieldEnd::Return);
    case VKEY_ENTER:
        return end(TextFieldEnd::Enter);
    case VKEY_TAB:
        return end(shift ? TextFieldEnd::BackTab : TextFieldEnd::Tab);
    case VKEY_ESCAPE:
        return end(TextFieldEnd::Escape);
    default:
        break;
    }

    StbText& text = editor->text;
    STB_TexteditState& state = editor->state;
    // Kept for that comparison, since the library calls do not report whether they had an effect.
    const std::u32string before = text.chars;
    const int beforeStart = state.select_start, beforeEnd = state.select_end, beforeCursor = state.cursor;
    const int shiftBit = shift ? kKeyShift : 0;
    bool used = true;
    auto press = [&](int stbKey) { stb_textedit_key(&text, &state, stbKey | shiftBit); };

    char32_t c = char32_t(key.character);
    // The range check comes before isalpha, which is only defined for unsigned char values and
    // EOF.
    if (command && key.virt == 0 && c < 0x80 && std::isalpha(int(c))) {
        switch (std::tolower(int(c))) {
        case 'a':
            editor->selectAll();
            break;
        case 'c':
            // Without a clipboard or a selection the key still counts as used; it just does
            // nothing.
            if (clipboard && editor->hasSelection())
                clipboard->setText(encodeUtf8(editor->selected()));
            break;
        case 'x':
            if (clipboard && editor->hasSelection()) {
                // Copying has to come first, as the cut deletes the selected text.
                clipboard->setText(encodeUtf8(editor->selected()));
                stb_textedit_cut(&text, &state);
            }
            break;
        case 'v': {
            // The library's paste inserts line breaks as they are, unlike its handling of typed
            // keys, so singleLine has to remove them beforehand.
            std::string pasted;
            if (clipboard && clipboard->getText(pasted))
                editor->paste(singleLine(decodeUtf8(pasted)));
            break;
        }
        case 'z':
            // Shift picks the key here and is not passed on through press: the library has no
            // shifted form of undo or redo and would ignore one.
            stb_textedit_key(&text, &state, shift ? kKeyRedo : kKeyUndo);
            break;
        case 'y':
            stb_textedit_key(&text, &state, kKeyRedo);
            break;
        default:
            used = false;
            break;
        }
    } else {
        switch (key.virt) {
        case VKEY_BACK:
            press(kKeyBackspace);
            break;
        case VKEY_DELETE:
            press(kKeyDelete);
            break;
        case VKEY_LEFT:
            press(command ? kKeyWordLeft : kKeyLeft);
            break;
        case VKEY_RIGHT:
            press(command ? kKeyWordRight : kKeyRight);
            break;
        case VKEY_HOME:
        case VKEY_UP:
        case VKEY_PAGEUP:
            // In single-line mode the library treats its own up key as a step left, so Up is sent
            // as a line start.
            press(kKeyLineStart);
            break;
        case VKEY_END:
        case VKEY_DOWN:
        case VKEY_PAGEDOWN:
            press(kKeyLineEnd);
            break;
        default: {
            // Other virtual keys are not typed even when they carry a character.
            const bool typesCharacter = key.virt == 0 || key.virt == VKEY_SPACE ||
                                        (key.virt >= VKEY_NUMPAD0 && key.virt <= VKEY_DIVIDE) || key.virt == VKEY_EQUALS;
            if (key.virt == VKEY_SPACE && c == 0)
                c = U' ';
            // Excluding command keeps combinations such as Control with a digit from typing. The
            // ranges refuse control characters, surrogates and values beyond Unicode. The
            // character goes to the library without shiftBit, which would make
            // STB_TEXTEDIT_KEYTOTEXT answer -1.
            if (typesCharacter && !command && c >= 0x20 && !(c >= 0x7F && c < 0xA0) && c <= 0x10FFFF &&
                !(c >= 0xD800 && c <= 0xDFFF))
                stb_textedit_key(&text, &state, int(c));
            else
                used = false;
            break;
        }
        }
    }
    // Left at the start of the text with nothing selected is used but changes nothing, so the
    // client is not called.
    const bool changed = text.chars != before || state.select_start != beforeStart || state.select_end != beforeEnd ||
                         state.cursor != beforeCursor;
    if (changed && client)
        client->textFieldChanged();
    return used;
}

std::unique_ptr<appkit::TextField> EditFieldService::open(const appkit::TextFieldRequest& request,
                                                          appkit::TextFieldClient* client)
{
    // An empty resolver gives a null clipboard, and the field then works without copy and paste.
    Clipboard* clipboard = resolver ? resolver(request.parentWindow) : nullptr;
    return std::make_unique<EditField>(request, client, clipboard);
}

} // namespace x11p
