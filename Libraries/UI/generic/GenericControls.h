#pragma once
// The controls of the editor that plug-ins without a layout get (VGEditor::openGenericEditor):
// a parameter's name, a line dial and its value text, all drawn in software into pixel layers with
// the bitmap pixel font. nControl, their base, is also the base of the UI-settings panels.
//
// Threads: built and changed on the main thread; draw may run on a drawing thread and is the only
// writer of the drawing layer.
#include <cstdint>
#include <string>

#include "CControl.h"
#include "CKnob.h"
#include "CTextEdit.h"
#include "ControlMixins.h"
#include "PixelFont.h"

class CDIB;
class VGEditor;

// Spreads a colour over the four pixels around (x, y) by their bilinear weights w: each channel
// becomes w x colour + (1 - alpha / 255 x w) x old, at most 255 (alpha 0 adds the colour, 255
// blends it in). A point outside the bitmap, or on its last row or column, is ignored. The alpha
// byte of the pixels is left alone; the bitmap is marked changed.
void blendDibPoint(CDIB* bitmap, float x, float y, int red, int green, int blue, int alphaRed, int alphaGreen,
    int alphaBlue);

// A control with two pixel layers of its whole-number size: the background layer (filled from the
// top-left of a background bitmap, else cleared) and the drawing layer that draw shows.
class nControl : public CControl {
public:
    nControl(const CRect& size, CControlListener* listener, int32_t tag, CDIB* background);
    nControl(const nControl& other);
    ~nControl() override;

    // Shows the drawing layer over the view.
    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

    int getLayerWidth() const { return width; }
    int getLayerHeight() const { return height; }
    CDIB* getBackgroundLayer() const { return backgroundLayer; }
    CDIB* getDrawingLayer() const { return drawingLayer; }

protected:
    // The drawing layer takes the background layer's pixels.
    void restoreDrawingLayer();

    int width = 0;
    int height = 0;
    CDIB* backgroundLayer = nullptr;
    CDIB* drawingLayer = nullptr;
    // Pixels per layer row.
    int rowLength = 0;
};

// A parameter's name in the pixel font, centred and cut at its end to the control's width.
class CParamName : public nControl, public CHighlightControl {
public:
    // The name comes from the editor's getTagName for the tag (empty without an editor).
    CParamName(const CRect& size, CControlListener* listener, int32_t tag, VGEditor* editor, CDIB* fontBitmap,
        CDIB* background);
    CParamName(const CParamName& other);
    ~CParamName() override;

    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

    const std::string& getName() const { return name; }
    // The name as draw shows it: cut from its end until it fits the width, a "." left at the end
    // of a cut name going too.
    std::string fittedName() const;

protected:
    CDIB* fontBitmap = nullptr;
    PixelFont font;
    std::string name;
};

// A dial drawn as a ring of grey points from the lower left to the lower right and a white
// pointer; the knob's linear drag changes it.
class CLineDial : public CKnob, public CHighlightControl {
public:
    CLineDial(const CRect& size, CControlListener* listener, int32_t tag);
    CLineDial(const CLineDial& other);
    ~CLineDial() override;

    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

    CDIB* getDrawingLayer() const { return drawingLayer; }
    // Degrees of the pointer for a value: 45 (value 0, lower left) to 315 (value 1, lower right),
    // measured from straight down towards the left.
    static float pointerAngle(float value);

protected:
    int width = 0;
    int height = 0;
    CDIB* backgroundLayer = nullptr;
    CDIB* drawingLayer = nullptr;
};

// The editor's display text of the tag in the pixel font. A double click opens typed entry; a
// committed entry goes to the editor's setValueFromText, any other end shows the value again.
class CText : public CTextEdit, public CHighlightControl {
public:
    CText(const CRect& size, CControlListener* listener, int32_t tag, VGEditor* editor, CDIB* fontBitmap,
        CDIB* background);
    CText(const CText& other);
    ~CText() override;

    // The value, then the text from the editor.
    void setValue(float value) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    void looseFocus() override;
    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

    // Asks the editor for the tag's display text.
    void refreshText();

protected:
    VGEditor* editor = nullptr;
    CDIB* fontBitmap = nullptr;
    PixelFont font;
    int width = 0;
    int height = 0;
    CDIB* backgroundLayer = nullptr;
    CDIB* drawingLayer = nullptr;
};
