// The fixture's editor, for testing hosts: an X11 child window of the host's, embedded by XEmbed,
// run from the host's Linux::IRunLoop and drawn with plain Xlib. The window is filled with a
// colour that shows the Level parameter (red 255 * level, green 64, blue 255 - red), with a white
// square in its bottom-right corner and lines of text: the level, the keys typed, the last drop.
// A click toggles Level (0 or 1), a drag sets it from the pointer's x, the wheel and Up/Down
// step it, each an edit bracketed by beginEdit and endEdit; F5 asks the host for another size,
// F6 calls restartComponent (parameter values changed); files dropped by XDND are remembered.
// A middle-button press opens a popup menu as plug-ins do: an override-redirect window of two
// entries (the top and the bottom half) where the pointer is, run in a nested wait inside the
// host's callback until a left click inside it picks an entry (Level 0.25 or 0.75, an edit), or
// Escape or a press outside closes it (with Shift held at the press, Escape does not: a plug-in
// that holds the host's UI thread for good). What it sees is printed to stderr as "qfixture: ..."
// lines for tests to read.
#pragma once

#include "public.sdk/source/vst/vsteditcontroller.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <string>

namespace qfixture {

using namespace Steinberg;

class FixtureView : public Vst::EditorView, public Linux::IEventHandler, public Linux::ITimerHandler,
                    public IPlugViewContentScaleSupport
{
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;
    static constexpr int kLargeWidth = 520;
    static constexpr int kLargeHeight = 380;
    static constexpr int kMarker = 20; // the white square's side
    static constexpr int kMenuWidth = 120;
    static constexpr int kMenuHeight = 40; // two entries of half this

    explicit FixtureView(Vst::EditController* controller);
    ~FixtureView() override;

    // IPlugView
    tresult PLUGIN_API isPlatformTypeSupported(FIDString type) override;
    tresult PLUGIN_API attached(void* parent, FIDString type) override;
    tresult PLUGIN_API removed() override;
    tresult PLUGIN_API onSize(ViewRect* newSize) override;
    tresult PLUGIN_API canResize() override { return kResultTrue; }
    tresult PLUGIN_API checkSizeConstraint(ViewRect* rect) override;
    tresult PLUGIN_API onKeyDown(char16 key, int16 keyCode, int16 modifiers) override;
    tresult PLUGIN_API onKeyUp(char16 key, int16 keyCode, int16 modifiers) override;

    // Linux::IEventHandler, Linux::ITimerHandler
    void PLUGIN_API onFDIsSet(Linux::FileDescriptor fd) override;
    void PLUGIN_API onTimer() override;

    // IPlugViewContentScaleSupport
    tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;

    OBJ_METHODS(FixtureView, Vst::EditorView)
    DEFINE_INTERFACES
        DEF_INTERFACE(Linux::IEventHandler)
        DEF_INTERFACE(Linux::ITimerHandler)
        DEF_INTERFACE(IPlugViewContentScaleSupport)
    END_DEFINE_INTERFACES(Vst::EditorView)
    REFCOUNT_METHODS(Vst::EditorView)

private:
    struct X11;

    void detach();
    void processEvents();
    void handle(void* event);
    void draw();
    double level() const;
    void edit(double value);
    void handleXdnd(void* event);
    void finishDrop(bool accepted);
    void runMenu(int rootX, int rootY, bool escapeCloses);

    X11* x_ = nullptr;
    Linux::IRunLoop* runLoop_ = nullptr;
    double drawnLevel_ = -1;
    bool dirty_ = true;
    bool pressed_ = false;
    bool dragged_ = false;
    std::string typed_;
    std::string dropped_;
};

} // namespace qfixture
