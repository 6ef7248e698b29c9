/*
 * Edits one line of UTF-8 text held with two byte offsets, anchor and caret, which are equal when
 * nothing is selected. Each edit goes through insert(), which replaces the selected range;
 * deleting is widening the selection by one character and inserting nothing. Offsets move by whole
 * characters, so an edit does not split a multi-byte one. handleFieldKey runs a key through the
 * model and passes the outcome to the client.
 */
#include "TextEditModel.h"

#include <algorithm>

namespace appkit {

namespace {
// Bytes of the form 10xxxxxx continue a character; any other byte starts one.
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
} // namespace

bool handleFieldKey(TextEditModel& model, TextFieldClient* client, const VstKeyCode& key)
{
    TextFieldEnd how{};
    bool ended = false;
    const bool used = model.handleKey(key, &how, &ended);
    // Tested before used, because handleKey answers false for keys that leave the field. The model
    // is not touched again after the callback.
    if (ended) {
        if (client)
            client->textFieldEnded(how);
        return true;
    }
    // Used keys include caret moves and a Backspace at the start of the text, so the client may be
    // called with the text unchanged.
    if (used && client)
        client->textFieldChanged();
    return used;
}

std::string encodeUtf8(char32_t cp)
{
    // Surrogates and values above the Unicode range have no valid UTF-8 form.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    std::string out;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        // U+00E9 gives C3 A9: the top bits 3 go into the first byte, the low six bits 29 into the
        // second.
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
    return out;
}

size_t utf8PrefixLength(const std::string& text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text.size();
    size_t n = maxBytes;
    // text[n] is the first byte left out; if it continues a character, the cut would split it.
    // With bytes 61 C3 A9 and maxBytes 2, n steps from 2 to 1 and only the 61 is kept.
    while (n > 0 && isContinuation(static_cast<unsigned char>(text[n])))
        --n;
    return n;
}

TextEditModel::TextEditModel(std::string text)
{
    setText(text);
}

void TextEditModel::setText(const std::string& utf8)
{
    value = utf8;
    anchor = 0;
    caret = int(value.size());
}

int TextEditModel::snap(int pos) const
{
    pos = std::clamp(pos, 0, int(value.size()));
    // The end of the text is a boundary too, and there is no byte to test there.
    while (pos > 0 && pos < int(value.size()) && isContinuation(static_cast<unsigned char>(value[pos])))
        --pos;
    return pos;
}

void TextEditModel::setSelection(int start, int end)
{
    // The ends may come in either order; the caret lands on the later one.
    anchor = snap(std::min(start, end));
    caret = snap(std::max(start, end));
}

int TextEditModel::previousBoundary(int pos) const
{
    if (pos <= 0)
        return 0;
    --pos;
    while (pos > 0 && isContinuation(static_cast<unsigned char>(value[pos])))
        --pos;
    return pos;
}

int TextEditModel::nextBoundary(int pos) const
{
    int n = int(value.size());
    if (pos >= n)
        return n;
    ++pos;
    while (pos < n && isContinuation(static_cast<unsigned char>(value[pos])))
        ++pos;
    return pos;
}

void TextEditModel::insert(const std::string& utf8)
{
    int start = selectionStart();
    value.replace(start, selectionEnd() - start, utf8);
    // The selection collapses behind the new text. The text is not checked, so it must consist of
    // whole characters to keep the offsets on boundaries.
    anchor = caret = start + int(utf8.size());
}

bool TextEditModel::handleKey(const VstKeyCode& key, TextFieldEnd* ended, bool* isEnd)
{
    if (isEnd)
        *isEnd = false;
    auto finish = [&](TextFieldEnd how) {
        if (ended)
            *ended = how;
        if (isEnd)
            *isEnd = true;
        // False alone could also mean an ignored key; isEnd tells the two apart.
        return false;
    };
    const bool shift = key.modifier & MODIFIER_SHIFT;
    const bool hasSelection = anchor != caret;
    // The caret goes to pos; with shift the anchor stays, so the selection grows or shrinks.
    auto moveTo = [&](int pos) {
        caret = pos;
        if (!shift)
            anchor = pos;
        return true;
    };
    switch (key.virt) {
    case VKEY_RETURN:
        return finish(TextFieldEnd::Return);
    case VKEY_ENTER:
        return finish(TextFieldEnd::Enter);
    case VKEY_TAB:
        return finish(shift ? TextFieldEnd::BackTab : TextFieldEnd::Tab);
    case VKEY_ESCAPE:
        return finish(TextFieldEnd::Escape);
    case VKEY_BACK:
        // In bytes 61 C3 A9 with the caret at 3, the anchor moves to 1 and both bytes of the last
        // character go. At offset 0 the range stays empty and nothing is removed.
        if (!hasSelection)
            anchor = previousBoundary(caret);
        insert({});
        return true;
    case VKEY_DELETE:
        if (!hasSelection)
            anchor = nextBoundary(caret);
        insert({});
        return true;
    case VKEY_LEFT:
        // Without shift a selection collapses to its edge instead of moving on: with 2 to 5
        // selected, Left goes to 2 and Right to 5.
        return moveTo(!shift && hasSelection ? selectionStart() : previousBoundary(caret));
    case VKEY_RIGHT:
        return moveTo(!shift && hasSelection ? selectionEnd() : nextBoundary(caret));
    case VKEY_HOME:
    case VKEY_UP:
        return moveTo(0);
    case VKEY_END:
    case VKEY_DOWN:
        return moveTo(int(value.size()));
    case VKEY_SPACE:
        // Space arrives as a virtual key, which the character branch below would reject.
        insert(" ");
        return true;
    default:
        break;
    }
    // Control characters, and keys held with Command or Control, are answered as unused and leave
    // the text alone.
    if (key.virt == 0 && key.character >= 0x20 && key.character != 0x7F
        && !(key.modifier & (MODIFIER_COMMAND | MODIFIER_CONTROL))) {
        insert(encodeUtf8(char32_t(key.character)));
        return true;
    }
    return false;
}

} // namespace appkit
