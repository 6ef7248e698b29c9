/*
 * Draws static text, two-colour titles, section headings and toggles, a help box, multi-line
 * readouts and a name that can be edited in place, and cuts text that is too wide with an
 * ellipsis. Setters store new state first, strings under a mutex and numbers in atomics, then mark
 * the view dirty; draw works on its own copy of the text, so a setter may run meanwhile. Rendered
 * text and the help disc are kept in image slots owned by the control and released in its
 * destructor, so the copy constructors here leave them out and a copy renders its own.
 */
#include "Labels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "CDIB.h"
#include "CDrawContext.h"
#include "CFrame.h"
#include "CGLContextInterface.h"
#include "ControlInterfaces.h"
#include "ControlGestures.h"
#include "ControlSettings.h"
#include "ControlText.h"
#include "DibRaster.h"
#include "StaticTextLabelCache.h"

namespace {

// Three bytes and a terminator: the 3 and 4 in the size sums of truncateWithEllipsis come from
// this length.
constexpr char kEllipsis[] = "\xE2\x80\xA6";

// A copy of text of at most maxBytes bytes, cut on a character boundary.
std::string boundedCopy(const char* text, size_t maxBytes)
{
    // One byte more than maxBytes, for the terminator.
    std::vector<char> buffer(maxBytes + 1);
    // A null text is read as an empty one, so callers may pass their argument on unchecked.
    copyUtf8Bounded(buffer.data(), buffer.size(), text ? text : "");
    return buffer.data();
}

} // namespace

// ---- truncateWithEllipsis -------------------------------------------------------------------
void truncateWithEllipsis(char* dest, const char* source, size_t destSize, int maxChars)
{
    // Without a buffer there is not even room for a terminator, so nothing is written.
    if (!dest || destSize == 0)
        return;
    if (destSize < 4) {
        dest[0] = 0;  // not even the ellipsis fits
        return;
    }
    // maxChars counts the ellipsis as one character, and a character takes at least one byte. With
    // destSize 8 the limit is at most 5: four characters and the ellipsis, which fills 4 + 3 + 1
    // bytes for plain ASCII.
    const long long limit = std::min<long long>(maxChars, (long long)destSize - 3);
    size_t used = 0;
    // When this fails (a limit below 2, a 4-byte buffer or a null source) used stays 0 and the
    // result is the ellipsis alone.
    if (limit >= 2 && destSize >= 5 && source) {
        const size_t stop = destSize - 4;  // the ellipsis and the terminator follow
        long long copied = 0;
        while (copied < limit - 1 && used < stop && source[used]) {
            const size_t n = utf8CharLength(static_cast<unsigned char>(source[used]));
            // Counts the bytes of this character that are really there, stopping at the
            // terminator. A lead byte that promises three bytes but is followed by only one gives
            // k = 2, so the character is left out and nothing past the end of source is read.
            size_t k = 1;
            while (k < n && source[used + k])
                ++k;
            if (k < n || used + n - 1 >= stop)
                break;  // cut short by the terminator, or its last byte would reach the ellipsis
            used += n;
            ++copied;
        }
        std::memcpy(dest, source, used);
    }
    // The ellipsis is appended even if the whole source was copied, so callers must first decide
    // that the text needs cutting. used is at most destSize - 4, which leaves room for these three
    // bytes and the terminator.
    std::memcpy(dest + used, kEllipsis, 3);
    dest[used + 3] = 0;
}

// Returns false when the text fits and was copied whole, true when it was shortened. True does not
// promise that the result fits: a width smaller than the ellipsis still yields the ellipsis.
bool fitWithEllipsis(char* dest, size_t destSize, const char* text, float width, const TrueTypeFont* font, float size)
{
    if (!dest || destSize == 0)
        return false;
    if (controlTextWidth(font, text, size) <= width) {
        copyUtf8Bounded(dest, destSize, text);
        return false;
    }
    // Characters, not bytes. Because maxChars includes the ellipsis, a text of 6 characters is
    // first tried with maxChars 5, that is four characters and the ellipsis.
    const int length = int(utf8CharCount(text));
    // From length - 1 characters down. The loop ends once the ellipsis alone (or nothing, in a
    // buffer too small for it) is left, whether that fits or not.
    for (int maxChars = length - 1;; --maxChars) {
        truncateWithEllipsis(dest, text, destSize, maxChars);
        if (controlTextWidth(font, dest, size) <= width)
            break;
        // A text of one character enters the loop with maxChars 0 and stops here after a single
        // try at the latest.
        if (maxChars <= 1 || dest[0] == 0 || std::strcmp(dest, kEllipsis) == 0)
            break;
    }
    return true;
}

// ---- glyph disc -----------------------------------------------------------------------------
CDIB* makeGlyphDisc(CDrawContext* context, uint32_t fillColour, uint32_t rimColour, int corners, float width,
    float height, float radius, float offset)
{
    return makeGlyphDiscAtScale(getContextBackingScale(context), fillColour, rimColour, corners, width, height, radius,
        offset);
}

// Paints a filled disc with a rim one point wide into a new bitmap of b pixels per point. The
// caller owns the result and must accept null, which comes back for a scale that is not positive
// or a size without pixels.
CDIB* makeGlyphDiscAtScale(float b, uint32_t fillColour, uint32_t rimColour, int corners, float width, float height,
    float radius, float offset)
{
    // Written as a negated comparison so that NaN is turned away as well.
    if (!(b > 0.0f))
        return nullptr;
    // One spare point is added before scaling: a width of 19 at scale 2 gives ceil(20) * 2 = 40
    // pixels, room for a disc 38 pixels across.
    const int w = int(std::ceil(width + 1) * b), h = int(std::ceil(height + 1) * b);
    if (w <= 0 || h <= 0)
        return nullptr;
    auto* dib = new CDIB(w, h, true);
    dib->clear();
    // Kept with the bitmap because nToolTips::draw compares it with the current density to decide
    // whether the disc must be made again.
    dib->scale = b;
    const float R = radius * b;
    // Red is the low byte here and blue the third, the reverse of the order that the nSectionLabel
    // constructor uses for its fill colour.
    auto channels = [](uint32_t c, int& r, int& g, int& bl) {
        r = int(c & 0xFF);
        g = int(c >> 8 & 0xFF);
        bl = int(c >> 16 & 0xFF);
    };
    int r, g, bl;
    channels(rimColour, r, g, bl);
    // The rim is a full disc and must be painted first, since the fill then covers its inside.
    rasterRoundRect(dib, r, g, bl, corners, 0.0f, 2 * R, 2 * R, R, offset * b, 1.0f);
    channels(fillColour, r, g, bl);
    // Smaller by one point on each side and moved in by as much. At scale 2 with radius 9.5 the
    // rim is 38 pixels across and the fill 34, leaving a ring of 2 pixels.
    rasterRoundRect(dib, r, g, bl, corners, 0.0f, 2 * (R - b), 2 * (R - b), R - b, offset * b + b, 1.0f);
    return dib;
}

// ---- CStaticTextLabel -----------------------------------------------------------------------
CStaticTextLabel::CStaticTextLabel(const CRect& size, const char* txt, const TrueTypeFont* font, int alignment,
    int textSize, float letterSpacing, float verticalOffset, uint32_t colour)
    : CControl(size, nullptr, -1, nullptr),
      font(font),
      alignment(alignment),
      textSize(textSize),
      colour(colour),
      letterSpacing(letterSpacing),
      verticalOffset(verticalOffset),
      text(txt ? txt : "")
{
}

// The text is read through getLabelText so that the other label's mutex is held while it is
// copied. The image is not shared, as each destructor releases its own.
CStaticTextLabel::CStaticTextLabel(const CStaticTextLabel& other)
    : CControl(other),
      font(other.font),
      alignment(other.alignment),
      textSize(other.textSize),
      colour(other.colour),
      letterSpacing(other.letterSpacing),
      verticalOffset(other.verticalOffset),
      text(other.getLabelText())
{
}

CStaticTextLabel::~CStaticTextLabel()
{
    releaseTextImage(&image);
}

// Returns a copy, so the caller can go on using the text after the lock is gone.
std::string CStaticTextLabel::getLabelText() const
{
    std::lock_guard<std::mutex> lock(textMutex);
    return text;
}

// Returns what controlDrawText reports, or 0 for a view without area, where nothing is drawn. The
// colour and text are parameters, but the image slot is the label's single one.
float CStaticTextLabel::drawLabel(CDrawContext* context, const char* t, uint32_t c)
{
    if (size.width() == 0 || size.height() == 0)
        return 0;
    CRect r = size;
    r.offset(0, verticalOffset);
    return controlDrawText(context, r, font, t, alignment, true, float(textSize), letterSpacing, c, &image, 0,
        kDefaultGlowColour);
}

void CStaticTextLabel::draw(CDrawContext* context)
{
    drawLabel(context, getLabelText().c_str(), colour);
    setDirty(false);
}

// Answers for its own name and then asks the base class, so a label also counts as each of its
// ancestors. The null test has to come first because strcmp must not be given null.
bool CStaticTextLabel::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "CStaticTextLabel") == 0) || CControl::isTypeOf(className);
}

// Each subclass overrides this with its own type; without that, a copy made through a base pointer
// would lose the subclass part. The caller receives a new object.
CView* CStaticTextLabel::newCopy() const
{
    return new CStaticTextLabel(*this);
}

// ---- CTitleLabel ----------------------------------------------------------------------------
CTitleLabel::CTitleLabel(const CRect& size, const char* text, const char* highlight, const TrueTypeFont* font,
    int textSize, uint32_t colour, uint32_t highlightColour)
    : CStaticTextLabel(size, text, font, 0, textSize, 0, 0, colour),
      highlightText(highlight ? highlight : ""),
      titleSize(textSize),
      titleColour(colour),
      highlightColour(highlightColour)
{
}

CTitleLabel::CTitleLabel(const CTitleLabel& other)
    : CStaticTextLabel(other),
      highlightText(other.highlightText),
      titleSize(other.titleSize),
      titleColour(other.titleColour),
      highlightColour(other.highlightColour)
{
}

CTitleLabel::~CTitleLabel()
{
    releaseTextImage(&beforeImage);
    releaseTextImage(&highlightImage);
    releaseTextImage(&afterImage);
}

// Splits the title at the first occurrence of the highlight, matched with case, and draws up to
// three pieces side by side. "Filter Cutoff" with the highlight "Cut" becomes "Filter ", "Cut" and
// "off".
void CTitleLabel::draw(CDrawContext* context)
{
    const std::string whole = getLabelText();
    const size_t at = highlightText.empty() ? std::string::npos : whole.find(highlightText);
    const float s = float(titleSize);
    // Draws one piece from left to the view's right edge and returns the advance, which places the
    // next piece. Each piece has its own slot because their texts and colours differ.
    auto piece = [&](double left, const std::string& t, uint32_t c, CDIB** slot) {
        CRect r = size;
        r.left = left;
        return controlDrawText(context, r, font, t.c_str(), 0, true, s, 0, c, slot, 0, kDefaultGlowColour);
    };
    // No highlight, or one that does not occur in the text: the whole title is drawn in the plain
    // colour.
    if (at == std::string::npos) {
        piece(size.left, whole, titleColour, &beforeImage);
    } else {
        const std::string before = boundedCopy(whole.substr(0, at).c_str(), 255);
        const std::string after = boundedCopy(whole.substr(at + highlightText.size()).c_str(), 255);
        double x = size.left;
        // A title that starts with its highlight has nothing before it, so x stays at the left
        // edge.
        if (!before.empty())
            x += piece(x, before, titleColour, &beforeImage);
        x += piece(x, highlightText, highlightColour, &highlightImage);
        piece(x, after, titleColour, &afterImage);
    }
    setDirty(false);
}

bool CTitleLabel::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "CTitleLabel") == 0) || CStaticTextLabel::isTypeOf(className);
}

CView* CTitleLabel::newCopy() const
{
    return new CTitleLabel(*this);
}

// ---- nSectionLabel --------------------------------------------------------------------------
nSectionLabel::nSectionLabel(const CRect& size, CControlListener* l, int32_t t, int pageValue, const char* text,
    const TrueTypeFont* font, uint32_t fillColour, uint32_t shownColour, uint32_t otherColour)
    : CStaticTextLabel(size, text, font, 1, 12, 0, 0, 0x848484u),
      fill(CColor::fromRGBA(uint8_t(fillColour >> 16), uint8_t(fillColour >> 8), uint8_t(fillColour), 255)),
      pageValue(pageValue),
      shownColour(shownColour),
      otherColour(otherColour)
{
    // CStaticTextLabel passes no listener and tag -1 to CControl, so both are set here; with that
    // tag, isShown and onMouseDown would treat the label as inactive.
    listener = l;
    tag = t;
}

bool nSectionLabel::isShown() const
{
    // The exact comparison works because onMouseDown hands over the same float(pageValue). A label
    // with tag 0 or less never counts as shown.
    return tag > 0 && getValue() == float(pageValue);
}

// Shared by the section label and the toggle, which differ in text size and colour. Text starts at
// the left here, whatever alignment the constructor gave the base class.
void nSectionLabel::drawSection(CDrawContext* context, int textSize, uint32_t textColour)
{
    context->setFillColor(fill);
    context->drawRect(size, kDrawFilled);
    CRect r = size;
    r.offset(0, -1);
    // A section at the very left of its parent gets an indent of 8 points, so the text does not
    // touch the edge.
    if (size.left == 0)
        r.offset(8, 0);
    controlDrawText(context, r, font, getLabelText().c_str(), 0, true, float(textSize), 0, textColour, &image, 0,
        kDefaultGlowColour);
}

void nSectionLabel::draw(CDrawContext* context)
{
    // The font size is read at each draw, so a changed largeFontSize shows at the next one; the 12
    // given to the base class is not used here.
    drawSection(context, largeFontSize.load(), isShown() ? shownColour : otherColour);
    setDirty(false);
}

CMouseEventResult nSectionLabel::onMouseDown(CPoint&, const CButtonState& buttons)
{
    // Same tag rule as isShown. Other presses are reported as not handled.
    if (tag < 1 || !(buttons & kLButton))
        return kMouseEventNotHandled;
    gesture::editTo(*this, listener, float(pageValue));
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool nSectionLabel::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "nSectionLabel") == 0) || CStaticTextLabel::isTypeOf(className);
}

CView* nSectionLabel::newCopy() const
{
    return new nSectionLabel(*this);
}

// ---- nSectionToggle -------------------------------------------------------------------------
nSectionToggle::nSectionToggle(const CRect& size, CControlListener* listener, int32_t tag, const char* text,
    const TrueTypeFont* font, uint32_t fillColour)
    : nSectionLabel(size, listener, tag, 1, text, font, fillColour, 0x8B3A0Fu, 0x87A7BFu)
{
    // A new toggle starts switched on.
    setValue(1.0f);
}

// The three state flags are read through their getters and stored one by one, since the
// initialiser list covers only the nSectionLabel part.
nSectionToggle::nSectionToggle(const nSectionToggle& other) : nSectionLabel(other)
{
    disabled.store(other.isDisabled());
    learned.store(other.isMIDILearned());
    linked.store(other.isLinked());
}

// The flag must be set before the view is marked dirty, since textColour picks the colour from it
// at the next draw. The two setters below follow the same order.
void nSectionToggle::setDisabled(bool flag)
{
    nCanDisable::setDisabled(flag);
    setDirty(true);
}

void nSectionToggle::setMIDILearned(bool flag)
{
    nCanMIDILearn::setMIDILearned(flag);
    setDirty(true);
}

void nSectionToggle::setLinked(bool flag)
{
    linked.store(flag, std::memory_order_release);
    setDirty(true);
}

// The states rank disabled, learned, linked, then the value. A toggle that is both learned and
// linked gets the learned colour, and on or off shows only when none of the three is set.
uint32_t nSectionToggle::textColour() const
{
    if (isDisabled())
        return 0x8B3A0Fu;
    if (isMIDILearned())
        return 0x489660u;
    if (isLinked())
        return 0x858132u;
    return getValue() == 0 ? 0x2E6288u : 0x87A7BFu;
}

void nSectionToggle::draw(CDrawContext* context)
{
    drawSection(context, 12, textColour());
    setDirty(false);
}

CMouseEventResult nSectionToggle::onMouseDown(CPoint&, const CButtonState& buttons)
{
    // A disabled toggle still takes the press, with whatever button, so the click ends here
    // without changing the value.
    if (isDisabled())
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    // The change and the listener's call sit between beginEdit and endEdit so that they form one
    // edit gesture; keep the pair matched if a return is added.
    beginEdit();
    // Turns 1 into 0 and 0 into 1.
    setValue(1.0f - getValue());
    if (listener)
        listener->valueChanged(this);
    endEdit();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool nSectionToggle::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "nSectionToggle") == 0) || nSectionLabel::isTypeOf(className);
}

CView* nSectionToggle::newCopy() const
{
    return new nSectionToggle(*this);
}

// ---- nToolTips ------------------------------------------------------------------------------
nToolTips::nToolTips(const CRect& size, int32_t t, const TrueTypeFont* font, uint32_t textColour, uint32_t boxColour,
    bool framed)
    : CStaticTextLabel(size, "Tooltips", font, 0, largeFontSize.load(), 0, 0, textColour),
      boxColour(boxColour),
      framed(framed),
      textColour(textColour)
{
    tag = t;
}

// Atomics cannot be copied directly, so each is loaded, and the help text is taken under the other
// object's mutex. The disc is left out; the copy makes one at its first draw.
nToolTips::nToolTips(const nToolTips& other)
    : CStaticTextLabel(other),
      boxColour(other.boxColour),
      helpAlignment(other.helpAlignment.load()),
      framed(other.framed),
      icon(other.icon.load()),
      textColour(other.textColour.load()),
      help(other.getHelpText())
{
}

nToolTips::~nToolTips()
{
    if (glyph)
        glyph->forget();
    releaseTextImage(&glyphImage);
    releaseTextImage(&helpImage);
}

void nToolTips::setText(const char* t)
{
    {
        // The lock ends with this block, so setDirty runs without helpMutex held and after the new
        // text is in place.
        std::lock_guard<std::mutex> lock(helpMutex);
        // Cut to kHelpSize - 1 bytes on a character boundary; null clears the help.
        help = boundedCopy(t, kHelpSize - 1);
    }
    setDirty(true);
}

std::string nToolTips::getHelpText() const
{
    std::lock_guard<std::mutex> lock(helpMutex);
    return help;
}

void nToolTips::setHelpAlignment(int a)
{
    helpAlignment.store(a);
    setDirty(true);
}

void nToolTips::setTextColour(uint32_t c)
{
    textColour.store(c);
    setDirty(true);
}

void nToolTips::setShowIcon(bool on)
{
    icon.store(on);
    setDirty(true);
}

void nToolTips::draw(CDrawContext* context)
{
    // The disc is made at the pixels per point it is drawn with (drawing scale x backing scale), so
    // a zoomed window shows it as sharp as its text; a new density makes it again.
    CGLContextInterface* gl = asGLContext(context);
    // A context that is not a GL one counts as one pixel per point.
    const float density = gl ? gl->getDrawingScale() * gl->getBackingScale() : 1.0f;
    if (glyph && glyph->scale != density) {
        glyph->forget();
        glyph = nullptr;
    }
    // May stay null when the density is not positive, which is why the disc is tested again before
    // it is drawn.
    if (!glyph)
        glyph = makeGlyphDiscAtScale(density, boxColour, 0, 3, 19, 19, 9.5f, 0);
    CRect textRect = size;
    textRect.left += 4;
    textRect.right -= 4;
    textRect.bottom -= 4;
    // The insets turn a very small view inside out: a width of 6 from 0 gives left 4 and right 2.
    // Normalising puts the edges back in order.
    textRect.normalize();
    if (framed) {
        context->setFillColor(CColor(0xFF030303u));
        context->drawRect(textRect, kDrawFilled);
        context->setFrameColor(CColor(0xFF1E1A15u));
        context->drawRect(textRect, kDrawStroked);
    }
    const std::string shown = getHelpText();
    if (icon.load()) {
        // A 19 point square, the size the disc was made for. In a view at 0, 0 it spans 7 to 26
        // across and 3 to 22 down, and the help text starts at 34.
        const CRect glyphRect(textRect.left + 3, textRect.top + 3, textRect.left + 22, textRect.top + 22);
        if (glyph)
            glyph->draw(context, glyphRect);
        CRect mark = glyphRect;
        mark.left += 1;
        mark.top -= 1;
        controlDrawText(context, mark, font, kInfoGlyph, 1, true, 12, 0, 0x151A1Eu, &glyphImage, 0, kDefaultGlowColour);
        // Beside the icon the help is a single field starting at the left; helpAlignment counts
        // only in the branch without an icon. Both branches can use helpImage because just one of
        // them runs per draw.
        const CRect helpRect(glyphRect.right + 8, glyphRect.top - 1, size.right - 5, glyphRect.bottom - 2);
        controlDrawText(context, helpRect, font, shown.c_str(), 0, true, float(textSize), 0, textColour.load(), &helpImage,
            0, kDefaultGlowColour);
    } else {
        controlDrawText(context, textRect, font, shown.c_str(), helpAlignment.load(), true, float(textSize), 0,
            textColour.load(),
            &helpImage, 0, kDefaultGlowColour);
    }
    setDirty(false);
}

bool nToolTips::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "nToolTips") == 0) || CStaticTextLabel::isTypeOf(className);
}

CView* nToolTips::newCopy() const
{
    return new nToolTips(*this);
}

// ---- nTextDisplay ---------------------------------------------------------------------------
nTextDisplay::nTextDisplay(const CRect& size, int32_t t, const char* txt, const TrueTypeFont* font, int alignment,
    float textSize, int verticalCentring, uint32_t colour)
    : CControl(size, nullptr, t, nullptr),
      font(font),
      textSize(textSize),
      alignment(uint8_t(alignment)),
      verticalCentring(uint8_t(verticalCentring)),
      colour(colour),
      text(txt ? txt : "")
{
    // The display is only for reading: it is switched off for the mouse and its mouse area is
    // emptied as well.
    setMouseEnabled(false);
    setMouseableArea(CRect());
}

nTextDisplay::nTextDisplay(const nTextDisplay& other)
    : CControl(other),
      font(other.font),
      textSize(other.textSize.load()),
      alignment(other.alignment.load()),
      verticalCentring(other.verticalCentring.load()),
      colour(other.colour.load()),
      text(other.getText())
{
}

// Null clears the text. The inner block releases the mutex before the view is marked dirty.
void nTextDisplay::setText(const char* t)
{
    {
        std::lock_guard<std::mutex> lock(textMutex);
        text = t ? t : "";
    }
    setDirty(true);
}

std::string nTextDisplay::getText() const
{
    std::lock_guard<std::mutex> lock(textMutex);
    return text;
}

void nTextDisplay::setTextSize(float s)
{
    textSize.store(s);
    setDirty(true);
}

// Both values are narrowed to 8 bits. Any vertical value other than 0 turns vertical centring on
// in draw.
void nTextDisplay::setAlignment(int horizontal, int vertical)
{
    alignment.store(uint8_t(horizontal));
    verticalCentring.store(uint8_t(vertical));
    setDirty(true);
}

void nTextDisplay::setColour(uint32_t c)
{
    colour.store(c);
    setDirty(true);
}

// Breaks the text at backslashes into rows 25 points high, counted from the top of the view.
// Low\High puts "Low" at 0 and "High" at 25. The rows are not limited to the view's height.
void nTextDisplay::draw(CDrawContext* context)
{
    const std::string all = getText();
    size_t start = 0;
    for (int line = 0; start < all.size(); ++line) {
        // Two backslashes in a row give an empty piece that still takes up a row, while one at the
        // very end adds none, because start then equals the text's size.
        size_t end = all.find('\\', start);
        if (end == std::string::npos)
            end = all.size();
        const std::string piece = all.substr(start, end - start);
        const CRect r(size.left, size.top + 25.0 * line, size.right, size.top + 25.0 * line + 25);
        // No image slot is passed, as the number of rows varies and one slot could not hold them.
        controlDrawText(context, r, font, piece.c_str(), alignment.load(), verticalCentring.load() != 0,
            textSize.load(), 0, colour.load(), nullptr, 0, kDefaultGlowColour);
        // After the last piece end is the text's size, so start lands beyond it and the loop ends.
        start = end + 1;
    }
    setDirty(false);
}

bool nTextDisplay::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "nTextDisplay") == 0) || CControl::isTypeOf(className);
}

CView* nTextDisplay::newCopy() const
{
    return new nTextDisplay(*this);
}

// ---- CBigLabel ------------------------------------------------------------------------------
CBigLabel::CBigLabel(const CRect& size, int32_t tag, CControlListener* listener, VGEditor* editor, bool editable,
    const char* nameText, const char* alternativeText, const TrueTypeFont* font, int32_t clickTag)
    : CTTText(size, listener, tag, editor, font, 1, 0.1, 0, 1, 12, 0x5785A6, false, 0x2E6288, 0, true),
      secondFont(font),
      alternative(boundedCopy(alternativeText, kNameSize - 1)),
      editable(editable),
      clickTag(clickTag)
{
    // Has to come after the members are initialised: it measures with secondFont and fills name,
    // fitted and fittedSize.
    CBigLabel::setText(nameText);
}

// Takes over the fitted text and size as they are, so nothing is measured again.
CBigLabel::CBigLabel(const CBigLabel& other)
    : CTTText(other),
      secondFont(other.secondFont),
      name(other.getName()),
      alternative(other.alternative),
      fitted(other.getFittedText()),
      fittedSize(other.fittedSize.load()),
      editable(other.editable),
      clickTag(other.clickTag)
{
}

CBigLabel::~CBigLabel()
{
    releaseTextImage(&zeroImage);
    releaseTextImage(&otherImage);
}

// Shrinks the name from size 30 down to 20 until it fits the view's present width, and only then
// cuts it with an ellipsis. The full name is kept for editing and for getName.
void CBigLabel::setText(const char* text)
{
    const std::string copy = boundedCopy(text, kNameSize - 1);
    int s = 30;
    const float width = float(size.width());
    while (s > 20 && controlTextWidth(secondFont, copy.c_str(), float(s)) > width)
        --s;
    char cut[kNameSize] = {};
    // Measured again because the loop also ends at size 20 without having tested it.
    const bool tooWide = controlTextWidth(secondFont, copy.c_str(), float(s)) > width;
    if (tooWide)
        fitWithEllipsis(cut, sizeof cut, copy.c_str(), width, secondFont, float(s));
    {
        // Measuring is done before the lock is taken, so draw is not held up by it. name and
        // fitted change under one lock, so draw cannot pair an old cut with a new name.
        std::lock_guard<std::mutex> lock(nameMutex);
        name = copy;
        // Empty means that the name fits uncut, and draw then shows name itself.
        fitted = tooWide ? cut : "";
    }
    fittedSize.store(s);
    CTTText::setText(copy.c_str());
    setDirty(true);
}

std::string CBigLabel::getName() const
{
    std::lock_guard<std::mutex> lock(nameMutex);
    return name;
}

std::string CBigLabel::getFittedText() const
{
    std::lock_guard<std::mutex> lock(nameMutex);
    return fitted;
}

void CBigLabel::draw(CDrawContext* context)
{
    // During an edit the text field draws itself and the fitted name stays hidden.
    if (isEditing()) {
        CTextEdit::draw(context);
        return;
    }
    std::string shown;
    {
        std::lock_guard<std::mutex> lock(nameMutex);
        shown = fitted.empty() ? name : fitted;
        // The alternative replaces the name while the value is not 0. It is drawn at the size that
        // was fitted to the name.
        if (!alternative.empty() && getValue() != 0)
            shown = alternative;
    }
    // The slot follows the value, so the name and the alternative do not displace each other's
    // image when the value switches.
    controlDrawText(context, size, secondFont, shown.c_str(), 1, true, float(fittedSize.load()), 0, 0x848484u,
        getValue() == 0 ? &zeroImage : &otherImage, 0, kDefaultGlowColour);
    setDirty(false);
}

CMouseEventResult CBigLabel::onMouseDown(CPoint&, const CButtonState& buttons)
{
    if (buttons & kApple)
        return kMouseEventNotImplemented;
    if (!editable) {
        // A label that cannot be edited works as a button: a press reports clickTag instead of the
        // label's own tag. The update object lives on the stack, so the listener must not keep its
        // address.
        if (clickTag != 0 && ownListener) {
            CTagUpdate update(clickTag, getValue());
            ownListener->valueChanged(&update);
        }
    } else if ((buttons & kDoubleClick) && !isEditing() && frame) {
        // Opened by a double click alone, and not while an edit is already running; a single press
        // is taken without effect.
        openTypedEntry(getName().c_str());
    }
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

// Reports the wheel as handled and leaves the value alone.
bool CBigLabel::onWheel(const CPoint&, const float&, const CButtonState&)
{
    return true;
}

void CBigLabel::takeFocus()
{
    // Loads the full name, as an edit must not start from the text cut with an ellipsis. The
    // CTextEdit version is called directly so that nothing is fitted again, and it must run before
    // the base class takes the focus.
    CTextEdit::setText(getName().c_str());
    CTTText::takeFocus();
}

// Ends an edit, keeping the typed text if it was committed and putting the old name back
// otherwise. A call without an edit in progress does nothing.
void CBigLabel::looseFocus()
{
    if (!isEditing())
        return;
    // While this view still has the focus, giving it up calls this method a second time; that
    // inner call does the work, so the outer one must return at once.
    if (frame && frame->getFocusView() == this) {
        frame->setFocusView(nullptr);  // comes back here
        return;
    }
    // The commit state, the typed text and the old name are all read before CTTText::looseFocus
    // closes the edit.
    const bool committed = commitFlag || wasCommitted();
    char typed[kTextSize] = {};
    getLiveEditState(typed, nullptr, nullptr);
    const std::string before = getName();
    CTTText::looseFocus();
    // Runs last so that it overrides whatever text the base class left, and fits the name afresh.
    // A typed name is cut to kNameSize - 1 bytes there.
    setText(committed ? typed : before.c_str());
}

bool CBigLabel::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "CBigLabel") == 0) || CTTText::isTypeOf(className);
}

CView* CBigLabel::newCopy() const
{
    return new CBigLabel(*this);
}
