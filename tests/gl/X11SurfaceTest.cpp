// The window back end under a private Xvfb: a child window in a top-level parent, drawn with GL
// and read back from the X server.
#include "DisplayLink.h"
#include "GLTestSupport.h"
#include "SanitizerSuppressions.h"
#include "X11Surface.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>
// After gtest: Xlib defines None, Bool and Status as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace gltest;
using namespace std::chrono_literals;
using glp::CurrentScope;
using glp::PixelImage;
using glp::WindowConfig;
using glp::WindowSurface;

namespace {

struct Geometry {
    int x, y;
    unsigned width, height;
};

// Runs the window tests against one X server that the whole suite shares, while each test gets its
// own connection, parent window and surface. A test creates the surface as a child of `parent`,
// draws through GL, and then asks the X server for the window's geometry or pixels, so the result
// is checked from both sides. Teardown goes from the inside out: surface, parent, connection.
class X11SurfaceTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new XvfbServer;
        // A server that does not start is no failure: `server` stays null, `skipReason` keeps the
        // cause, and SetUp skips each test with it.
        if (!server->start("640x480x24", skipReason)) {
            delete server;
            server = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        if (!server)
            GTEST_SKIP() << "no X server for the window tests: " << skipReason;
        display = XOpenDisplay(server->displayName().c_str());
        ASSERT_NE(display, nullptr) << "cannot open " << server->displayName();
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 150, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
    }

    void TearDown() override
    {
        // The surface was created on this connection and its window is a child of `parent`, so it
        // goes before both.
        surface.reset();
        // gtest calls TearDown after a skipped or failed SetUp too, and `display` is then still
        // null.
        if (display) {
            XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
    }

    WindowSurface& makeSurface(int x, int y, int width, int height)
    {
        WindowConfig config;
        config.x = x;
        config.y = y;
        config.width = width;
        config.height = height;
        std::string error;
        surface = glp::createWindowSurface(display, parent, config, &error);
        EXPECT_TRUE(surface) << error;
        if (surface) {
            // Has to come after the creation: it looks only through modules that are already
            // loaded, and the driver comes in with EGL.
            keepGlDriverLoaded();
            // XGetImage fails on a window that is not viewable, so the child must be mapped before
            // serverPixels can read it.
            XMapWindow(display, surface->window());
            XSync(display, False);
        }
        return *surface;
    }

    // Clears to `background` with `fill` over the top-left quarter, reads the back buffer, swaps.
    PixelImage drawAndPresent(Rgb background, Rgb fill)
    {
        PixelImage image;
        CurrentScope scope(*surface);
        EXPECT_TRUE(scope.ok());
        int w = surface->pixelWidth(), h = surface->pixelHeight();
        pixelProjection(w, h);
        clearTo(background);
        quad(0, 0, w / 2.0f, h / 2.0f, fill);
        // Read before the flush, because the back buffer's contents are undefined after a swap.
        EXPECT_TRUE(surface->readPixels(image));
        surface->flush();
        // Waits until the server has handled the requests on this connection, so that a test which
        // reads the window next does not race them.
        XSync(display, False);
        return image;
    }

    // X gives the position relative to the parent window, so it compares directly with the frame a
    // test asked for, once that is multiplied by the backing scale.
    Geometry geometry(Window window)
    {
        Window root;
        int x = 0, y = 0;
        unsigned w = 0, h = 0, border = 0, depth = 0;
        XGetGeometry(display, window, &root, &x, &y, &w, &h, &border, &depth);
        return {x, y, w, h};
    }

    // What the X server shows in the window, as 0xAABBGGRR with alpha 0xFF.
    std::vector<uint32_t> serverPixels(Window window, unsigned& width, unsigned& height)
    {
        Geometry g = geometry(window);
        width = g.width;
        height = g.height;
        std::vector<uint32_t> pixels;
        XImage* image = XGetImage(display, window, 0, 0, g.width, g.height, AllPlanes, ZPixmap);
        // The size is already set at this point but the vector is empty, so callers must check the
        // vector before they index it.
        if (!image)
            return pixels;
        // Shifts the channel down by the number of zero bits below its mask. With a red mask of
        // 0xFF0000 that is 16, so kRed, stored as 0xDC141E, gives 0xDC, which is 220. The test for
        // a zero mask keeps the loop from running forever.
        auto channel = [](unsigned long pixel, unsigned long mask) {
            int shift = 0;
            while (mask && !(mask & 1)) {
                mask >>= 1;
                ++shift;
            }
            return static_cast<uint32_t>((pixel >> shift) & 0xFF);
        };
        // Rows are stored from the top without padding, so pixel (x, y) is at index y * width + x.
        for (unsigned y = 0; y < g.height; ++y)
            for (unsigned x = 0; x < g.width; ++x) {
                unsigned long p = XGetPixel(image, static_cast<int>(x), static_cast<int>(y));
                pixels.push_back(channel(p, image->red_mask) | channel(p, image->green_mask) << 8 |
                                 channel(p, image->blue_mask) << 16 | 0xFF000000u);
            }
        XDestroyImage(image);
        return pixels;
    }

    // Static because gtest builds a new fixture object for each test, while the server has to last
    // for the whole suite.
    static inline XvfbServer* server = nullptr;
    static inline std::string skipReason;
    Display* display = nullptr;
    Window parent = 0;
    std::unique_ptr<WindowSurface> surface;
};

} // namespace

TEST_F(X11SurfaceTest, ChildWindowOfTheParentShowsWhatWasDrawn)
{
    WindowSurface& s = makeSurface(10, 20, 40, 30);
    ASSERT_TRUE(surface);
    EXPECT_EQ(s.display(), display);
    ASSERT_NE(s.window(), 0u);
    Window root, parentOfChild;
    Window* children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(display, s.window(), &root, &parentOfChild, &children, &count));
    // Xlib allocates the list of children and leaves it to the caller to free; it is null when
    // there are none.
    if (children)
        XFree(children);
    EXPECT_EQ(parentOfChild, parent);
    Geometry g = geometry(s.window());
    EXPECT_EQ(g.x, 10);
    EXPECT_EQ(g.y, 20);
    EXPECT_EQ(g.width, 40u);
    EXPECT_EQ(g.height, 30u);

    PixelImage backBuffer = drawAndPresent(kBlue, kRed);
    ASSERT_EQ(backBuffer.width, 40);
    ASSERT_EQ(backBuffer.height, 30);
    EXPECT_EQ(backBuffer.pixel(0, 0), opaque(kRed));
    EXPECT_EQ(backBuffer.pixel(39, 29), opaque(kBlue));

    unsigned w = 0, h = 0;
    // The quarter of a 40 x 30 window covers columns 0 to 19 and rows 0 to 14. Its last pixel is
    // index 14 * 40 + 19 = 579, and its diagonal neighbour at 620 is already background.
    auto shown = serverPixels(s.window(), w, h);
    ASSERT_EQ(shown.size(), 40u * 30u);
    EXPECT_EQ(shown[0], opaque(kRed));              // top-left
    EXPECT_EQ(shown[14 * 40 + 19], opaque(kRed));   // last pixel of the quarter
    EXPECT_EQ(shown[15 * 40 + 20], opaque(kBlue));
    EXPECT_EQ(shown[29 * 40 + 39], opaque(kBlue));  // bottom-right
}

TEST_F(X11SurfaceTest, SetFrameAndBackingScaleMoveAndResizeTheWindow)
{
    struct Case {
        int x, y, width, height;
        float scale;
        Geometry expected;
    };
    // The scale multiplies the position as well as the size: (5, 6) at 2.0 becomes (10, 12). The
    // largest case ends at 130 x 112, inside the 200 x 150 parent, so nothing is clipped when the
    // pixels are read.
    const Case cases[] = {
        {5, 6, 60, 50, 1.0f, {5, 6, 60, 50}},
        {5, 6, 60, 50, 2.0f, {10, 12, 120, 100}},
        {0, 0, 30, 20, 1.5f, {0, 0, 45, 30}},
    };
    WindowSurface& s = makeSurface(10, 20, 40, 30);
    ASSERT_TRUE(surface);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.scale);
        // The scale is set first, so that setFrame places the window in the pixels of the new
        // scale.
        ASSERT_TRUE(s.setBackingScale(c.scale));
        ASSERT_TRUE(s.setFrame(c.x, c.y, c.width, c.height));
        XSync(display, False);
        Geometry g = geometry(s.window());
        EXPECT_EQ(g.x, c.expected.x);
        EXPECT_EQ(g.y, c.expected.y);
        EXPECT_EQ(g.width, c.expected.width);
        EXPECT_EQ(g.height, c.expected.height);

        PixelImage backBuffer = drawAndPresent(kGreen, kBlue);
        EXPECT_EQ(backBuffer.width, static_cast<int>(c.expected.width));
        EXPECT_EQ(backBuffer.height, static_cast<int>(c.expected.height));
        unsigned w = 0, h = 0;
        auto shown = serverPixels(s.window(), w, h);
        ASSERT_EQ(shown.size(), size_t(w) * h);
        ASSERT_EQ(w, c.expected.width);
        EXPECT_EQ(shown[0], opaque(kBlue));
        EXPECT_EQ(shown.back(), opaque(kGreen)); // the whole new size is drawn
    }
    ASSERT_TRUE(s.resize(25, 15)); // keeps the position
    XSync(display, False);
    Geometry g = geometry(s.window());
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.width, 38u); // 25 x 1.5 rounded
}

TEST_F(X11SurfaceTest, AParentThatIsNoWindowGivesNoSurfaceAndKeepsTheProcess)
{
    WindowConfig config;
    config.width = 10;
    config.height = 10;
    std::string error;
    // Xlib's default error handler ends the process on a bad window id, so getting past this call
    // shows that the error was caught on the way.
    EXPECT_EQ(glp::createWindowSurface(display, 0x7fff0001, config, &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(glp::createWindowSurface(nullptr, parent, config, &error), nullptr);
    EXPECT_EQ(glp::createWindowSurface(display, 0, config, &error), nullptr);
    XSync(display, False); // the connection still works
    EXPECT_TRUE(makeSurface(0, 0, 10, 10).window());
}

TEST_F(X11SurfaceTest, SurvivesAParentDestroyedBeforeIt)
{
    makeSurface(0, 0, 20, 20);
    ASSERT_TRUE(surface);
    drawAndPresent(kRed, kRed);
    // Destroying a parent destroys its children as well, so the surface is left with the id of a
    // window that no longer exists.
    XDestroyWindow(display, parent); // the host tears its window down first
    XSync(display, False);
    surface.reset(); // errors on the gone window must not reach the default handler
    // Gives makeSurface a live parent again, and TearDown a window that it can still destroy.
    parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 50, 50, 0, 0, 0);
    XSync(display, False);
    EXPECT_TRUE(makeSurface(0, 0, 10, 10).window());
}

TEST_F(X11SurfaceTest, ScreenSizeOfAWindow)
{
    glp::ScreenSize size = glp::screenSizeOf(display, parent);
    // The size comes from the "640x480x24" screen that SetUpTestSuite starts the server with.
    EXPECT_EQ(size.width, 640);
    EXPECT_EQ(size.height, 480);
    size = glp::screenSizeOf(display, 0x7fff0001);
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.height, 0);
    size = glp::screenSizeOf(nullptr, parent);
    EXPECT_EQ(size.width, 0);
}

// The display thread presents frames in the window while the main thread moves and resizes it;
// after a stop with the lock held, the main thread draws the last frame itself.
TEST_F(X11SurfaceTest, DisplayLinkPresentsWhileTheMainThreadResizes)
{
    WindowSurface& s = makeSurface(0, 0, 40, 30);
    ASSERT_TRUE(surface);
    // Declared before the link, so that a failed ASSERT, which returns early, destroys the link
    // and ends its ticks before the counters go away.
    std::atomic<int> frames{0}, refused{0};
    glp::ThreadDisplayLink link(120.0);
    link.bindLock(&s.contextLock());
    link.setCallback([&] {
        if (!s.makeCurrent()) {
            ++refused;
            return;
        }
        // The size is read again for each frame, since the main thread changes it between frames.
        pixelProjection(s.pixelWidth(), s.pixelHeight());
        clearTo(kGreen);
        s.flush();
        ++frames;
    });
    ASSERT_TRUE(link.start());
    for (int i = 0; i < 6; ++i) {
        std::this_thread::sleep_for(20ms);
        // The last round, i = 5, asks for 90 x 55 pixels, which is what the checks at the end
        // expect.
        ASSERT_TRUE(s.setFrame(i, i, 40 + 10 * i, 30 + 5 * i));
    }
    auto end = std::chrono::steady_clock::now() + 10s;
    while (frames.load() < 5 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    // With the lock held no frame can be half drawn, and a tick that waits for the lock gives up
    // when the link stops.
    s.lock();
    link.stop();
    s.unlock();
    EXPECT_GE(frames.load(), 5);
    EXPECT_EQ(refused.load(), 0);

    // Red differs from the green of the display thread, so the pixel read from the server must
    // come from this frame.
    PixelImage backBuffer = drawAndPresent(kRed, kRed);
    EXPECT_EQ(backBuffer.width, 90);
    EXPECT_EQ(backBuffer.height, 55);
    unsigned w = 0, h = 0;
    auto shown = serverPixels(s.window(), w, h);
    EXPECT_EQ(w, 90u);
    EXPECT_EQ(h, 55u);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), opaque(kRed));
}
