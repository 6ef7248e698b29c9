/*
 * Draws a control's value, or a label's stored string, in layers: background, frame, shadow, text.
 * Both draw methods produce a string and pass it to drawText, which derived classes may override.
 * The appearance setters store and mark the control dirty, and draw clears that mark at the end.
 * Colours are atomic and the label text sits behind a mutex, because drawing may run on another
 * thread.
 */
#include "CParamDisplay.h"

#include <cstdio>
#include <cstring>

#include "CBitmap.h"
#include "CDrawContext.h"

CParamDisplay::CParamDisplay(const CRect& size, CBitmap* background, int32_t style)
    : CControl(size, nullptr, 0, background), style(style)
{
    setTransparency(false);
}

// Atomics cannot be copied, so each colour is loaded and stored by itself.
CParamDisplay::CParamDisplay(const CParamDisplay& other)
    : CControl(other),
      style(other.style),
      horiTxtAlign(other.horiTxtAlign),
      fontName(other.fontName),
      fontSize(other.fontSize),
      fontColor(other.fontColor.load()),
      backColor(other.backColor.load()),
      frameColor(other.frameColor.load()),
      shadowColor(other.shadowColor.load()),
      textTransparent(other.textTransparent),
      stringConvert(other.stringConvert),
      stringConvertData(other.stringConvertData)
{
}

void CParamDisplay::setFont(const char* name, CCoord size)
{
    // A null name keeps the current font and changes only the size.
    if (name)
        fontName = name;
    fontSize = size;
    setDirty(true);
}

void CParamDisplay::setFontColor(CColor c) { fontColor = c; setDirty(true); }
CColor CParamDisplay::getFontColor() const { return fontColor; }
void CParamDisplay::setBackColor(CColor c) { backColor = c; setDirty(true); }
CColor CParamDisplay::getBackColor() const { return backColor; }
void CParamDisplay::setFrameColor(CColor c) { frameColor = c; setDirty(true); }
CColor CParamDisplay::getFrameColor() const { return frameColor; }
void CParamDisplay::setShadowColor(CColor c) { shadowColor = c; setDirty(true); }
CColor CParamDisplay::getShadowColor() const { return shadowColor; }
void CParamDisplay::setHoriAlign(CHoriTxtAlign a) { horiTxtAlign = a; setDirty(true); }
CHoriTxtAlign CParamDisplay::getHoriAlign() const { return horiTxtAlign; }

// userData is kept as a bare pointer and handed to each conversion, so it must live as long as the
// converter is set.
void CParamDisplay::setStringConvert(StringConvert convert, void* userData)
{
    stringConvert = convert;
    stringConvertData = userData;
    setDirty(true);
}

void CParamDisplay::setTextTransparency(bool t) { textTransparent = t; setDirty(true); }
bool CParamDisplay::getTextTransparency() const { return textTransparent; }
void CParamDisplay::setStyle(int32_t s) { style = s; setDirty(true); }
int32_t CParamDisplay::getStyle() const { return style; }

void CParamDisplay::drawBackgroundAndFrame(CDrawContext* context)
{
    // A bitmap replaces the back colour and is drawn even with transparent text or kNoDrawStyle.
    if (background) {
        background->draw(context, size, backOffset);
    } else if (!textTransparent && !(style & kNoDrawStyle)) {
        context->setFillColor(backColor);
        context->drawRect(size, kDrawFilled);
    }
    if (!(style & (kNoFrame | kNoDrawStyle))) {
        context->setFrameColor(frameColor);
        context->setLineWidth(1);
        context->drawRect(size, kDrawStroked);
    }
}

void CParamDisplay::drawText(CDrawContext* context, const char* text)
{
    drawBackgroundAndFrame(context);
    // Empty or null text still gets its background and frame, drawn above.
    if (!text || !*text || (style & (kNoTextStyle | kNoDrawStyle)))
        return;
    context->setFont(fontName.c_str(), fontSize);
    if (style & kShadowText) {
        // The shadow goes first, offset by one unit both ways, so the text lies over it.
        CRect shadow = size;
        shadow.offset(1, 1);
        context->setFontColor(shadowColor);
        context->drawStringInRect(text, shadow, horiTxtAlign);
    }
    context->setFontColor(fontColor);
    context->drawStringInRect(text, size, horiTxtAlign);
}

void CParamDisplay::draw(CDrawContext* context)
{
    // Zeroed, so a converter that writes nothing shows no text. The converter gets no length and
    // must stay within 255 characters and a terminator.
    char text[256] = {};
    if (stringConvert)
        stringConvert(getValue(), text, stringConvertData);
    else
        std::snprintf(text, sizeof text, "%2.2f", double(getValue()));
    text[255] = 0;
    drawText(context, text);
    setDirty(false);
}

bool CParamDisplay::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "CParamDisplay") == 0) || CControl::isTypeOf(className);
}

CView* CParamDisplay::newCopy() const
{
    return new CParamDisplay(*this);
}

CTextLabel::CTextLabel(const CRect& size, const char* txt, CBitmap* background, int32_t style)
    : CParamDisplay(size, background, style)
{
    setText(txt);
}

// Reads through getText to hold the other label's lock; the new label gets a mutex of its own.
CTextLabel::CTextLabel(const CTextLabel& other) : CParamDisplay(other), text(other.getText()) {}

void CTextLabel::setText(const char* txt)
{
    {
        // The lock ends before setDirty, so no other code runs while it is held.
        std::lock_guard<std::mutex> lock(textMutex);
        text = txt ? txt : "";
    }
    setDirty(true);
}

std::string CTextLabel::getText() const
{
    std::lock_guard<std::mutex> lock(textMutex);
    return text;
}

void CTextLabel::draw(CDrawContext* context)
{
    // getText returns a copy that lives until drawText is done, so a setText from another thread
    // cannot pull the characters away.
    drawText(context, getText().c_str());
    setDirty(false);
}

bool CTextLabel::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "CTextLabel") == 0) || CParamDisplay::isTypeOf(className);
}

CView* CTextLabel::newCopy() const
{
    return new CTextLabel(*this);
}
