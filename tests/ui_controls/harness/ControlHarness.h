#pragma once
// The shared bench of the control tests: a frame on scripted platform services (clock, cursor,
// popups, text fields), a listener that logs values and edit gestures in order, a fake editor
// that serves display texts and tag values, a text drawer with fixed metrics in place of the
// font, and the contexts the controls draw on (recording, pixels).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CDIB.h"
#include "CDIBDrawContext.h"
#include "CFrame.h"
#include "CGLContextInterface.h"
#include "CRecordingDrawContext.h"
#include "ControlSettings.h"
#include "ControlText.h"
#include "ScriptedServices.h"
#include "VGEditor.h"

class TrueTypeFont;

namespace controltest {

// ---- listener -------------------------------------------------------------------------------
struct ListenerEvent {
    enum Kind { Begin, Value, End, ModifierClick } kind;
    int32_t tag = 0;
    float value = 0;
    CButtonState buttons = 0;
    std::thread::id thread;
};

class RecordingListener : public CControlListener {
public:
    void valueChanged(CControl* control) override;
    int32_t controlModifierClicked(CControl* control, CButtonState buttons) override;
    void controlBeginEdit(CControl* control) override;
    void controlEndEdit(CControl* control) override;

    std::vector<ListenerEvent> events() const;
    // The log as letters in order: B begin, V value, E end, M modifier click ("BVVE").
    std::string kinds() const;
    // The values of the value events, in order.
    std::vector<float> values() const;
    // The log with values: "B V0.5 E" (values %g, modifier clicks with their buttons "M130").
    std::string script() const;
    // Waits until the log holds at least n end events; false on timeout.
    bool waitForEnds(size_t n, std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) const;
    void clear();

    // What controlModifierClicked answers.
    int32_t modifierAnswer = 0;

private:
    void add(ListenerEvent event);
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<ListenerEvent> log;
};

// ---- text drawer with fixed metrics ---------------------------------------------------------
// Every character (code point) is advance x size wide and size high; nothing is drawn. Each call
// is logged. Thread-safe: drawing threads may call it.
class FixedTextDrawer : public ControlTextDrawer {
public:
    struct Call {
        std::string text;
        CRect rect;
        int hAlign = 0;
        bool vCentre = false;
        float size = 0, spacing = 0;
        uint32_t colour = 0;
        CDIB** slot = nullptr;
        int glow = 0;
        uint32_t glowColour = 0;
        const TrueTypeFont* font = nullptr;
        float width = 0;  // answered
        // Left edge the text starts at under the alignment.
        float x() const;
    };

    float drawText(CDrawContext* context, const CRect& rect, const TrueTypeFont* font, const char* text, int hAlign,
        bool vCentre, float size, float letterSpacing, uint32_t colour, CDIB** cacheSlot, int glowSize,
        uint32_t glowColour) override;
    void measureText(const TrueTypeFont* font, const char* text, float size, float* width, float* height) override;

    float widthOf(const char* text, float size) const;
    std::vector<Call> calls() const;
    // Texts drawn, in order.
    std::vector<std::string> texts() const;
    void clear();
    int measureCount() const;

    float advance = 0.5f;

private:
    mutable std::mutex mutex;
    std::vector<Call> log;
    int measures = 0;
};

// Installs a text drawer for its lifetime (null: the real shared drawer).
class ScopedTextDrawer {
public:
    explicit ScopedTextDrawer(ControlTextDrawer* drawer) : previous(setControlTextDrawer(drawer)) {}
    ~ScopedTextDrawer() { setControlTextDrawer(previous); }
    ScopedTextDrawer(const ScopedTextDrawer&) = delete;
    ScopedTextDrawer& operator=(const ScopedTextDrawer&) = delete;

private:
    ControlTextDrawer* previous;
};

// ---- editor ---------------------------------------------------------------------------------
// Display texts and tag values from tables. Thread-safe: drawing may ask for display texts.
class FakeEditor : public VGEditor {
public:
    FakeEditor() : VGEditor(nullptr, 480, 370) {}

    void getDisplayText(int32_t tag, char* text, size_t textSize, int32_t variant, int32_t precision) override;
    void getDisplayTextDefault(int32_t tag, char* text, size_t textSize) override;
    float getTagValue(int32_t tag) override;
    void setValueFromText(int32_t tag, const char* text) override;

    // Tables. A tag without a display text shows its value as "%g"; variant texts and default
    // texts fall back to the display text.
    void setText(int32_t tag, const std::string& text);
    void setVariantText(int32_t tag, const std::string& text);
    void setDefaultText(int32_t tag, const std::string& text);
    void setTagValue(int32_t tag, float value);
    // What setValueFromText turns a text into (default: the number it starts with).
    std::function<float(int32_t tag, const std::string& text)> parse;

    struct TextRequest {
        int32_t tag;
        size_t size;
        int32_t variant;
        int32_t precision;
        bool isDefault;
    };
    std::vector<TextRequest> requests() const;
    std::vector<std::pair<int32_t, std::string>> typed() const;

private:
    mutable std::mutex mutex;
    std::map<int32_t, std::string> texts, variantTexts, defaultTexts;
    std::map<int32_t, float> values;
    std::vector<TextRequest> asked;
    std::vector<std::pair<int32_t, std::string>> typedTexts;
};

// ---- pixels ---------------------------------------------------------------------------------
// A pixel bitmap filled with one colour and the software context drawing into it.
class PixelCanvas {
public:
    PixelCanvas(int width, int height, uint32_t background = 0xFF000000u, const TrueTypeFont* font = nullptr);
    ~PixelCanvas();
    PixelCanvas(const PixelCanvas&) = delete;
    PixelCanvas& operator=(const PixelCanvas&) = delete;

    CDIBDrawContext& context() { return *drawContext; }
    CDIB& pixels() { return *dib; }
    uint32_t at(int x, int y) const { return dib->getPixel(x, y); }
    // Pixels that differ from the background inside rect (clipped to the canvas) and outside it.
    int inkInside(const CRect& rect) const;
    int inkOutside(const CRect& rect) const;
    // The smallest rectangle holding every changed pixel; empty when none.
    CRect inkBounds() const;
    void clear();

private:
    CDIB* dib;
    std::unique_ptr<CDIBDrawContext> drawContext;
    uint32_t background;
};

// ---- OpenGL stand-in ------------------------------------------------------------------------
// A recording context that answers as an OpenGL context with the given scales: controls take
// their OpenGL branches on it (layer sizes in device pixels, the glyph road for uncached text,
// textured bitmaps), and it records what reaches the OpenGL side.
class FakeGLContext : public CRecordingDrawContext, public CGLContextInterface {
public:
    FakeGLContext(const CRect& area, float drawingScale, float backingScale);

    float getDrawingScale() const override { return drawingScale; }
    float getBackingScale() const override { return backingScale; }
    void drawStringWithFont(const char* text, const CPoint& point, const TrueTypeFont* font, uint32_t colour,
        int glowSize, float pixelHeight) override;
    void drawBitmapTexture(CDIB* bitmap, const CRect& rect, const CPoint& offset, uint8_t alpha, float scale,
        float verticalScale) override;
    void releaseTexture(CDIB* bitmap) override;

    struct Glyphs {
        std::string text;
        CPoint point;
        uint32_t colour;
        int glow;
        float size;
    };
    struct Texture {
        CDIB* bitmap;
        CRect rect;
        CPoint offset;
        uint8_t alpha;
        float scale;
    };
    std::vector<Glyphs> glyphs;
    std::vector<Texture> textures;
    std::vector<CDIB*> released;

private:
    float drawingScale, backingScale;
};

// ---- bench ----------------------------------------------------------------------------------
// A frame with the listener and the fake editor, scripted services and the fixed text drawer
// installed, and the control settings at their start values.
class ControlBench {
public:
    explicit ControlBench(const CRect& frameSize = CRect(0, 0, 480, 370));
    ~ControlBench();
    ControlBench(const ControlBench&) = delete;
    ControlBench& operator=(const ControlBench&) = delete;

    // Adds a view to the frame (the frame owns it).
    template <class View>
    View* attach(View* view)
    {
        frame->addView(view);
        return view;
    }

    // Events routed through the frame at frame coordinates.
    CMouseEventResult down(double x, double y, CButtonState buttons);
    CMouseEventResult move(double x, double y, CButtonState buttons);
    CMouseEventResult up(double x, double y, CButtonState buttons);
    // A press, then a release at the same point (with the buttons of the press).
    CMouseEventResult click(double x, double y, CButtonState buttons);
    bool wheel(double x, double y, float distance, CButtonState buttons = 0);
    // A key through the frame (the focus view gets it first).
    int32_t key(unsigned char virtualKey, char character = 0, unsigned char modifiers = 0);

    // Draws the frame's tree on a new recording context.
    std::unique_ptr<CRecordingDrawContext> record();
    // Draws one view on a recording context of the frame's area.
    std::unique_ptr<CRecordingDrawContext> record(CView* view);

    // The field typed entry opened, or null.
    appkit::ScriptedTextField* field() const { return services.textFields.current(); }
    const std::vector<std::string>& cursorLog() const { return services.cursor.calls; }
    void advanceClock(uint64_t ms) { services.clock.advance(ms); }
    // Lets the quiet time of an open wheel burst pass and lets the idle end it.
    void endWheelBurst();

    appkit::ScriptedServices services;
    FixedTextDrawer text;
    RecordingListener listener;
    FakeEditor editor;
    CFrame* frame = nullptr;

private:
    // The view-tree lock a drawing road installs: drawing threads in the tests hold it as the
    // display thread does, and the toolkit's tree changes take it on the main thread.
    class TreeLock : public CFrame::ViewTreeLock {
    public:
        void lock() override { mutex.lock(); }
        void unlock() override { mutex.unlock(); }

    private:
        std::mutex mutex;
    };
    TreeLock treeLock;
    ScopedTextDrawer textScope{&text};
};

// ---- the real font --------------------------------------------------------------------------
inline constexpr const char* kRealFontPath = "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf";
// Loaded once per test binary; null when it is not installed.
const TrueTypeFont* realFont();

// Skips the calling test when the real font is missing.
#define REQUIRE_REAL_FONT()                                                                                    \
    do {                                                                                                       \
        if (!::controltest::realFont())                                                                        \
            GTEST_SKIP() << ::controltest::kRealFontPath << " is missing (Debian fonts-open-sans)";           \
    } while (0)

// A pretend font handle for the fixed drawer: never dereferenced there.
const TrueTypeFont* fakeFont();

} // namespace controltest
