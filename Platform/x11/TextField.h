#pragma once
// The desktop text field: an edit model on stb_textedit that the editor draws itself from the
// field's live text and selection (the frame asks the text edit for them). Keys come from the
// editor as VstKeyCodes. UTF-8 throughout; the text is kept as code points so that no edit can
// split a character.
//
// Keys: characters replace the selection; Backspace and Delete; Left and Right (with Control or
// Command a word at a time), Home/Up and End/Down, each with Shift extending the selection;
// Control (or Command) with A selects all, C copies, X cuts, V pastes, Z undoes, Shift+Z or Y
// redoes. Return, Enter, Tab, back-Tab and Escape end the edit through the client.
#include <functional>
#include <memory>
#include <string>

#include "Services.h"

namespace x11p {

// Where copied text goes and pasted text comes from (the X clipboard of the editor's window).
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void setText(const std::string& utf8) = 0;
    // False when the clipboard holds no text or its owner does not answer.
    virtual bool getText(std::string& utf8) = 0;
};

// A clipboard of the process alone, for fields without a window.
class LocalClipboard final : public Clipboard {
public:
    void setText(const std::string& utf8) override { text = utf8; }
    bool getText(std::string& utf8) override
    {
        utf8 = text;
        return !text.empty();
    }

private:
    std::string text;
};

class EditField final : public appkit::TextField {
public:
    // The longest text in UTF-8 bytes: what the toolkit's text edit keeps.
    static constexpr size_t kMaxBytes = 255;

    // The whole text starts selected. The clipboard may be null (no copy and paste); the client
    // and the clipboard outlive the field.
    EditField(const appkit::TextFieldRequest& request, appkit::TextFieldClient* client, Clipboard* clipboard);
    ~EditField() override;

    std::string getText() const override;
    // Replaces the text (cut to kMaxBytes on a character boundary) and selects all of it.
    void setText(const std::string& utf8) override;
    void getSelection(int& start, int& end) const override;
    void setSelection(int start, int end) override;
    void setRect(const appkit::Rect& rect) override { area = rect; }
    bool handleKey(const VstKeyCode& key) override;

    // The moving end of the selection (the caret), a UTF-8 byte offset.
    int caret() const;
    const appkit::Rect& rect() const { return area; }

private:
    struct Editor;
    std::unique_ptr<Editor> editor;
    appkit::TextFieldClient* client;
    Clipboard* clipboard;
    appkit::Rect area;
};

// Opens EditFields; each finds its clipboard through the resolver (by the request's parent window).
class EditFieldService final : public appkit::TextFieldService {
public:
    using ClipboardResolver = std::function<Clipboard*(void* parentWindow)>;
    explicit EditFieldService(ClipboardResolver resolver) : resolver(std::move(resolver)) {}
    std::unique_ptr<appkit::TextField> open(const appkit::TextFieldRequest& request,
                                            appkit::TextFieldClient* client) override;

private:
    ClipboardResolver resolver;
};

// UTF-8 to code points: every byte of a malformed sequence (overlong, surrogate, beyond U+10FFFF,
// cut short) becomes U+FFFD.
std::u32string decodeUtf8(const std::string& utf8);
std::string encodeUtf8(const std::u32string& text);
// Pasted text for a one-line field: line breaks and tabs become spaces, other control
// characters go.
std::u32string singleLine(const std::u32string& text);

} // namespace x11p
