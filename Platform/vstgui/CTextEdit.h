#pragma once
// An editable text. takeFocus opens the platform text field over the control; the field's
// keys arrive through the frame (onKeyDown) or the platform. Leaving the field with Return,
// Enter, Tab or back-Tab, or by a click elsewhere, applies its text; Escape keeps the old one.
// Tab and back-Tab move the focus on. looseFocus closes the field and tells the listener.
#include <memory>
#include <mutex>
#include <string>

#include "CParamDisplay.h"
#include "Services.h"

class CTextEdit : public CParamDisplay, protected appkit::TextFieldClient {
public:
    static constexpr size_t kTextSize = 256;  // bytes of the text buffer, terminator included

    CTextEdit(const CRect& size, CControlListener* listener, int32_t tag, const char* text = nullptr,
        CBitmap* background = nullptr, int32_t style = 0);
    // A copy has the text and looks but no open field.
    CTextEdit(const CTextEdit& other);
    ~CTextEdit() override;

    // Virtual operations added to CParamDisplay's, in this order.
    // The text, cut to 255 bytes on a character boundary.
    virtual void setText(const char* text);
    // Copies the text (at most 255 bytes and a terminator) into text.
    virtual void getText(char* text) const;

    std::string getText() const;
    // True while the platform field is open.
    bool isEditing() const { return editing.load(std::memory_order_acquire); }
    // How the field was last left, and whether that applies its text (Return, Enter, Tab,
    // back-Tab).
    appkit::TextFieldEnd getEndReason() const { return endReason; }
    bool wasCommitted() const;
    // The open field's text (at most 255 bytes, cut on a character boundary) and selection
    // (UTF-8 byte offsets); outs may be null. False, outs unchanged, while no field is open.
    // Any thread.
    bool getLiveEditState(char* text, int* selectionStart, int* selectionEnd) const;
    // The field's rectangle in frame coordinates.
    CRect getFieldRectInFrame() const;

    // CControl / CView.
    void beginEdit() override;
    void endEdit() override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    int32_t onKeyDown(VstKeyCode& keyCode) override;
    void takeFocus() override;
    void looseFocus() override;
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    bool removed(CView* parent) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

protected:
    // appkit::TextFieldClient.
    void textFieldChanged() override;
    void textFieldEnded(appkit::TextFieldEnd how) override;

    void endFromField(appkit::TextFieldEnd how);
    void updateLiveState();
    void closeField();
    void dropRetiredField();

    mutable std::mutex textMutex;
    std::string text;
    std::string textBeforeEdit;
    std::unique_ptr<appkit::TextField> field;
    std::unique_ptr<appkit::TextField> retiredField;  // closed while it was calling us
    int fieldCallDepth = 0;
    std::atomic<bool> editing{false};
    appkit::TextFieldEnd endReason = appkit::TextFieldEnd::FocusLost;
    bool gestureOpen = false;

    mutable std::mutex liveMutex;
    std::string liveText;
    int liveStart = 0, liveEnd = 0;
};
