/*
 * Shows a text and lets the user edit it in a text field opened over the view. A press runs
 * beginEdit() and takeFocus(), which opens the field; the field then reports back through
 * textFieldChanged() and textFieldEnded(). Editing normally ends in looseFocus(), which stores the
 * text, tells the listener and closes the edit gesture. The stored text and the live copy of the
 * field's text each have their own mutex. fieldCallDepth counts calls running inside the field, so
 * that the field is not destroyed during one.
 */
#include "CTextEdit.h"

#include <cstring>

#include "CDrawContext.h"
#include "CFrame.h"
#include "TextEditModel.h"

namespace {

// Leaves one byte of a kTextSize buffer for the terminating zero. The char* getters copy without a
// length, so their callers need kTextSize bytes.
std::string cutToBuffer(const std::string& s)
{
    return s.substr(0, appkit::utf8PrefixLength(s, CTextEdit::kTextSize - 1));
}

} // namespace

CTextEdit::CTextEdit(const CRect& size, CControlListener* listener, int32_t tag, const char* txt,
    CBitmap* background, int32_t style)
    : CParamDisplay(size, background, style)
{
    // The base constructor used here takes no listener or tag, so they are set by hand.
    this->listener = listener;
    this->tag = tag;
    wantsFocusFlag = true;
    setText(txt);
}

// The text is read through getText() and so under the other object's lock. An open field stays
// with the original.
CTextEdit::CTextEdit(const CTextEdit& other) : CParamDisplay(other), text(other.getText()) {}

CTextEdit::~CTextEdit()
{
    // The field was opened with this object as its receiver, so it goes before the members it
    // could call back into.
    field.reset();
    retiredField.reset();
}

void CTextEdit::setText(const char* txt)
{
    {
        std::lock_guard<std::mutex> lock(textMutex);
        text = cutToBuffer(txt ? txt : "");
    }
    setDirty(true);
}

void CTextEdit::getText(char* out) const
{
    if (!out)
        return;
    std::lock_guard<std::mutex> lock(textMutex);
    std::memcpy(out, text.c_str(), text.size() + 1);
}

std::string CTextEdit::getText() const
{
    std::lock_guard<std::mutex> lock(textMutex);
    return text;
}

// Return, Enter and both tab directions count as a commit; Escape and a plain loss of focus do
// not.
bool CTextEdit::wasCommitted() const
{
    using appkit::TextFieldEnd;
    return endReason == TextFieldEnd::Return || endReason == TextFieldEnd::Enter || endReason == TextFieldEnd::Tab
        || endReason == TextFieldEnd::BackTab;
}

bool CTextEdit::getLiveEditState(char* out, int* selectionStart, int* selectionEnd) const
{
    // When no edit is open the outputs are left untouched. Otherwise text and selection are copied
    // under one lock, so they belong together.
    if (!isEditing())
        return false;
    std::lock_guard<std::mutex> lock(liveMutex);
    if (out)
        std::memcpy(out, liveText.c_str(), liveText.size() + 1);
    if (selectionStart)
        *selectionStart = liveStart;
    if (selectionEnd)
        *selectionEnd = liveEnd;
    return true;
}

CRect CTextEdit::getFieldRectInFrame() const
{
    CPoint topLeft = size.topLeft();
    localToFrame(topLeft);
    return CRect(topLeft, size.width(), size.height());
}

void CTextEdit::updateLiveState()
{
    if (!field)
        return;
    std::string t = field->getText();
    int start = 0, end = 0;
    field->getSelection(start, end);
    size_t keep = appkit::utf8PrefixLength(t, kTextSize - 1);
    t.resize(keep);
    std::lock_guard<std::mutex> lock(liveMutex);
    liveText = std::move(t);
    // The selection is cut to the kept text, since draw() uses it to index the buffer: with 10
    // bytes kept, a selection from 8 to 14 becomes 8 to 10.
    liveStart = std::min(start, int(keep));
    liveEnd = std::min(end, int(keep));
}

void CTextEdit::beginEdit()
{
    CParamDisplay::beginEdit();
    // Lets looseFocus() tell an edit begun by a press from one begun by focus alone, which has no
    // gesture to close.
    gestureOpen = true;
}

void CTextEdit::endEdit()
{
    gestureOpen = false;
    CParamDisplay::endEdit();
}

void CTextEdit::takeFocus()
{
    dropRetiredField();
    if (field)
        return;
    appkit::TextFieldRequest request;
    request.text = getText();
    request.fontName = fontName;
    request.fontSize = fontSize;
    request.textColour = fontColor.load().value;
    request.backColour = backColor.load().value;
    request.alignment = horiTxtAlign;
    if (frame) {
        request.parentWindow = frame->getSystemWindow();
        const double scale = frame->getScaleFactor();
        CRect r = getFieldRectInFrame();
        // The field is placed in scaled units: at scale 2, a left edge of 10 becomes 20.
        request.rect = {r.left * scale, r.top * scale, r.right * scale, r.bottom * scale};
    }
    textBeforeEdit = request.text;
    // Resets the reason left by the previous edit; an old Escape would make looseFocus() discard
    // the new text.
    endReason = appkit::TextFieldEnd::FocusLost;
    field = appkit::textFieldService().open(request, this);
    if (!field)
        return;
    editing.store(true, std::memory_order_release);
    updateLiveState();
    // By now field is set, so if the frame calls takeFocus() again from here it returns at once.
    if (frame && frame->getFocusView() != this)
        frame->setFocusView(this);
    setDirty(true);
}

void CTextEdit::closeField()
{
    // The flag drops first, so getLiveEditState() and draw() stop using the live text before the
    // field goes.
    editing.store(false, std::memory_order_release);
    // A field that is calling us goes when its call is over.
    if (fieldCallDepth > 0)
        retiredField = std::move(field);
    else
        field.reset();
}

void CTextEdit::dropRetiredField()
{
    // A retired field may still be running the call that ended it, so it is kept until the depth
    // is back to 0.
    if (fieldCallDepth == 0)
        retiredField.reset();
}

void CTextEdit::looseFocus()
{
    if (!field)
        return;
    // The text must be read before closeField() gives the field up. Closing it before the listener
    // is called also makes a nested looseFocus() return at once.
    const std::string typed = field->getText();
    closeField();
    if (endReason != appkit::TextFieldEnd::Escape)
        setText(typed.c_str());
    setDirty(true);
    if (listener) {
        // Leaving with unchanged text is silent, but Return on the same text is still reported.
        // The report comes before endEdit(), so it falls inside the gesture.
        if (getText() != textBeforeEdit || wasCommitted())
            listener->valueChanged(this);
        if (gestureOpen)
            endEdit();
    }
}

void CTextEdit::textFieldChanged()
{
    updateLiveState();
    setDirty(true);
}

void CTextEdit::textFieldEnded(appkit::TextFieldEnd how)
{
    // The field called: it is closed after the call at the earliest.
    ++fieldCallDepth;
    endFromField(how);
    --fieldCallDepth;
}

void CTextEdit::endFromField(appkit::TextFieldEnd how)
{
    // Stored first because looseFocus(), which may run from the focus changes below, reads it to
    // choose between keeping and discarding the text.
    endReason = how;
    if (!field)
        return;
    const bool tab = how == appkit::TextFieldEnd::Tab || how == appkit::TextFieldEnd::BackTab;
    CFrame* f = frame;
    if (!f) {
        looseFocus();
        return;
    }
    if (tab)
        f->advanceNextFocusView(this, how == appkit::TextFieldEnd::BackTab);
    if (!field)
        return;  // the new focus view took over; our looseFocus ran on the way
    // While this view has the focus, the frame is asked to release it; otherwise looseFocus() is
    // called directly.
    if (f->getFocusView() == this)
        f->setFocusView(nullptr);
    else
        looseFocus();
}

CMouseEventResult CTextEdit::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    // A press during an edit is swallowed, so the gesture is not begun a second time.
    if (field)
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    beginEdit();
    takeFocus();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

int32_t CTextEdit::onKeyDown(VstKeyCode& keyCode)
{
    dropRetiredField();
    if (!field)
        return kKeyNotHandled;
    // A key may end the edit from inside handleKey(). closeField() then parks the field, and
    // dropRetiredField() below frees it once the depth is 0 again.
    ++fieldCallDepth;
    bool used = field->handleKey(keyCode);
    --fieldCallDepth;
    dropRetiredField();
    return used ? kKeyHandled : kKeyNotHandled;
}

void CTextEdit::setViewSize(const CRect& rect, bool invalidate)
{
    CParamDisplay::setViewSize(rect, invalidate);
    if (field && frame) {
        const double scale = frame->getScaleFactor();
        CRect r = getFieldRectInFrame();
        field->setRect({r.left * scale, r.top * scale, r.right * scale, r.bottom * scale});
    }
}

bool CTextEdit::removed(CView* p)
{
    dropRetiredField();
    if (field) {
        // Closing directly, not through looseFocus(), drops the typed text and sends no
        // valueChanged().
        endReason = appkit::TextFieldEnd::Escape;
        closeField();
    }
    return CParamDisplay::removed(p);
}

void CTextEdit::draw(CDrawContext* context)
{
    if (!isEditing()) {
        drawText(context, getText().c_str());
        setDirty(false);
        return;
    }
    // The open field: its live text with the selection or a caret.
    char live[kTextSize] = {};
    int start = 0, end = 0;
    getLiveEditState(live, &start, &end);
    drawBackgroundAndFrame(context);
    context->setFont(fontName.c_str(), fontSize);
    const CCoord textWidth = context->getStringWidth(live);
    CCoord x = size.left + 2;
    if (horiTxtAlign == kCenterText)
        x = size.left + (size.width() - textWidth) / 2;
    else if (horiTxtAlign == kRightText)
        x = size.right - 2 - textWidth;
    // start and end are byte offsets already limited to the live text by updateLiveState(). The
    // width of the part before them places the caret or the selection.
    std::string before(live, size_t(start));
    std::string selected(live + start, size_t(end - start));
    const CCoord caretX = x + context->getStringWidth(before.c_str());
    if (end > start) {
        context->setFillColor(CColor(0xFF7F7F7Fu));
        context->drawRect(CRect(caretX, size.top + 1, caretX + context->getStringWidth(selected.c_str()), size.bottom - 1), kDrawFilled);
    } else {
        context->setFrameColor(fontColor.load());
        context->moveTo(CPoint(caretX, size.top + 2));
        context->lineTo(CPoint(caretX, size.bottom - 2));
    }
    context->setFontColor(fontColor.load());
    // x already includes the alignment, so the text is drawn left-aligned from there. It follows
    // the selection fill, which would otherwise cover it.
    context->drawStringInRect(live, CRect(x, size.top, x + textWidth, size.bottom), kLeftText);
    setDirty(false);
}

bool CTextEdit::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "CTextEdit") == 0) || CParamDisplay::isTypeOf(className);
}

CView* CTextEdit::newCopy() const
{
    return new CTextEdit(*this);
}
