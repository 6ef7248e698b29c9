#include "ControlHarness.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TrueTypeFont.h"

namespace controltest {

// ---- listener -------------------------------------------------------------------------------
void RecordingListener::add(ListenerEvent event)
{
    // Stamped here, on the calling thread, so the log tells which thread delivered each callback.
    event.thread = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> lock(mutex);
        log.push_back(event);
    }
    // Notified after the inner block has released the mutex, so a woken waitForEnds can take it at
    // once.
    changed.notify_all();
}

void RecordingListener::valueChanged(CControl* control)
{
    // A null control is still logged, with tag 0 and value 0, so the event keeps its place in the
    // order.
    add({ListenerEvent::Value, control ? control->getTag() : 0, control ? control->getValue() : 0.f, 0, {}});
}

int32_t RecordingListener::controlModifierClicked(CControl* control, CButtonState buttons)
{
    add({ListenerEvent::ModifierClick, control ? control->getTag() : 0, control ? control->getValue() : 0.f, buttons,
        {}});
    return modifierAnswer;
}

void RecordingListener::controlBeginEdit(CControl* control)
{
    add({ListenerEvent::Begin, control ? control->getTag() : 0, control ? control->getValue() : 0.f, 0, {}});
}

void RecordingListener::controlEndEdit(CControl* control)
{
    add({ListenerEvent::End, control ? control->getTag() : 0, control ? control->getValue() : 0.f, 0, {}});
}

std::vector<ListenerEvent> RecordingListener::events() const
{
    // The copy is made under the lock; kinds(), values() and script() work on such a copy and need
    // no lock of their own.
    std::lock_guard<std::mutex> lock(mutex);
    return log;
}

std::string RecordingListener::kinds() const
{
    // Indexed by ListenerEvent::Kind, so the letters must stay in the order of that enum: Begin 0,
    // Value 1, End 2, ModifierClick 3.
    static const char letters[] = "BVEM";
    std::string out;
    for (const ListenerEvent& e : events())
        out += letters[e.kind];
    return out;
}

std::vector<float> RecordingListener::values() const
{
    std::vector<float> out;
    for (const ListenerEvent& e : events())
        if (e.kind == ListenerEvent::Value)
            out.push_back(e.value);
    return out;
}

std::string RecordingListener::script() const
{
    std::string out;
    char buffer[32];
    for (const ListenerEvent& e : events()) {
        if (!out.empty())
            out += ' ';
        switch (e.kind) {
        case ListenerEvent::Begin: out += 'B'; break;
        case ListenerEvent::End: out += 'E'; break;
        case ListenerEvent::Value:
            // The shortest %g form keeps scripts easy to compare: 0.5 gives "V0.5" and 1 gives
            // "V1".
            std::snprintf(buffer, sizeof buffer, "V%g", double(e.value));
            out += buffer;
            break;
        case ListenerEvent::ModifierClick:
            std::snprintf(buffer, sizeof buffer, "M%d", int(e.buttons));
            out += buffer;
            break;
        }
    }
    return out;
}

bool RecordingListener::waitForEnds(size_t n, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate runs under the lock, first before any waiting, and counts over the whole log.
    // Ends logged before the call therefore count too, and n = 0 returns true at once. Call
    // clear() first to wait for new ends only.
    return changed.wait_for(lock, timeout, [&] {
        size_t ends = 0;
        for (const ListenerEvent& e : log)
            ends += e.kind == ListenerEvent::End;
        return ends >= n;
    });
}

void RecordingListener::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    log.clear();
}

// ---- fixed text drawer ----------------------------------------------------------------------
float FixedTextDrawer::Call::x() const
{
    // For a rectangle from 20 to 140 and a text 30 wide, 1 (centred) gives 20 + (120 - 30) * 0.5 =
    // 65, 2 (right) gives 110, and other values give the left edge, 20. A text wider than the
    // rectangle starts left of it when centred or right-aligned.
    switch (hAlign) {
    case 1: return float(rect.left + (rect.width() - width) * 0.5);
    case 2: return float(rect.right - width);
    default: return float(rect.left);
    }
}

float FixedTextDrawer::widthOf(const char* t, float size) const
{
    // Counts code points, not bytes: 8 characters at size 12 with the default advance of 0.5 are
    // 48 wide. Letter spacing does not enter the width.
    return float(utf8CharCount(t)) * advance * size;
}

float FixedTextDrawer::drawText(CDrawContext*, const CRect& rect, const TrueTypeFont* font, const char* t, int hAlign,
    bool vCentre, float size, float letterSpacing, uint32_t colour, CDIB** cacheSlot, int glowSize,
    uint32_t glowColour)
{
    // Null and empty texts return before the log, so calls() and texts() hold only texts with
    // content.
    if (!t || !*t)
        return 0.f;
    Call call;
    call.text = t;
    call.rect = rect;
    call.hAlign = hAlign;
    call.vCentre = vCentre;
    call.size = size;
    call.spacing = letterSpacing;
    call.colour = colour;
    // Only the slot's address is kept for the test to compare; no bitmap is ever put into it here.
    call.slot = cacheSlot;
    call.glow = glowSize;
    call.glowColour = glowColour;
    call.font = font;
    call.width = widthOf(t, size);
    std::lock_guard<std::mutex> lock(mutex);
    log.push_back(call);
    return call.width;
}

void FixedTextDrawer::measureText(const TrueTypeFont*, const char* t, float size, float* width, float* height)
{
    // An empty text measures 0 in height as well as in width. Either output pointer may be null,
    // and the call is counted in both cases.
    const bool empty = !t || !*t;
    if (width)
        *width = empty ? 0.f : widthOf(t, size);
    if (height)
        *height = empty ? 0.f : size;
    std::lock_guard<std::mutex> lock(mutex);
    ++measures;
}

std::vector<FixedTextDrawer::Call> FixedTextDrawer::calls() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return log;
}

std::vector<std::string> FixedTextDrawer::texts() const
{
    std::vector<std::string> out;
    for (const Call& c : calls())
        out.push_back(c.text);
    return out;
}

void FixedTextDrawer::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    log.clear();
    measures = 0;
}

int FixedTextDrawer::measureCount() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return measures;
}

// ---- fake editor ----------------------------------------------------------------------------
void FakeEditor::getDisplayText(int32_t tag, char* text, size_t textSize, int32_t variant, int32_t precision)
{
    // Without a buffer to write to, the request is not logged either.
    if (!text || textSize == 0)
        return;
    std::string shown;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The request is logged first, then the tables are tried in order: the variant text if
        // variant is nonzero and the tag has one, the display text, and last the value as a
        // number. A tag with the value 0.25 and no text shows "0.25"; a tag in no table shows "0".
        asked.push_back({tag, textSize, variant, precision, false});
        auto v = variantTexts.find(tag);
        auto t = texts.find(tag);
        if (variant && v != variantTexts.end())
            shown = v->second;
        else if (t != texts.end())
            shown = t->second;
        else {
            char buffer[32];
            auto value = values.find(tag);
            std::snprintf(buffer, sizeof buffer, "%g", value == values.end() ? 0.0 : double(value->second));
            shown = buffer;
        }
    }
    // The text was copied into a local string, so the lock is no longer needed for the bounded
    // copy.
    copyUtf8Bounded(text, textSize, shown.c_str());
}

void FakeEditor::getDisplayTextDefault(int32_t tag, char* text, size_t textSize)
{
    {
        // This lock has to end with the block: the fallback below calls getDisplayText, which
        // takes the same non-recursive mutex and would deadlock if it were still held.
        std::lock_guard<std::mutex> lock(mutex);
        auto d = defaultTexts.find(tag);
        if (d != defaultTexts.end()) {
            asked.push_back({tag, textSize, 0, -1, true});
            if (text && textSize)
                copyUtf8Bounded(text, textSize, d->second.c_str());
            return;
        }
    }
    getDisplayText(tag, text, textSize, 0, -1);
    std::lock_guard<std::mutex> lock(mutex);
    asked.back().isDefault = true;
}

float FakeEditor::getTagValue(int32_t tag)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Looked up with find, so asking for an unknown tag answers 0 without adding an entry.
    auto v = values.find(tag);
    return v == values.end() ? 0.f : v->second;
}

void FakeEditor::setValueFromText(int32_t tag, const char* text)
{
    const std::string t = text ? text : "";
    // Runs before the lock is taken, so a parse function may call back into this editor. Without
    // one, strtod reads the leading number: "12.5 dB" gives 12.5, and a text that starts with no
    // number gives 0.
    const float value = parse ? parse(tag, t) : float(std::strtod(t.c_str(), nullptr));
    std::lock_guard<std::mutex> lock(mutex);
    // The text is kept as it was typed, next to the value made from it, so a test can check both.
    typedTexts.emplace_back(tag, t);
    values[tag] = value;
}

void FakeEditor::setText(int32_t tag, const std::string& text)
{
    std::lock_guard<std::mutex> lock(mutex);
    texts[tag] = text;
}

void FakeEditor::setVariantText(int32_t tag, const std::string& text)
{
    std::lock_guard<std::mutex> lock(mutex);
    variantTexts[tag] = text;
}

void FakeEditor::setDefaultText(int32_t tag, const std::string& text)
{
    std::lock_guard<std::mutex> lock(mutex);
    defaultTexts[tag] = text;
}

void FakeEditor::setTagValue(int32_t tag, float value)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Changes the shown text only for tags that have no entry in the text tables; nothing is told
    // to redraw.
    values[tag] = value;
}

std::vector<FakeEditor::TextRequest> FakeEditor::requests() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return asked;
}

std::vector<std::pair<int32_t, std::string>> FakeEditor::typed() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return typedTexts;
}

// ---- pixels ---------------------------------------------------------------------------------
PixelCanvas::PixelCanvas(int width, int height, uint32_t back, const TrueTypeFont* font)
    : dib(new CDIB(width, height, true)), background(back)
{
    // Filled before anything draws, since the ink methods count each pixel that differs from this
    // colour.
    dib->fill(back);
    drawContext = std::make_unique<CDIBDrawContext>(dib, font);
}

PixelCanvas::~PixelCanvas()
{
    // The context was built on the bitmap, so it goes first. Left to member destruction, it would
    // outlive the forget() below.
    drawContext.reset();
    dib->forget();
}

void PixelCanvas::clear()
{
    dib->fill(background);
}

int PixelCanvas::inkInside(const CRect& rect) const
{
    int n = 0;
    for (int y = 0; y < dib->getHeight(); ++y)
        for (int x = 0; x < dib->getWidth(); ++x)
            if (dib->getPixel(x, y) != background && rect.pointInside(CPoint(x + 0.5, y + 0.5)))
                ++n;
    return n;
}

int PixelCanvas::inkOutside(const CRect& rect) const
{
    // The complement of inkInside: for the same rectangle the two add up to all changed pixels.
    // Drawing in exactly the background colour goes unseen by both.
    int n = 0;
    for (int y = 0; y < dib->getHeight(); ++y)
        for (int x = 0; x < dib->getWidth(); ++x)
            if (dib->getPixel(x, y) != background && !rect.pointInside(CPoint(x + 0.5, y + 0.5)))
                ++n;
    return n;
}

CRect PixelCanvas::inkBounds() const
{
    CRect bounds;
    bool any = false;
    for (int y = 0; y < dib->getHeight(); ++y)
        for (int x = 0; x < dib->getWidth(); ++x)
            if (dib->getPixel(x, y) != background) {
                const CRect p(x, y, x + 1, y + 1);
                // The first pixel replaces the default rectangle instead of being united with it.
                // Each pixel counts as a unit square, so a single one at (5, 7) gives the bounds
                // 5, 7, 6, 8.
                bounds = any ? bounds.unite(p) : p;
                any = true;
            }
    return bounds;
}

// ---- OpenGL stand-in ------------------------------------------------------------------------
FakeGLContext::FakeGLContext(const CRect& area, float drawing, float backing)
    : CRecordingDrawContext(area), drawingScale(drawing), backingScale(backing)
{
}

void FakeGLContext::drawStringWithFont(const char* text, const CPoint& point, const TrueTypeFont*, uint32_t colour,
    int glowSize, float pixelHeight)
{
    // A null text is logged as an empty one, because a std::string must not be built from a null
    // pointer.
    glyphs.push_back({text ? text : "", point, colour, glowSize, pixelHeight});
}

void FakeGLContext::drawBitmapTexture(CDIB* bitmap, const CRect& rect, const CPoint& offset, uint8_t alpha,
    float scale, float)
{
    // Keeps the bare pointer without taking a reference, so compare it as an address unless the
    // test itself keeps the bitmap alive.
    textures.push_back({bitmap, rect, offset, alpha, scale});
}

void FakeGLContext::releaseTexture(CDIB* bitmap)
{
    released.push_back(bitmap);
}

// ---- bench ----------------------------------------------------------------------------------
ControlBench::ControlBench(const CRect& frameSize)
{
    // Settings are shared between benches, so each starts from the start values. The members are
    // already built here, which means the fixed text drawer is installed before the frame exists.
    resetControlSettings();
    services.clock.set(100000);
    frame = new CFrame(frameSize, nullptr, &editor);
    frame->setViewTreeLock(&treeLock);
}

ControlBench::~ControlBench()
{
    // The pending edit is reached through a static call, not through this frame, so it is ended
    // while the controls and the listener are still alive.
    CControl::finishDeferredEdit();
    frame->forget();
    resetControlSettings();
}

CMouseEventResult ControlBench::down(double x, double y, CButtonState buttons)
{
    CPoint where(x, y);
    return frame->onMouseDown(where, buttons);
}

CMouseEventResult ControlBench::move(double x, double y, CButtonState buttons)
{
    CPoint where(x, y);
    return frame->onMouseMoved(where, buttons);
}

CMouseEventResult ControlBench::up(double x, double y, CButtonState buttons)
{
    CPoint where(x, y);
    return frame->onMouseUp(where, buttons);
}

CMouseEventResult ControlBench::click(double x, double y, CButtonState buttons)
{
    CMouseEventResult result = down(x, y, buttons);
    // A release follows only a press answered with kMouseEventHandled. The caller gets the answer
    // to the press; that of the release is dropped.
    if (result == kMouseEventHandled)
        up(x, y, buttons);
    return result;
}

bool ControlBench::wheel(double x, double y, float distance, CButtonState buttons)
{
    return frame->onWheel(CPoint(x, y), kMouseWheelAxisY, distance, buttons);
}

int32_t ControlBench::key(unsigned char virtualKey, char character, unsigned char modifiers)
{
    VstKeyCode code{};
    code.character = character;
    code.virt = virtualKey;
    code.modifier = modifiers;
    return frame->onKeyDown(code);
}

void ControlBench::endWheelBurst()
{
    // Time moves first, by exactly the quiet time, and then the poll looks at it; the scripted
    // clock makes real waiting unnecessary.
    services.clock.advance(CControl::kDeferredEndMs);
    CControl::pollDeferredEdit();
}

std::unique_ptr<CRecordingDrawContext> ControlBench::record()
{
    auto context = std::make_unique<CRecordingDrawContext>(frame);
    frame->draw(context.get());
    return context;
}

std::unique_ptr<CRecordingDrawContext> ControlBench::record(CView* view)
{
    // Takes the frame's area rather than the view's, so recorded coordinates stay frame
    // coordinates.
    auto context = std::make_unique<CRecordingDrawContext>(frame->getViewRect());
    view->draw(context.get());
    return context;
}

// ---- fonts ----------------------------------------------------------------------------------
const TrueTypeFont* realFont()
{
    // A failed load is remembered as well: the file is tried once, on the first call, and not
    // again.
    static const std::unique_ptr<TrueTypeFont> font = TrueTypeFont::fromFile(kRealFontPath);
    return font.get();
}

const TrueTypeFont* fakeFont()
{
    // Only the address matters: it is non-null, stays the same for the whole run and is suitably
    // aligned. No font object lives there, so it must not reach code that reads the font.
    alignas(16) static const char token[16] = {};
    return reinterpret_cast<const TrueTypeFont*>(token);
}

} // namespace controltest
