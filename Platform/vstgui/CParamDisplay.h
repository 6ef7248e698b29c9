#pragma once
// Text displays: CParamDisplay shows its value as text, CTextLabel a fixed text. Both draw a
// background bitmap or colour, an optional frame and the text through the context's text entry
// point in their font and colours.
#include <atomic>
#include <mutex>
#include <string>

#include "CControl.h"

class CParamDisplay : public CControl {
public:
    // Turns a value into display text (at most 255 bytes); without one the value prints "%2.2f".
    using StringConvert = void (*)(float value, char* text, void* userData);

    CParamDisplay(const CRect& size, CBitmap* background = nullptr, int32_t style = 0);
    CParamDisplay(const CParamDisplay& other);

    // Virtual operations added to CControl's, in this order.
    virtual void setFont(const char* name, CCoord size);
    virtual void setFontColor(CColor colour);
    virtual CColor getFontColor() const;
    virtual void setBackColor(CColor colour);
    virtual CColor getBackColor() const;
    virtual void setFrameColor(CColor colour);
    virtual CColor getFrameColor() const;
    virtual void setShadowColor(CColor colour);
    virtual CColor getShadowColor() const;
    virtual void setHoriAlign(CHoriTxtAlign align);
    virtual CHoriTxtAlign getHoriAlign() const;
    virtual void setStringConvert(StringConvert convert, void* userData = nullptr);
    virtual void setTextTransparency(bool transparent);
    virtual bool getTextTransparency() const;
    virtual void setStyle(int32_t style);
    virtual int32_t getStyle() const;
    // Background and frame, then the text.
    virtual void drawText(CDrawContext* context, const char* text);

    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

    const std::string& getFontName() const { return fontName; }
    CCoord getFontSize() const { return fontSize; }

protected:
    // The background bitmap, else (unless the text is transparent) the back colour, then the
    // frame unless kNoFrame.
    void drawBackgroundAndFrame(CDrawContext* context);

    int32_t style;
    CHoriTxtAlign horiTxtAlign = kCenterText;
    std::string fontName = "Helvetica";
    CCoord fontSize = 12;
    // Colours may change while another thread draws.
    std::atomic<CColor> fontColor{CColor(0xFFFFFFFFu)};
    std::atomic<CColor> backColor{CColor(0xFF000000u)};
    std::atomic<CColor> frameColor{CColor(0xFF000000u)};
    std::atomic<CColor> shadowColor{CColor(0xFF808080u)};
    bool textTransparent = false;
    StringConvert stringConvert = nullptr;
    void* stringConvertData = nullptr;
};

class CTextLabel : public CParamDisplay {
public:
    CTextLabel(const CRect& size, const char* text = nullptr, CBitmap* background = nullptr, int32_t style = 0);
    CTextLabel(const CTextLabel& other);

    // Virtual operations added, in this order.
    virtual void setText(const char* text);
    virtual std::string getText() const;

    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

protected:
    mutable std::mutex textMutex;  // the text is set on the main thread and drawn elsewhere
    std::string text;
};
