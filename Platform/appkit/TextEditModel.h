#pragma once
// A one-line UTF-8 edit model: text, caret and selection, edited by key strokes. The default
// and the scripted text fields are this model; a desktop field may use it or its own editor.
#include <algorithm>
#include <string>

#include "Services.h"

namespace appkit {

class TextEditModel {
public:
    explicit TextEditModel(std::string text = {});

    const std::string& text() const { return value; }
    // Replaces the text and selects all of it.
    void setText(const std::string& utf8);
    int selectionStart() const { return std::min(anchor, caret); }
    int selectionEnd() const { return std::max(anchor, caret); }
    // Both ends are clamped to the text and moved back to a character boundary.
    void setSelection(int start, int end);

    // Editing keys: characters replace the selection; Backspace and Delete; Left, Right, Home
    // and End (with shift extending the selection). Return, Enter, Tab, Escape are not edits:
    // they answer false and set *ended (when given) to how the field was left.
    bool handleKey(const VstKeyCode& key, TextFieldEnd* ended = nullptr, bool* isEnd = nullptr);
    // Replaces the selection with UTF-8 text (typing, pasting).
    void insert(const std::string& utf8);

private:
    int previousBoundary(int pos) const;
    int nextBoundary(int pos) const;
    int snap(int pos) const;

    std::string value;
    int anchor = 0; // the fixed end of the selection
    int caret = 0;  // the end that moves
};

// A key for a field made of the model: an edit tells the client of the change; a key that leaves
// the field tells it how, and counts as used.
bool handleFieldKey(TextEditModel& model, TextFieldClient* client, const VstKeyCode& key);

// UTF-8 bytes of one code point; invalid code points give U+FFFD.
std::string encodeUtf8(char32_t codePoint);
// The longest prefix of at most maxBytes bytes that ends on a character boundary.
size_t utf8PrefixLength(const std::string& text, size_t maxBytes);

} // namespace appkit
