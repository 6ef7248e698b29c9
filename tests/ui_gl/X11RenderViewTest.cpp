// The render view in a real window under a private Xvfb: its surface is a mapped child window of
// the frame's window, the display link's frames reach the X server, moving and resizing the view
// move the window, and removing the view takes the window away.
#include <gtest/gtest.h>

#include "EditorWindow.h"
#include "GLTestScene.h"
#include "GLViewPlatform.h"
#include "OpenGLView.h"
#include "SanitizerSuppressions.h"
#include "XvfbServer.h"
// After gtest: Xlib defines None, Bool and Status as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

using namespace gltest;
using namespace std::chrono_literals;

namespace {

// Paints its whole rectangle in one known colour, so a test can tell from the server's pixels that
// a frame with this view in it has arrived.
class Filled : public CView {
public:
    Filled(const CRect& size, CColor colour) : CView(size), colour(colour) {}
    void draw(CDrawContext* context) override
    {
        context->setFillColor(colour);
        context->drawRect(size, kDrawFilled);
        // The override does not call CView's draw, so it clears the dirty flag itself.
        setDirty(false);
    }
    CColor colour;
};

class X11RenderViewTest : public testing::Test {
protected:
    // One server serves the whole suite. When it does not start, the pointer goes back to null,
    // and SetUp reads that as the sign to skip.
    static void SetUpTestSuite()
    {
        server = new XvfbServer;
        if (!server->start("640x480x24", skipReason)) {
            delete server;
            server = nullptr;
        }
    }
    // After a failed start the pointer is null here, and deleting null does nothing.
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        // A skip leaves display null. GoogleTest still calls TearDown, which relies on that null
        // to return early.
        if (!server)
            GTEST_SKIP() << "no X server: " << skipReason;
        display = XOpenDisplay(server->displayName().c_str());
        ASSERT_NE(display, nullptr);
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 300, 200, 0, 0, 0);
        XMapWindow(display, parent);
        // The round trip makes the server handle the create and map requests before other code,
        // possibly on another connection, uses the window's id.
        XSync(display, False);
        platform = std::make_unique<X11GLViewPlatform>(display);
        previous = setGLViewPlatform(platform.get());
    }
    // The previous platform goes back in first, while the connection that this test's platform was
    // built on is still open.
    void TearDown() override
    {
        if (!display)
            return;
        setGLViewPlatform(previous);
        XDestroyWindow(display, parent);
        XCloseDisplay(display);
    }

    // The direct child windows of parent, empty when there are none or the query fails. Xlib
    // allocates the list, so it is copied out and then released with XFree.
    std::vector<Window> children() const
    {
        Window root = 0, up = 0, *list = nullptr;
        unsigned count = 0;
        std::vector<Window> out;
        if (XQueryTree(display, parent, &root, &up, &list, &count)) {
            out.assign(list, list + count);
            if (list)
                XFree(list);
        }
        return out;
    }
    // What the server shows at (x, y) of the window, 0xAABBGGRR.
    uint32_t shown(Window window, int x, int y) const
    {
        XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
        // A pixel that was read has 0xFF in its top byte, so 0 cannot be mistaken for one.
        if (!image)
            return 0;
        const unsigned long p = XGetPixel(image, 0, 0);
        // Shifts the pixel down to the mask's lowest set bit. With a red mask of 0xFF0000 the
        // shift is 16, and 0xE62814 gives 0xE6, which is 230. Testing mask first keeps an empty
        // mask from looping for ever. The 0xFF fits the eight bits per channel of the 24-bit
        // screen.
        auto channel = [&](unsigned long mask) {
            int shift = 0;
            while (mask && !(mask & 1)) {
                mask >>= 1;
                ++shift;
            }
            return uint32_t((p >> shift) & 0xFF);
        };
        // Red ends in the low byte whatever the server's own layout: 230, 40, 20 becomes
        // 0xFF1428E6.
        const uint32_t c = channel(image->red_mask) | channel(image->green_mask) << 8 |
                           channel(image->blue_mask) << 16 | 0xFF000000u;
        XDestroyImage(image);
        return c;
    }

    static inline XvfbServer* server = nullptr;
    static inline std::string skipReason;
    // Null until SetUp has connected; TearDown has nothing to undo while it is.
    Display* display = nullptr;
    Window parent = 0;
    std::unique_ptr<X11GLViewPlatform> platform;
    GLViewPlatform* previous = nullptr;
};

} // namespace

TEST_F(X11RenderViewTest, TheViewIsAChildWindowThatShowsTheFramesAndGoesWithTheView)
{
    // Declared before the frame, so the lock outlives the frame and the render view that are given
    // its address.
    GLViewTreeLock treeLock;
    CFrame* frame = new CFrame(CRect(0, 0, 200, 120), reinterpret_cast<void*>(parent), nullptr);
    frame->setViewTreeLock(&treeLock);
    auto* render = new OGLRender(CRect(0, 0, 200, 120), nullptr, 0, frame, nullptr, 0);
    render->setViewTreeLock(&treeLock);
    frame->addView(render);
    ASSERT_TRUE(render->isCreated());
    keepGlDriverLoaded();
    // The cast checks the kind of surface as well: one that is not a window surface gives null and
    // ends the test here.
    auto* window = dynamic_cast<glp::WindowSurface*>(render->getSurface());
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(children(), std::vector<Window>{window->window()});
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window->window(), &attributes);
    EXPECT_EQ(attributes.map_state, IsViewable);
    EXPECT_TRUE(render->getDisplayLink()->isRunning());

    // Added while the link is already running. The test draws nothing itself, so the colour can
    // reach the window through the link's frames alone.
    frame->addView(new Filled(CRect(10, 10, 60, 40), CColor::fromRGBA(230, 40, 20)));
    // The display link draws and presents on its own thread.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Polls for at most ten seconds. Running out of time just ends the loop, and the check after
    // it reports the failure.
    while (shown(window->window(), 30, 20) != rgb(230, 40, 20) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(shown(window->window(), 30, 20), rgb(230, 40, 20));
    // This point lies outside the filled (10, 10) to (60, 40), so it shows the black behind the
    // views.
    EXPECT_EQ(shown(window->window(), 100, 80), rgb(0, 0, 0));

    render->setViewSize(CRect(20, 10, 140, 90));
    XSync(display, False);
    Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    // The position is relative to the parent window. The rectangle (20, 10, 140, 90) should
    // therefore give x 20, y 10, width 140 - 20 = 120 and height 90 - 10 = 80.
    XGetGeometry(display, window->window(), &root, &x, &y, &w, &h, &border, &depth);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 10);
    EXPECT_EQ(w, 120u);
    EXPECT_EQ(h, 80u);

    frame->removeView(render);
    XSync(display, False);
    // The frame is still alive at this point, so it is the removal of the view that has to take
    // the window away.
    EXPECT_TRUE(children().empty());
    frame->forget();
}

TEST_F(X11RenderViewTest, AnEditorWindowOfTheX11LayerGetsItsGLWindowFromTheBuiltInPlatform)
{
    setGLViewPlatform(nullptr); // the built-in one
    x11p::EditorWindowConfig config;
    config.parent = parent;
    config.width = 160;
    config.height = 100;
    // Names the test's private server, so the editor window opens there and its id means the same
    // window on this connection.
    config.displayName = server->displayName();
    config.installServices = false;
    std::string error;
    std::unique_ptr<x11p::EditorWindow> editorWindow = x11p::EditorWindow::create(config, nullptr, &error);
    ASSERT_TRUE(editorWindow) << error;
    XMapWindow(display, editorWindow->window()); // as the embedding host does
    XSync(display, False);
    {
        GLViewTreeLock treeLock;
        CFrame* frame = new CFrame(CRect(0, 0, 160, 100), editorWindow->systemWindow(), nullptr);
        frame->setViewTreeLock(&treeLock);
        auto* render = new OGLRender(CRect(0, 0, 160, 100), nullptr, 0, frame, nullptr, 0);
        render->setViewTreeLock(&treeLock);
        frame->addView(render);
        ASSERT_TRUE(render->isCreated());
        keepGlDriverLoaded();
        auto* window = dynamic_cast<glp::WindowSurface*>(render->getSurface());
        ASSERT_NE(window, nullptr);
        Window root = 0, up = 0, *list = nullptr;
        unsigned count = 0;
        ASSERT_TRUE(XQueryTree(display, window->window(), &root, &up, &list, &count));
        // Just the parent, in up, is wanted, but the list of children still has to be freed.
        if (list)
            XFree(list);
        EXPECT_EQ(up, Window(editorWindow->window()));
        frame->addView(new Filled(CRect(0, 0, 40, 30), CColor::fromRGBA(20, 200, 60)));
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (shown(window->window(), 10, 10) != rgb(20, 200, 60) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        EXPECT_EQ(shown(window->window(), 10, 10), rgb(20, 200, 60));
        frame->forget(); // the GL window goes before the editor window
    }
    editorWindow.reset();

    // A frame whose system window is nothing the platform knows gets no view.
    CFrame* stray = new CFrame(CRect(0, 0, 50, 50), reinterpret_cast<void*>(parent), nullptr);
    // The first test passes the same raw window id and gets a view, because an X11GLViewPlatform
    // is installed there. The built-in platform does not know the id, so creation has to fail
    // without harm to the frame.
    auto* view = new OGLRender(CRect(0, 0, 50, 50), nullptr, 0, stray, nullptr, 0);
    stray->addView(view);
    EXPECT_FALSE(view->isCreated());
    stray->forget();
}
