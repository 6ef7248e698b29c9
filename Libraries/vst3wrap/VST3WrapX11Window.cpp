// The X11 layer's editor window behind the view's window seam. Its events go to the editor's root
// frame: pointer and wheel as they come (window pixels are the frame's points), keys through the
// editor (which never takes Tab), the loss of focus as the toolkit's message, drops through the
// frame's drop target. A frame that draws in software (no OpenGL child of its own) is painted
// into a pixel bitmap and put into the window where the frame asked for a redraw or the server
// exposed the window. The menus and alerts the layer draws itself take the frame's zoom, and the
// framework's interface font while a window is open.
#include "VST3WrapEditorWindow.h"

#include "AEffEditor.h"
#include "CDIB.h"
#include "CDIBDrawContext.h"
#include "CFrame.h"
#include "COptionMenu.h"
#include "DesktopServices.h"
#include "DropTarget.h"
#include "EditorWindow.h"
#include "VGEditor.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

namespace vst3wrap {

namespace {

class X11Window;

// The windows open now: the modal hook keeps their idle going while the layer waits in a menu.
std::vector<X11Window*> openWindows;

// What the layer's menus and alerts are drawn in: the font the framework draws its own overlay
// text in. Fonts last as long as an editor object does, which outlives its windows.
constexpr const char* kInterfaceFontName = "OpenSans-Regular";
const TrueTypeFont* installedInterfaceFont = nullptr;

void installInterfaceFont()
{
    if (x11p::interfaceFont())
        return; // somebody else's choice stands
    installedInterfaceFont = VGEditor::getFont(kInterfaceFontName);
    x11p::setInterfaceFont(installedInterfaceFont);
}

void removeInterfaceFont()
{
    if (installedInterfaceFont && x11p::interfaceFont() == installedInterfaceFont)
        x11p::setInterfaceFont(nullptr);
    installedInterfaceFont = nullptr;
}

// Layout units to window pixels of a frame, as its option menus place their popups.
double frameZoom(CFrame* frame)
{
    CPoint unit(1, 0);
    if (PointScaleHook hook = getPointScaleHook())
        hook(frame, unit);
    return unit.x > 0 ? unit.x : 1.0;
}

class X11Window : public EditorWindow, private x11p::EditorWindowSink {
public:
    bool open(const EditorWindowRequest& request, std::string& error)
    {
        x11p::EditorWindowConfig config;
        config.parent = request.parent;
        config.width = std::max(1, request.width);
        config.height = std::max(1, request.height);
        window = x11p::EditorWindow::create(config, this, &error);
        if (!window)
            return false;
        openWindows.push_back(this);
        installInterfaceFont();
        return true;
    }

    ~X11Window() override
    {
        setFrame(nullptr);
        std::erase(openWindows, this);
        if (openWindows.empty()) {
            x11p::setModalTimerHook(nullptr);
            removeInterfaceFont();
        }
        window.reset();
        releasePixels();
    }

    void* systemWindow() const override { return window->systemWindow(); }
    int eventDescriptor() const override { return window->fd(); }
    // The zoom may change between events (a drag on the resize box, the host's scale): a menu
    // opened by the next event takes the one then.
    void dispatchEvents() override
    {
        followZoom();
        window->dispatchPending();
        paint();
    }
    void timerTick() override
    {
        followZoom();
        window->onTimer();
        paint();
    }
    void setFrame(CFrame* f) override
    {
        if (f == frame)
            return;
        dropTarget.reset();
        frame = f;
        if (frame)
            dropTarget = std::make_unique<DropTarget>(frame);
        releasePixels();
        damage = frame ? fullWindow() : CRect();
        followZoom();
    }
    void setSize(int width, int height) override
    {
        if (window->width() != width || window->height() != height)
            window->resize(width, height);
    }
    void setIdleHook(std::function<void()> hook) override
    {
        idleHook = std::move(hook);
        x11p::setModalTimerHook([] {
            for (X11Window* open : std::vector<X11Window*>(openWindows))
                if (open->idleHook)
                    open->idleHook();
        });
    }

private:
    void followZoom()
    {
        if (frame)
            window->setPopupScale(frameZoom(frame));
    }

    CRect fullWindow() const { return CRect(0, 0, window->width(), window->height()); }

    // The software road: what the frame asked to be redrawn, and what the server exposed.
    void paint()
    {
        if (!frame || !window || !window->isMapped() || drawsItself())
            return;
        CRect asked;
        if (frame->takeInvalidRect(asked))
            unite(asked);
        if (damage.isEmpty())
            return;
        const int width = std::max(1, int(frame->getWidth()));
        const int height = std::max(1, int(frame->getHeight()));
        if (!pixels || pixels->getWidth() != width || pixels->getHeight() != height) {
            releasePixels();
            pixels = new CDIB(width, height, false);
            damage = CRect(0, 0, width, height);
        }
        CRect area = damage;
        area.bound(CRect(0, 0, width, height));
        damage = CRect();
        if (area.isEmpty())
            return;
        {
            CViewTreeGuard tree(frame);
            auto* context = new CDIBDrawContext(pixels, nullptr, frame);
            context->setClipRect(area);
            frame->drawRect(context, area);
            context->forget();
        }
        window->putImage(*pixels, int(area.left), int(area.top), int(area.width()), int(area.height()),
                         int(area.left), int(area.top));
    }

    // An OpenGL frame has a surface of its own over the window and draws on its display link.
    bool drawsItself() const { return frame->isTypeOf("OGLFrame"); }

    void unite(const CRect& r)
    {
        if (r.isEmpty())
            return;
        if (damage.isEmpty())
            damage = r;
        else
            damage.unite(r);
    }

    void releasePixels()
    {
        if (pixels) {
            pixels->forget();
            pixels = nullptr;
        }
    }

    // ---- x11p::EditorWindowSink ------------------------------------------------------------------
    // The window's point handed to the frame, when there is one.
    template <typename Handle>
    void toFrame(double x, double y, Handle handle)
    {
        if (!frame)
            return;
        CPoint where(x, y);
        handle(where);
    }
    void mouseDown(double x, double y, CButtonState buttons) override
    {
        toFrame(x, y, [&](CPoint& where) { frame->onMouseDown(where, buttons); });
    }
    void mouseUp(double x, double y, CButtonState buttons) override
    {
        toFrame(x, y, [&](CPoint& where) { frame->onMouseUp(where, buttons); });
    }
    void mouseMoved(double x, double y, CButtonState buttons) override
    {
        toFrame(x, y, [&](CPoint& where) { frame->onMouseMoved(where, buttons); });
    }
    // The frame takes window points and, when it draws scaled, converts them itself; the
    // location it keeps is in its own units.
    void mouseEntered(double x, double y, CButtonState buttons) override
    {
        toFrame(x, y, [&](CPoint& where) {
            frame->onMouseEntered(where, buttons);
            frame->setCurrentMouseLocation(where, buttons);
        });
    }
    void mouseExited(double x, double y, CButtonState buttons) override
    {
        toFrame(x, y, [&](CPoint& where) {
            frame->onMouseExited(where, buttons);
            frame->setCurrentMouseLocation(where, buttons);
        });
    }
    void wheel(double x, double y, CMouseWheelAxis axis, float distance, CButtonState buttons) override
    {
        if (frame)
            frame->onWheel(CPoint(x, y), axis, distance, buttons);
    }
    bool keyDown(const VstKeyCode& key) override
    {
        AEffEditor* editor = editorOfFrame();
        VstKeyCode copy = key;
        return editor && editor->onKeyDown(copy);
    }
    bool keyUp(const VstKeyCode& key) override
    {
        AEffEditor* editor = editorOfFrame();
        VstKeyCode copy = key;
        return editor && editor->onKeyUp(copy);
    }
    void focusChanged(bool focused) override
    {
        if (frame && !focused)
            frame->notify(nullptr, kMsgLooseFocus);
    }
    void exposed(int x, int y, int width, int height) override { unite(CRect(x, y, x + width, y + height)); }
    void visibilityChanged(bool mapped) override
    {
        if (mapped && frame)
            unite(fullWindow());
    }
    int dragEnter(const x11p::DropItems& items, double x, double y) override
    {
        return dropTarget ? answer(dropTarget->draggingEntered(items, CPoint(x, y))) : 0;
    }
    int dragMove(const x11p::DropItems&, double x, double y) override
    {
        return dropTarget ? answer(dropTarget->draggingUpdated(CPoint(x, y))) : 0;
    }
    void dragLeave(const x11p::DropItems&) override
    {
        if (dropTarget)
            dropTarget->draggingExited();
    }
    bool drop(const x11p::DropItems&, double x, double y) override
    {
        return dropTarget && dropTarget->performDragOperation(CPoint(x, y));
    }

    static int answer(DropOperation operation)
    {
        switch (operation) {
        case DropOperation::None: return 0;
        case DropOperation::Move: return 1;
        case DropOperation::Copy: return 2;
        case DropOperation::Generic: return 3;
        }
        return 0;
    }

    AEffEditor* editorOfFrame() const { return frame ? dynamic_cast<AEffEditor*>(frame->getEditor()) : nullptr; }

    std::unique_ptr<x11p::EditorWindow> window;
    CFrame* frame = nullptr;
    std::unique_ptr<DropTarget> dropTarget;
    CDIB* pixels = nullptr;
    CRect damage;
    std::function<void()> idleHook;
};

class X11WindowFactory : public EditorWindowFactory {
public:
    std::unique_ptr<EditorWindow> create(const EditorWindowRequest& request, std::string& error) override
    {
        auto made = std::make_unique<X11Window>();
        if (!made->open(request, error))
            return nullptr;
        return made;
    }
};

} // namespace

EditorWindowFactory* platformEditorWindowFactory()
{
    static X11WindowFactory factory;
    return &factory;
}

} // namespace vst3wrap
