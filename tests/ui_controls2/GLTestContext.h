#pragma once
// A recording context that answers as the OpenGL context does (asGLContext finds it), with the
// scales a test sets: controls that draw differently there can be checked without a display.
#include <mutex>
#include <string>
#include <vector>

#include "CGLContextInterface.h"
#include "CFrame.h"
#include "CRecordingDrawContext.h"

class GLTestContext : public CRecordingDrawContext, public CGLContextInterface {
public:
    explicit GLTestContext(const CRect& area, float backing = 1, float drawing = 1)
        : CRecordingDrawContext(area), backing(backing), drawing(drawing)
    {
    }
    float getDrawingScale() const override { return drawing; }
    float getBackingScale() const override { return backing; }
    void drawStringWithFont(const char* text, const CPoint& point, const TrueTypeFont*, uint32_t colour, int,
        float) override
    {
        glyphTexts.push_back(text ? text : "");
        (void)point;
        (void)colour;
    }
    void drawBitmapTexture(CDIB*, const CRect&, const CPoint&, uint8_t, float, float) override {}
    void releaseTexture(CDIB*) override {}

    float backing, drawing;
    std::vector<std::string> glyphTexts;
};

// The frame's view-tree lock for tests that draw on a second thread, as the OpenGL road installs it.
class TestTreeLock : public CFrame::ViewTreeLock {
public:
    void lock() override { mutex.lock(); }
    void unlock() override { mutex.unlock(); }

private:
    std::recursive_mutex mutex;
};
