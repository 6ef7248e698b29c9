// The editor window in a fake host under Xvfb: embedding, input, resizing, drops, clipboard,
// cursor, drawing and the GL child.
#include "WindowFixture.h"

#include "CDIB.h"
#include "SanitizerSuppressions.h"
#include "TextField.h"
#include "X11Surface.h"
#include "X11Internal.h"

#include <GL/gl.h>

#include <atomic>
#include <thread>

namespace {

using namespace x11test;

// Adds nothing to the fixture. It gives these tests their suite name and DropTest a base to
// extend.
class EditorWindowTest : public WindowFixture {};

TEST_F(EditorWindowTest, StartsUnmappedWithTheEmbeddingProperties)
{
    editor = makeEditor(320, 200);
    ASSERT_TRUE(editor);
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(host, editor->window(), &attributes));
    EXPECT_EQ(attributes.map_state, IsUnmapped);
    EXPECT_EQ(attributes.width, 320);
    // The two values are the XEmbed version and flags. Flag bit 0 means "wants to be mapped" and
    // is still clear here.
    EXPECT_EQ(property(editor->window(), xembedInfo), (std::vector<long>{0, 0}));
    // The value is the highest XDND version the window speaks.
    EXPECT_EQ(property(editor->window(), XInternAtom(host, "XdndAware", False)), (std::vector<long>{5}));
    // The proxy property names the editor window itself. XDND sources look for this self-reference
    // before they believe a proxy.
    EXPECT_EQ(property(editor->window(), XInternAtom(host, "XdndProxy", False)),
              (std::vector<long>{long(editor->window())}));
    Window root = 0, parentOf = 0, *children = nullptr;
    unsigned count = 0;
    // Xlib allocates the list of children and the caller frees it. It is null when there are none,
    // hence the check.
    XQueryTree(host, editor->window(), &root, &parentOf, &children, &count);
    if (children)
        XFree(children);
    EXPECT_EQ(parentOf, parent);
}

TEST_F(EditorWindowTest, MapsItselfWhenTheHostSaysItIsEmbedded)
{
    editor = makeEditor(200, 100);
    ASSERT_TRUE(editor);
    // Message 0 is XEMBED_EMBEDDED_NOTIFY and carries the embedder's window as its data. It alone
    // makes the editor map itself, as the test does not call XMapWindow.
    sendXembed(editor->window(), 0, 0, long(parent));
    ASSERT_TRUE(pump([&] { return editor->isMapped(); }));
    EXPECT_TRUE(editor->isEmbedded());
    EXPECT_TRUE(sink.has("mapped"));
    // After mapping itself the editor has set the mapped flag, so the pair went from 0, 0 to 0, 1.
    EXPECT_EQ(property(editor->window(), xembedInfo), (std::vector<long>{0, 1}));
    sendXembed(editor->window(), 4); // FOCUS_IN
    ASSERT_TRUE(pump([&] { return sink.focus; }));
    sendXembed(editor->window(), 5); // FOCUS_OUT
    ASSERT_TRUE(pump([&] { return !sink.focus; }));
}

TEST_F(EditorWindowTest, MapsWhenItsXembedInfoAsksForIt)
{
    editor = makeEditor(200, 100);
    ASSERT_TRUE(editor);
    // Xlib takes format 32 data as an array of long, even where a long has 64 bits. An int32_t
    // array would be read wrongly there.
    long info[2] = {0, 1};
    XChangeProperty(host, editor->window(), xembedInfo, xembedInfo, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(info), 2);
    // Xlib buffers requests, and the flush makes sure the change leaves for the server before the
    // wait begins.
    XFlush(host);
    EXPECT_TRUE(pump([&] { return editor->isMapped(); }));
}

TEST_F(EditorWindowTest, AHostThatMapsItItselfIsFollowed)
{
    editor = makeEditor(200, 100);
    ASSERT_TRUE(editor);
    XMapWindow(host, editor->window());
    XFlush(host);
    ASSERT_TRUE(pump([&] { return editor->isMapped(); }));
    // Mapped and embedded are separate states: no XEmbed message came, so only the first is set.
    EXPECT_FALSE(editor->isEmbedded());
    // A click asks for the keyboard, which a host without XEmbed leaves to us.
    click(10, 10);
    EXPECT_TRUE(pump([&] { return sink.focus; }));
}

TEST_F(EditorWindowTest, PointerInputInToolkitTerms)
{
    editor = makeEditor(300, 200);
    ASSERT_TRUE(editor);
    embed();
    settle();
    // Whatever the embedding itself caused is dropped, so that the list holds the input below and
    // nothing earlier.
    sink.events.clear();
    click(20, 30);
    click(100, 40, 3);
    key(XK_Shift_L, true);
    click(50, 60);
    key(XK_Shift_L, false);
    key(XK_Control_L, true);
    click(50, 60, 2);
    key(XK_Control_L, false);
    // Input arrives asynchronously. The fourth release is the last event that matters, so all the
    // clicks are in the list once it is there.
    ASSERT_TRUE(pump([&] { return sink.count("up") == 4; }));
    // The last number adds up button and modifier bits: left is 2, middle 4, right 8, Shift 16 and
    // Control 32. A left click with Shift gives 2 + 16 = 18, a middle click with Control 4 + 32 =
    // 36. A release still names the button that was let go.
    const std::vector<std::string> expected = {"down 20 30 2", "up 20 30 2",   "down 100 40 8", "up 100 40 8",
                                               "down 50 60 18", "up 50 60 18", "down 50 60 36", "up 50 60 36"};
    std::vector<std::string> clicks;
    // Motion and other events may lie between the clicks, so they are filtered out before the
    // order is compared.
    for (const std::string& e : sink.events)
        if (e.rfind("down", 0) == 0 || e.rfind("up", 0) == 0)
            clicks.push_back(e);
    EXPECT_EQ(clicks, expected);
}

TEST_F(EditorWindowTest, DoubleClicksWithinTheInterval)
{
    editor = makeEditor(300, 200);
    ASSERT_TRUE(editor);
    embed();
    sink.events.clear();
    click(40, 40);
    click(41, 41); // the same place, at once: a double click
    click(41, 41); // a third is a single one again
    ASSERT_TRUE(pump([&] { return sink.count("up") == 3; }));
    EXPECT_TRUE(sink.has("down 40 40 2"));
    // 1026 is the double click bit 1024 plus the left button 2. One pixel of movement between the
    // clicks is still the same place.
    EXPECT_TRUE(sink.has("down 41 41 1026"));
    // The third click carries the plain 2, so a double click uses up its pair and does not chain
    // into another one.
    EXPECT_EQ(sink.count("down 41 41 2"), 1);
    sink.events.clear();
    click(40, 40);
    click(80, 40); // too far away
    ASSERT_TRUE(pump([&] { return sink.count("up") == 2; }));
    EXPECT_TRUE(sink.has("down 80 40 2"));
    sink.events.clear();
    // The previous click was at 80 40, too far away to pair with this one, so it starts a new
    // sequence.
    click(40, 40);
    // Without a condition the pump just runs for the given time. The 150 ms on top of the interval
    // keep the next click clearly outside it.
    pump(nullptr, int(x11p::EditorWindow::kDoubleClickMs) + 150);
    click(40, 40); // too late
    ASSERT_TRUE(pump([&] { return sink.count("up") == 2; }));
    EXPECT_EQ(sink.count("down 40 40 2"), 2);
}

TEST_F(EditorWindowTest, WheelMotionAndCrossings)
{
    editor = makeEditor(300, 200);
    ASSERT_TRUE(editor);
    embed();
    // The pointer has to start outside, or the move to 60 70 would cross no border and bring no
    // enter event.
    moveTo(400, 300); // outside the editor (inside the host)
    settle();
    sink.events.clear();
    moveTo(60, 70);
    ASSERT_TRUE(pump([&] { return sink.has("enter"); }));
    // X reports the wheel as buttons 4 to 7 for up, down, left and right. They are expected as y
    // +1, y -1, x -1 and x +1.
    for (unsigned b : {4u, 5u, 6u, 7u}) {
        button(b, true);
        button(b, false);
    }
    ASSERT_TRUE(pump([&] { return sink.count("wheel") == 4; }));
    EXPECT_TRUE(sink.has("wheel 60 70 y 1 0"));
    EXPECT_TRUE(sink.has("wheel 60 70 y -1 0"));
    EXPECT_TRUE(sink.has("wheel 60 70 x -1 0"));
    EXPECT_TRUE(sink.has("wheel 60 70 x 1 0"));
    EXPECT_EQ(sink.count("down"), 0); // wheel buttons are no clicks
    button(1, true);
    moveTo(90, 75);
    // Waits for the final position, as the server may report intermediate ones or the move may
    // take several rounds to arrive.
    ASSERT_TRUE(pump([&] { return sink.lastMove == std::make_pair(90.0, 75.0); }));
    // A move made with a button held has to name that button, which is what plug-in controls need
    // for dragging.
    EXPECT_EQ(sink.moveButtons, kLButton);
    button(1, false);
    moveTo(400, 300);
    EXPECT_TRUE(pump([&] { return sink.has("exit"); }));
}

TEST_F(EditorWindowTest, KeysBecomeVstKeyCodes)
{
    editor = makeEditor(300, 200);
    ASSERT_TRUE(editor);
    embed();
    sink.events.clear();
    tap(XK_a);
    tap(XK_a, XK_Shift_L);
    tap(XK_c, XK_Control_L);
    tap(XK_Return);
    tap(XK_F5);
    tap(XK_Left, XK_Shift_L);
    // Six taps, three of them with a modifier, make 6 + 3 = 9 presses and as many releases.
    ASSERT_TRUE(pump([&] { return sink.keys.size() >= 9 && sink.keyUps >= 9; }));
    // The modifier keys come as keys of their own.
    std::vector<VstKeyCode> modifiers, keys;
    // The conditional picks the list to append to, which splits modifier presses from the six real
    // keys and keeps the order within each.
    for (const VstKeyCode& k : sink.keys)
        (k.virt == VKEY_SHIFT || k.virt == VKEY_CONTROL ? modifiers : keys).push_back(k);
    EXPECT_EQ(modifiers.size(), 3u);
    sink.keys = keys;
    ASSERT_EQ(sink.keys.size(), 6u);
    // A key is either a character with virt 0 or a virtual key with character 0. Control with c
    // stays the letter 'c' plus a modifier and does not turn into a control character.
    auto is = [](const VstKeyCode& k, VstInt32 c, unsigned char v, unsigned char m) {
        return k.character == c && k.virt == v && k.modifier == m;
    };
    EXPECT_TRUE(is(sink.keys[0], 'a', 0, 0));
    EXPECT_TRUE(is(sink.keys[1], 'A', 0, MODIFIER_SHIFT));
    EXPECT_TRUE(is(sink.keys[2], 'c', 0, MODIFIER_CONTROL));
    EXPECT_TRUE(is(sink.keys[3], 0, VKEY_RETURN, 0));
    EXPECT_TRUE(is(sink.keys[4], 0, VKEY_F5, 0));
    EXPECT_TRUE(is(sink.keys[5], 0, VKEY_LEFT, MODIFIER_SHIFT));
}

TEST_F(EditorWindowTest, InputIsHeldBackWhileAModalOperationRuns)
{
    editor = makeEditor(300, 200);
    ASSERT_TRUE(editor);
    embed();
    sink.events.clear();
    {
        // The modal state lasts as long as this object, so the inner block decides when input is
        // accepted again.
        x11p::ModalScope modal;
        click(30, 30);
        tap(XK_a);
        // Nothing is expected, so there is no condition to wait for. The pause gives wrongly
        // delivered input time to show up.
        settle(200);
        EXPECT_EQ(sink.count("down"), 0);
        EXPECT_TRUE(sink.keys.empty());
    }
    click(30, 30);
    // The count is 1 and stays 1 in the check further down, so the click made during the modal
    // block was discarded and not replayed.
    EXPECT_TRUE(pump([&] { return sink.count("down") == 1; }));
    // The host's own modal state (XEmbed modality) holds input back too.
    sendXembed(editor->window(), 10);
    // Gives the editor time to handle the message before the click arrives, since the test depends
    // on that order.
    settle(50);
    click(30, 30);
    settle(150);
    EXPECT_EQ(sink.count("down"), 1);
    sendXembed(editor->window(), 11);
    settle(50);
    click(30, 30);
    EXPECT_TRUE(pump([&] { return sink.count("down") == 2; }));
}

TEST_F(EditorWindowTest, ResizeFromEitherSide)
{
    editor = makeEditor(300, 200);
    ASSERT_TRUE(editor);
    embed();
    sink.events.clear();
    ASSERT_TRUE(editor->resize(480, 370));
    // Checked with no pump in between: resize() tells the sink itself and does not wait for the
    // server.
    EXPECT_TRUE(sink.has("size 480 370"));
    settle();
    XWindowAttributes attributes{};
    XGetWindowAttributes(host, editor->window(), &attributes);
    EXPECT_EQ(attributes.width, 480);
    EXPECT_EQ(attributes.height, 370);
    EXPECT_EQ(sink.count("size"), 1); // the server's confirmation is not news
    // This time the host resizes the window behind the editor's back, so the new size has to come
    // from the server's event.
    XResizeWindow(host, editor->window(), 240, 185);
    XFlush(host);
    ASSERT_TRUE(pump([&] { return sink.has("size 240 185"); }));
    EXPECT_EQ(editor->width(), 240);
    // A width of 0 is refused, as X has no windows without an area.
    EXPECT_FALSE(editor->resize(0, 10));
}

TEST_F(EditorWindowTest, PixelBitmapsGoIntoTheWindow)
{
    editor = makeEditor(64, 48);
    ASSERT_TRUE(editor);
    embed();
    CDIB image(64, 48, false);
    image.fill(0xFF2060C0u); // 0xAARRGGBB
    // A red band over the full width in rows 10 to 19, on a background of another colour, so that
    // both copies below can be told apart from it.
    for (int y = 10; y < 20; ++y)
        for (int x = 0; x < 64; ++x)
            image.row(y)[x] = 0xFFFF0000u;
    ASSERT_TRUE(editor->putImage(image, 0, 0, 64, 48, 0, 0));
    // Takes 8 by 4 pixels from 0,10 in the image to 40,30 in the window, which covers x 40 to 47
    // and y 30 to 33. So 45,32 turns red while 50,32 keeps the background.
    ASSERT_TRUE(editor->putImage(image, 0, 10, 8, 4, 40, 30)); // part of a row: copied first
    settle(50);
    // The pixel read back has no alpha, so 0xFF2060C0 is compared as 0x2060C0.
    EXPECT_EQ(pixelAt(editor->window(), 5, 5), 0x2060C0ul);
    EXPECT_EQ(pixelAt(editor->window(), 5, 15), 0xFF0000ul);
    EXPECT_EQ(pixelAt(editor->window(), 45, 32), 0xFF0000ul);
    EXPECT_EQ(pixelAt(editor->window(), 50, 32), 0x2060C0ul);
}

TEST_F(EditorWindowTest, AGlSurfaceFillsTheWindowFromAChildOfItsOwn)
{
    editor = makeEditor(120, 80);
    ASSERT_TRUE(editor);
    embed();
    glp::SurfaceConfig config;
    std::string error;
    std::unique_ptr<x11p::GLWindow> gl = editor->createGLWindow(config, &error);
    ASSERT_TRUE(gl) << error;
    gltest::keepGlDriverLoaded();
    EXPECT_EQ(gl->surface().width(), 120);
    EXPECT_EQ(gl->surface().height(), 80);
    Window root = 0, parentOf = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(host, gl->surface().window(), &root, &parentOf, &children, &count);
    if (children)
        XFree(children);
    EXPECT_EQ(parentOf, editor->window());
    // A failed assertion in here leaves the lambda and not the test, which would then go on to the
    // pixel check.
    auto draw = [&] {
        glp::CurrentScope scope(gl->surface());
        ASSERT_TRUE(scope.ok());
        glViewport(0, 0, gl->surface().pixelWidth(), gl->surface().pixelHeight());
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Waits until the clear is really done before the surface is flushed to the screen.
        glFinish();
        gl->surface().flush();
    };
    draw();
    settle(100);
    // Drawn in the GL child but read through the editor window, which shows that the child is
    // mapped and covers it.
    EXPECT_EQ(pixelAt(editor->window(), 60, 40), 0x00FF00ul);
    // Pointer input in the GL child reaches the editor window.
    sink.events.clear();
    click(30, 20);
    EXPECT_TRUE(pump([&] { return sink.has("down 30 20 2"); }));
    // The child does not rely on the editor for its size here: both are resized, one after the
    // other.
    ASSERT_TRUE(gl->resizeToPixels(200, 150));
    editor->resize(200, 150);
    draw();
    settle(100);
    // The point 190,140 lies outside the former 120 by 80, so it is green only if the surface has
    // really grown.
    EXPECT_EQ(pixelAt(editor->window(), 190, 140), 0x00FF00ul);
    // The child goes first, while the editor window it lives in still exists.
    gl.reset();
}

// The drag source side of XDND on the host's connection, answering on the host's events.
class DragSource {
public:
    // The source is an input-only window outside the screen that owns XdndSelection. The given
    // type is the one target it announces and serves.
    DragSource(Display* display, std::string data, const char* type = "text/uri-list")
        : display(display), data(std::move(data))
    {
        window = XCreateWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                               CopyFromParent, 0, nullptr);
        auto atom = [&](const char* n) { return XInternAtom(display, n, False); };
        offered = atom(type);
        selection = atom("XdndSelection");
        XSetSelectionOwner(display, selection, window, CurrentTime);
    }
    // The server takes the selection away from a destroyed window, so the next test's source
    // starts without an owner left over.
    ~DragSource() { XDestroyWindow(display, window); }

    // Has to be installed as hostHandler before the drag starts. Otherwise the editor's request
    // for the data stays unanswered and the status replies are not counted.
    void handle(XEvent& e)
    {
        if (e.type == ClientMessage && e.xclient.window == window) {
            Atom t = e.xclient.message_type;
            if (t == XInternAtom(display, "XdndStatus", False)) {
                ++statuses;
                // In XdndStatus bit 0 of the second value says whether a drop would be accepted,
                // and the last value is the action the target chose.
                accepted = e.xclient.data.l[1] & 1;
                action = Atom(e.xclient.data.l[4]);
            } else if (t == XInternAtom(display, "XdndFinished", False)) {
                finished = true;
                // XdndFinished has the same accept bit, but its action is in the third value.
                finishedAccepted = e.xclient.data.l[1] & 1;
                finishedAction = Atom(e.xclient.data.l[2]);
            }
        } else if (e.type == SelectionRequest && e.xselectionrequest.owner == window) {
            const XSelectionRequestEvent& r = e.xselectionrequest;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = r.requestor;
            reply.xselection.selection = r.selection;
            reply.xselection.target = r.target;
            reply.xselection.time = r.time;
            // None tells the requestor that the conversion failed. It stays that way unless the
            // requested type is the one on offer.
            reply.xselection.property = None;
            if (r.target == offered) {
                XChangeProperty(display, r.requestor, r.property, offered, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
                reply.xselection.property = r.property;
            }
            // Counts refused requests too, so a test that expects 1 also rules out attempts with
            // other types.
            ++requests;
            XSendEvent(display, r.requestor, False, NoEventMask, &reply);
            XFlush(display);
        }
    }

    // The first value of each XDND message names the source window. A nonzero from replaces it,
    // which lets a test pose as another window.
    void send(Window target, const char* type, long l1, long l2, long l3, long l4, long from = 0)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = XInternAtom(display, type, False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = from ? from : long(window);
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[2] = l2;
        event.xclient.data.l[3] = l3;
        event.xclient.data.l[4] = l4;
        XSendEvent(display, target, False, NoEventMask, &event);
        XFlush(display);
    }
    // The top byte holds the protocol version, 5. Bit 0 is clear, which means that the types fit
    // into the message itself, and the first of the three slots is the only one used.
    void enter(Window target) { send(target, "XdndEnter", 5L << 24, long(offered), 0, 0); }
    void position(Window target, int rootX, int rootY, const char* action = "XdndActionCopy")
    {
        // XDND packs root coordinates into one value, x in the upper 16 bits and y in the lower:
        // 120,80 becomes 120 * 65536 + 80 = 7864400.
        send(target, "XdndPosition", 0, (long(rootX) << 16) | rootY, CurrentTime,
             long(XInternAtom(display, action, False)));
    }
    void drop(Window target) { send(target, "XdndDrop", 0, CurrentTime, 0, 0); }
    void leave(Window target) { send(target, "XdndLeave", 0, 0, 0, 0); }

    Display* display;
    std::string data;
    Window window = 0;
    Atom offered = 0, selection = 0;
    int statuses = 0, requests = 0;
    bool accepted = false, finished = false, finishedAccepted = false;
    Atom action = 0, finishedAction = 0;
};

class DropTest : public EditorWindowTest {
protected:
    void SetUp() override
    {
        EditorWindowTest::SetUp();
        // A skip in the base SetUp ends that function but not this one, so without the check the
        // editor would be created in a skipped test.
        if (IsSkipped())
            return;
        editor = makeEditor(300, 200);
        ASSERT_TRUE(editor);
        embed();
        // Drag positions are sent in root coordinates and the editor reports them in its own, so
        // the tests add this origin to each point.
        editor->screenPosition(originX, originY);
    }
    int originX = 0, originY = 0;
};

TEST_F(DropTest, AFileDroppedOnTheEditor)
{
    // Three entries, of which the web address is no local file. %20 has to come out as a space in
    // the first path.
    DragSource source(host, "file:///tmp/a%20b.scl\r\nhttp://example.org/x.scl\r\nfile:///tmp/c.tun\r\n");
    hostHandler = [&](XEvent& e) { source.handle(e); };
    source.enter(editor->window());
    source.position(editor->window(), originX + 120, originY + 80);
    ASSERT_TRUE(pump([&] { return source.statuses == 1; }));
    EXPECT_TRUE(source.accepted);
    EXPECT_EQ(source.action, XInternAtom(host, "XdndActionCopy", False));
    // The sink hears of the drag with the first position and not with XdndEnter, which carries no
    // coordinates.
    EXPECT_TRUE(sink.has("drag enter 120 80"));
    ASSERT_EQ(sink.dragItems.size(), 2u);
    EXPECT_EQ(sink.dragItems[0].filePath, "/tmp/a b.scl");
    EXPECT_EQ(sink.dragItems[1].filePath, "/tmp/c.tun");
    source.position(editor->window(), originX + 130, originY + 90);
    ASSERT_TRUE(pump([&] { return source.statuses == 2; }));
    EXPECT_TRUE(sink.has("drag move"));
    EXPECT_EQ(source.requests, 1); // the data is asked for once per drag
    source.drop(editor->window());
    ASSERT_TRUE(pump([&] { return source.finished; }));
    EXPECT_TRUE(source.finishedAccepted);
    EXPECT_EQ(source.finishedAction, XInternAtom(host, "XdndActionCopy", False));
    EXPECT_EQ(sink.dropped.size(), 2u);
}

TEST_F(DropTest, ARefusedDropAndALeave)
{
    DragSource source(host, "file:///tmp/x.txt\r\n");
    hostHandler = [&](XEvent& e) { source.handle(e); };
    // With 0 the sink refuses the drag, and the editor has to pass that on in its status.
    sink.dragAnswer = 0;
    source.enter(editor->window());
    source.position(editor->window(), originX + 10, originY + 10);
    ASSERT_TRUE(pump([&] { return source.statuses == 1; }));
    EXPECT_FALSE(source.accepted);
    source.leave(editor->window());
    // The sink was told of the drag although it refused it, so it is also told that the drag has
    // left.
    ASSERT_TRUE(pump([&] { return sink.has("drag leave"); }));
    EXPECT_FALSE(sink.has("drop"));
}

TEST_F(DropTest, FilesAreNeverMoved)
{
    // A move would let a file manager delete the file it gave us.
    DragSource source(host, "file:///tmp/a.scl\r\n");
    hostHandler = [&](XEvent& e) { source.handle(e); };
    sink.dragAnswer = 1;
    source.enter(editor->window());
    source.position(editor->window(), originX + 10, originY + 10, "XdndActionMove");
    ASSERT_TRUE(pump([&] { return source.statuses == 1; }));
    EXPECT_TRUE(source.accepted);
    EXPECT_EQ(source.action, XInternAtom(host, "XdndActionCopy", False));
}

TEST_F(DropTest, ADropWithNoLocalFileIsRefusedWithoutAskingTheEditor)
{
    // The second entry is a file URI, but it names another machine, so neither entry gives a path
    // that could be opened here.
    DragSource source(host, "http://example.org/a.scl\r\nfile://elsewhere/b.scl\r\n");
    hostHandler = [&](XEvent& e) { source.handle(e); };
    source.enter(editor->window());
    source.position(editor->window(), originX + 10, originY + 10);
    ASSERT_TRUE(pump([&] { return source.statuses == 1; }));
    EXPECT_FALSE(source.accepted);
    EXPECT_EQ(sink.count("drag enter"), 0);
}

TEST_F(DropTest, TextDrops)
{
    // The bytes C3 A9 are the UTF-8 form of é, and the type offered names that encoding.
    DragSource source(host, "caf\xC3\xA9", "text/plain;charset=utf-8");
    hostHandler = [&](XEvent& e) { source.handle(e); };
    source.enter(editor->window());
    source.position(editor->window(), originX + 10, originY + 10);
    ASSERT_TRUE(pump([&] { return source.statuses == 1; }));
    ASSERT_EQ(sink.dragItems.size(), 1u);
    EXPECT_TRUE(sink.dragItems[0].hasText);
    EXPECT_EQ(sink.dragItems[0].text, "café");
}

TEST_F(DropTest, MessagesFromAnotherWindowThanTheSourceAreIgnored)
{
    DragSource source(host, "file:///tmp/a.scl\r\n");
    hostHandler = [&](XEvent& e) { source.handle(e); };
    source.enter(editor->window());
    source.position(editor->window(), originX + 10, originY + 10);
    ASSERT_TRUE(pump([&] { return source.statuses == 1; }));
    // A drop claiming to come from another window does nothing.
    source.send(editor->window(), "XdndDrop", 0, CurrentTime, 0, 0, long(parent));
    // Time for the forged drop to arrive, as there is no reply to wait for.
    settle(150);
    EXPECT_FALSE(sink.has("drop"));
    source.drop(editor->window());
    EXPECT_TRUE(pump([&] { return source.finished; }));
    // The real source can still finish its drop, so the forged message has not ended the drag.
    EXPECT_TRUE(sink.has("drop"));
}

TEST_F(DropTest, DropsAreRefusedWhileAModalOperationRuns)
{
    DragSource source(host, "file:///tmp/a.scl\r\n");
    hostHandler = [&](XEvent& e) { source.handle(e); };
    // Lives until the end of the test, so the whole drag takes place in the modal state.
    x11p::ModalScope modal;
    source.enter(editor->window());
    source.position(editor->window(), originX + 10, originY + 10);
    ASSERT_TRUE(pump([&] { return source.statuses == 1; }));
    EXPECT_FALSE(source.accepted);
    EXPECT_EQ(sink.count("drag enter"), 0);
}

TEST_F(EditorWindowTest, ClipboardBetweenEditorsAndWithOtherClients)
{
    editor = makeEditor(100, 100);
    ASSERT_TRUE(editor);
    embed();
    // A sink of its own keeps the second window's events out of the fixture's.
    RecordingSink otherSink;
    x11p::EditorWindowConfig config;
    config.parent = parent;
    config.displayName = server->displayName();
    auto other = x11p::EditorWindow::create(config, &otherSink);
    ASSERT_TRUE(other);
    editor->clipboard().setText("h\xC3\xA9llo");
    std::string text;
    ASSERT_TRUE(other->clipboard().getText(text)); // in this process: answered at once
    EXPECT_EQ(text, "héllo");

    // Another client asks the editor for the clipboard.
    Atom clipboard = XInternAtom(host, "CLIPBOARD", False), utf8 = XInternAtom(host, "UTF8_STRING", False);
    Atom into = XInternAtom(host, "TEST_PASTE", False);
    bool answered = false;
    std::string pasted;
    hostHandler = [&](XEvent& e) {
        // A failed conversion comes back with the property None and does not match. The wait below
        // then runs out and the test fails.
        if (e.type == SelectionNotify && e.xselection.property == into) {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            // The length is in units of 4 bytes, so up to 4096 bytes are read. True deletes the
            // property once it has been read completely.
            XGetWindowProperty(host, parent, into, 0, 1024, True, AnyPropertyType, &type, &format, &count, &after, &data);
            if (data) {
                pasted.assign(reinterpret_cast<char*>(data), count);
                XFree(data);
            }
            answered = true;
        }
    };
    XConvertSelection(host, clipboard, utf8, into, parent, CurrentTime);
    // The editor answers from its own event handling on this same thread, so both sides have to be
    // pumped while waiting.
    ASSERT_TRUE(pump([&] { return answered; }));
    EXPECT_EQ(pasted, "héllo");

    // The editor pastes what another client owns (served from a thread of its own).
    std::atomic<bool> serving{true}, owned{false};
    // getText() waits for the owner's reply without the test's pump running, so the owner has to
    // answer from another thread. It opens its own connection. The atom from the host's connection
    // is valid there too, since atoms belong to the server.
    std::thread owner([&] {
        Display* d = XOpenDisplay(server->displayName().c_str());
        Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(d, clipboard, w, CurrentTime);
        // The round trip makes sure the server has recorded the new owner before the flag lets the
        // main thread ask for the text.
        XSync(d, False);
        owned = true;
        while (serving) {
            while (XPending(d) > 0) {
                XEvent e;
                XNextEvent(d, &e);
                if (e.type != SelectionRequest)
                    continue;
                XSelectionRequestEvent& r = e.xselectionrequest;
                XEvent reply{};
                reply.xselection.type = SelectionNotify;
                reply.xselection.requestor = r.requestor;
                reply.xselection.selection = r.selection;
                reply.xselection.target = r.target;
                reply.xselection.property = None;
                if (r.target == XInternAtom(d, "UTF8_STRING", False)) {
                    const char text[] = "from \xE2\x82\xAC";
                    // The length leaves out the terminating zero: five characters of "from " and
                    // three bytes for the euro sign make 8.
                    XChangeProperty(d, r.requestor, r.property, r.target, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(text), int(sizeof text - 1));
                    reply.xselection.property = r.property;
                }
                XSendEvent(d, r.requestor, False, NoEventMask, &reply);
                XFlush(d);
            }
            // Sleeping between polls, and not blocking in XNextEvent, lets the thread notice that
            // serving has become false.
            usleep(2000);
        }
        XDestroyWindow(d, w);
        XCloseDisplay(d);
    });
    while (!owned)
        usleep(1000);
    text.clear();
    EXPECT_TRUE(editor->clipboard().getText(text));
    EXPECT_EQ(text, "from €");
    // Has to come before join(), or the thread would go on polling and join() would not return.
    serving = false;
    owner.join();
    other.reset();
}

TEST_F(EditorWindowTest, ACallbackMayDestroyTheWindow)
{
    editor = makeEditor(100, 100);
    ASSERT_TRUE(editor);
    embed();
    // Runs inside dispatchPending() of the very window it destroys, with the second click possibly
    // still waiting. That call has to return without touching the object again.
    sink.onDown = [&] { editor.reset(); };
    click(10, 10);
    click(20, 20);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // The loop looks at the pointer before each call, since the callback may have emptied it in
    // the round before.
    while (editor && std::chrono::steady_clock::now() < deadline) {
        editor->dispatchPending();
        usleep(2000);
    }
    EXPECT_FALSE(editor);
    sink.onDown = nullptr;
}

// At namespace scope because Xlib takes a plain function as error handler, which cannot capture a
// counter.
int hostErrors = 0;
int countHostErrors(Display*, XErrorEvent*)
{
    ++hostErrors;
    return 0;
}

TEST_F(EditorWindowTest, TheHostMayDestroyItsWindowFirst)
{
    // The host's own error handler keeps getting the errors of its connection, and none of ours.
    auto* before = XSetErrorHandler(&countHostErrors);
    // Created after the handler is set, so that an editor taking over the process-wide handler
    // would show up in the counts below.
    editor = makeEditor(100, 100);
    ASSERT_TRUE(editor);
    embed();
    XDestroyWindow(host, parent);
    // The server destroys the editor's window along with its parent. The round trip makes sure
    // this has happened before the editor's next requests.
    XSync(host, False);
    // Before the editor has heard of it: these requests fail on the server.
    editor->setCursorShape(kCursorHand);
    CDIB image(10, 10, false);
    editor->putImage(image, 0, 0, 10, 10, 0, 0);
    editor->resize(50, 50);
    pump(nullptr, 100);
    editor->setCursorHidden(true);
    editor->putImage(image, 0, 0, 10, 10, 0, 0);
    editor.reset(); // no X error ends the process
    EXPECT_EQ(hostErrors, 0);
    // No window has this id, so the request fails with BadWindow. The error arrives later, and the
    // XSync below brings it in before the count is checked.
    XMapWindow(host, 0x7FFFFFF1); // the host's own mistake still reaches its handler
    XSync(host, False);
    EXPECT_EQ(hostErrors, 1);
    XSetErrorHandler(before);
    // The fixture's parent was destroyed above, so it gets a live window again.
    parent = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 10, 10, 0, 0, 0);
}

TEST_F(EditorWindowTest, ANonWindowParentIsRefused)
{
    x11p::EditorWindowConfig config;
    // An id that no client has created a window for, so the failure has to be found by asking the
    // server.
    config.parent = 0x7FFFFFF0;
    config.displayName = server->displayName();
    std::string error;
    EXPECT_FALSE(x11p::EditorWindow::create(config, &sink, &error));
    EXPECT_FALSE(error.empty());
    config.parent = 0;
    EXPECT_FALSE(x11p::EditorWindow::create(config, &sink, &error));
}

TEST_F(EditorWindowTest, SystemWindowsNameOpenWindowsOnly)
{
    editor = makeEditor(100, 100);
    ASSERT_TRUE(editor);
    EXPECT_EQ(x11p::EditorWindow::fromSystemWindow(editor->systemWindow()), editor.get());
    // Two forms are understood: the pointer from systemWindow() and the bare X window id stored in
    // a pointer.
    EXPECT_EQ(x11p::EditorWindow::fromSystemWindow(reinterpret_cast<void*>(uintptr_t(editor->window()))), editor.get());
    int unrelated = 0;
    EXPECT_EQ(x11p::EditorWindow::fromSystemWindow(&unrelated), nullptr);
    void* gone = editor->systemWindow();
    editor.reset();
    // The old value now refers to a closed window, so the answer has to come from a lookup among
    // the open ones.
    EXPECT_EQ(x11p::EditorWindow::fromSystemWindow(gone), nullptr);
}

} // namespace
