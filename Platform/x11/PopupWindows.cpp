// The windows this layer draws itself: popup menus and alerts, each an override-redirect window
// on the editor window's connection, painted in software and put with XPutImage, run in a nested
// wait until answered.
#include "DesktopServices.h"
#include "X11Internal.h"

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "CDIB.h"
#include "MenuModel.h"
#include "Painter.h"
#include "XErrorTrap.h"

namespace x11p {

namespace {

// Shared by the menus and alerts of this module. It is called once per window, after the first
// paint that an Expose event asked for.
PopupObserver popupObserver;

// A width of 0 stands for an unknown size; menus and alerts then skip fitting themselves onto the
// screen.
struct Screen {
    int width = 0, height = 0;
};

Screen screenOf(EditorWindow::Impl& owner)
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(owner.display, owner.root, &attributes))
        return {};
    return {attributes.width, attributes.height};
}

// An override-redirect window of the root at a place on the screen.
Window makePopup(EditorWindow::Impl& owner, int x, int y, int width, int height, long eventMask, const char* type)
{
    XSetWindowAttributes attributes{};
    // The window manager neither places, decorates nor focuses such a window. That is why the menu
    // grabs the input and the alert sets the focus itself.
    attributes.override_redirect = True;
    attributes.save_under = True;
    attributes.background_pixel = WhitePixel(owner.display, DefaultScreen(owner.display));
    // The default border is copied from the parent and requires the same depth; a plain pixel does
    // not depend on it.
    attributes.border_pixel = 0;
    attributes.event_mask = eventMask;
    // X refuses a window with a side of 0, hence the minimum of 1.
    Window w = XCreateWindow(owner.display, owner.root, x, y, unsigned(std::max(1, width)),
                             unsigned(std::max(1, height)), 0, owner.depth, InputOutput, owner.visual,
                             CWOverrideRedirect | CWSaveUnder | CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
    // What it is, for compositors and window managers that look.
    Atom windowType = XInternAtom(owner.display, "_NET_WM_WINDOW_TYPE", False);
    // Xlib takes format 32 data as an array of long-sized items. An Atom has that size, so its own
    // address serves as a list of one.
    Atom value = XInternAtom(owner.display, type, False);
    XChangeProperty(owner.display, w, windowType, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&value),
                    1);
    XMapRaised(owner.display, w);
    return w;
}

// The position is the one asked for on the screen, in pixels, and the window is already mapped and
// painted.
void notifyObserver(PopupKind kind, Window w, int x, int y, int width, int height)
{
    if (popupObserver) {
        PopupObserver observer = popupObserver; // it may replace itself
        observer(kind, w, x, y, width, height);
    }
}

// Menus and alerts of a window: the interface scale times the window's zoom.
float drawnScale(const EditorWindow::Impl& owner)
{
    return float(double(interfaceScale()) * owner.popupScale);
}

// The order matters: once the shared token reads false the owner must not be touched, not even to
// look at destroyed.
bool ownerAlive(const std::shared_ptr<bool>& token, EditorWindow::Impl* owner)
{
    return *token && !owner->destroyed;
}

// ---- menus ------------------------------------------------------------------------------------

class PopupMenu {
public:
    // The request is kept by reference and the navigator points into its items, so the caller's
    // request must stay unchanged until the menu is gone.
    PopupMenu(EditorWindow::Impl& owner, const appkit::PopupMenuRequest& request)
        : owner(owner), request(request), navigator(request.items, request.currentIndex),
          font(interfaceFont()), metrics(menuMetrics(drawnScale(owner)))
    {
    }

    ~PopupMenu()
    {
        // Without a live owner there is no display to talk to, so grabs and windows are left
        // alone.
        if (!*token)
            return;
        // Windows may have gone in the meantime; the trap keeps such X errors from reaching the
        // host's handler.
        XErrorTrap trap(owner.display);
        if (grabbedPointer)
            XUngrabPointer(owner.display, owner.lastTime);
        if (grabbedKeyboard)
            XUngrabKeyboard(owner.display, owner.lastTime);
        for (Level& level : levels)
            XDestroyWindow(owner.display, level.window);
        // Nobody may use the connection for a while after this, so the requests are sent out now.
        XFlush(owner.display);
    }

    // Shows the menu and handles events until the navigator leaves the Open state or the owner
    // goes. A cancelled menu, an empty one and a lost owner all answer the untouched result, with
    // nothing chosen.
    appkit::PopupMenuResult run()
    {
        appkit::PopupMenuResult result;
        if (request.items.empty())
            return result;
        ModalScope modal;
        // The first window must exist before grab(), which grabs onto it.
        sync();
        grab();
        while (ownerAlive(token, &owner) && navigator.outcome() == MenuNavigator::Outcome::Open) {
            modalWait(50, owner.display, [this](XEvent& event) { return handle(event); });
            // Events handled during the wait can close the editor. Its display must not be used
            // after that, so this is tested before sync; the loop condition does the same after
            // the timer hook.
            if (!ownerAlive(token, &owner))
                return result;
            sync();
            runModalTimerHook();
        }
        if (navigator.outcome() == MenuNavigator::Outcome::Chosen) {
            result.chosen = true;
            result.path = navigator.chosenPath();
        }
        return result;
    }

private:
    // The window side of one navigator level; the index in levels is the navigator's level number.
    struct Level {
        Window window = 0;
        int x = 0, y = 0;
        MenuLayout layout;
        const std::vector<appkit::MenuItem>* items = nullptr;
        // Starts at -2, which is neither a row nor the -1 for no highlight, so that a new level is
        // always painted by the next sync.
        int painted = -2; // the highlight last painted
        bool announced = false;
    };

    // Opens and closes level windows to match the navigator, and repaints changed highlights.
    void sync()
    {
        while (int(levels.size()) > navigator.depth()) {
            XDestroyWindow(owner.display, levels.back().window);
            levels.pop_back();
        }
        while (int(levels.size()) < navigator.depth())
            openLevel(int(levels.size()));
        for (size_t i = 0; i < levels.size(); ++i)
            if (levels[i].painted != navigator.hovered(int(i)))
                paint(int(i));
        // The loop waits next, so the drawing is sent off first.
        XFlush(owner.display);
    }

    void openLevel(int index)
    {
        Level level;
        level.items = &navigator.items(index);
        level.layout = layoutMenu(*level.items, font, metrics);
        const Screen screen = screenOf(owner);
        const int w = level.layout.width, h = level.layout.height;
        if (index == 0) {
            int originX = 0, originY = 0;
            owner.owner.screenPosition(originX, originY);
            // The request is in points of the editor and is scaled by the window's own factor, not
            // by the menu's drawing scale. An origin of 100 and an x of 20 at 1.5 give 130.
            const double scale = owner.pixelsPerPoint;
            int x = originX + int(std::lround(request.x * scale));
            int y = originY + int(std::lround(request.y * scale));
            // The current entry goes where the menu was asked to open.
            int current = navigator.hovered(0);
            // In rows of 22 with a padding of 4 the third entry starts at 48, so the menu moves up
            // by 48 and that entry's top lands on the requested y.
            if (current >= 0)
                y -= level.layout.rowTop[size_t(current)];
            level.x = x;
            level.y = y;
        } else {
            // This reference is valid only until the push_back at the end, which may move the
            // levels.
            const Level& parent = levels[size_t(index - 1)];
            const int row = navigator.hovered(index - 1);
            // The submenu overlaps its parent by 2 pixels, so the pointer can cross without a gap.
            // A parent at 100 with width 120 puts it at 218; opened to the left with width 90, it
            // starts at 12 and ends at 102.
            level.x = parent.x + parent.layout.width - 2;
            if (screen.width > 0 && level.x + w > screen.width)
                level.x = parent.x - w + 2; // no room on the right: open to the left
            // Taking off the padding brings the submenu's first row level with the parent row.
            // With the parent at 50, the row at 26 and a padding of 4, the window is at 72 and its
            // first row at 76.
            level.y = parent.y + (row >= 0 ? parent.layout.rowTop[size_t(row)] : 0) - metrics.padding;
        }
        if (screen.width > 0) {
            // The outer max wins, so a menu larger than the screen starts at 0 and is cut off at
            // the right or bottom.
            level.x = std::max(0, std::min(level.x, screen.width - w));
            level.y = std::max(0, std::min(level.y, screen.height - h));
        }
        level.window = makePopup(owner, level.x, level.y, w, h,
                                 ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                                     StructureNotifyMask,
                                 "_NET_WM_WINDOW_TYPE_POPUP_MENU");
        levels.push_back(std::move(level));
    }

    // Draws the whole level afresh and records the highlight, which keeps sync from painting it
    // again until that changes. An Expose comes here whatever was recorded.
    void paint(int index)
    {
        Level& level = levels[size_t(index)];
        const int hovered = navigator.hovered(index);
        CDIB image(level.layout.width, level.layout.height, false);
        paintMenu(image, *level.items, level.layout, hovered, font, metrics);
        putPixels(owner.display, level.window, owner.gc, owner.visual, owner.depth, image, 0, 0, level.layout.width,
                  level.layout.height, 0, 0);
        level.painted = hovered;
    }

    // Tries both grabs up to 20 times, 10 ms apart, and repeats only the one still missing. This
    // blocks the thread for about 200 ms at worst. If a grab cannot be had the menu runs without
    // it, and the flags tell the destructor what to release.
    void grab()
    {
        if (levels.empty())
            return;
        const Window w = levels[0].window;
        // Waits until the server has handled the mapping, since a grab needs a viewable window.
        XSync(owner.display, False);
        // The button that opened the menu may still be held: the grab of the editor window passes
        // to the menu. Another client's grab (a host's own menu) may need a moment to end.
        for (int attempt = 0; attempt < 20 && !(grabbedPointer && grabbedKeyboard); ++attempt) {
            if (!grabbedPointer)
                grabbedPointer = XGrabPointer(owner.display, w, False,
                                              ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                                              GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
            if (!grabbedKeyboard)
                grabbedKeyboard =
                    XGrabKeyboard(owner.display, w, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
            if (!(grabbedPointer && grabbedKeyboard))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // The level and entry under a point on the screen; level -1 outside every menu.
    void hit(int rootX, int rootY, int& level, int& row) const
    {
        // Goes from the deepest level up because submenus lie over the edge of their parents.
        // Screen coordinates are needed, as the pointer grab reports events relative to the first
        // menu window whichever level the pointer is over. On a level's padding, level is set and
        // row is -1.
        for (int i = int(levels.size()) - 1; i >= 0; --i) {
            const Level& l = levels[size_t(i)];
            int x = rootX - l.x, y = rootY - l.y;
            if (x >= 0 && y >= 0 && x < l.layout.width && y < l.layout.height) {
                level = i;
                row = l.layout.rowAt(x, y);
                return;
            }
        }
        level = row = -1;
    }

    bool isOurs(Window w) const
    {
        return std::any_of(levels.begin(), levels.end(), [w](const Level& l) { return l.window == w; });
    }

    // Answers true for events the menu has taken. Pointer and key events are taken whatever window
    // they name, because the menu has the input while it is open; Expose and other events only if
    // they concern one of its windows.
    bool handle(XEvent& event)
    {
        switch (event.type) {
        case Expose:
            if (isOurs(event.xexpose.window)) {
                for (size_t i = 0; i < levels.size(); ++i)
                    if (levels[i].window == event.xexpose.window) {
                        // The count tells how many Expose events still follow for the window;
                        // waiting for 0 paints once for the whole series.
                        if (event.xexpose.count == 0) {
                            paint(int(i));
                            if (!levels[i].announced) {
                                levels[i].announced = true;
                                notifyObserver(PopupKind::Menu, levels[i].window, levels[i].x, levels[i].y,
                                               levels[i].layout.width, levels[i].layout.height);
                            }
                        }
                    }
                return true;
            }
            return false;
        case MotionNotify: {
            owner.lastTime = event.xmotion.time;
            int level = -1, row = -1;
            hit(event.xmotion.x_root, event.xmotion.y_root, level, row);
            // Outside the menus the highlight is left as it is. Over padding the row is -1, which
            // lets the navigator drop the highlight of the deepest level.
            if (level >= 0) {
                navigator.pointerOver(level, row);
                if (row >= 0)
                    moved = true;
            }
            return true;
        }
        case ButtonPress: {
            owner.lastTime = event.xbutton.time;
            // Wheel buttons are swallowed, so that scrolling outside the menu does not count as a
            // click that cancels it.
            if (event.xbutton.button > 3)
                return true; // the wheel
            int level = -1, row = -1;
            hit(event.xbutton.x_root, event.xbutton.y_root, level, row);
            if (level < 0) {
                navigator.cancel(); // a click outside every menu
                return true;
            }
            pressed = true;
            // A submenu opens on the press. An ordinary entry is just highlighted, because
            // activate would choose it at once, and choosing waits for the release.
            if (row >= 0 && opensSubmenu(navigator.items(level)[size_t(row)]))
                navigator.activate(level, row);
            else
                navigator.pointerOver(level, row);
            return true;
        }
        // A click that opens the menu often ends inside it: its release arrives with pressed and
        // moved both false and is ignored, so the menu stays. After a drag over an entry, or a
        // press within the menu, the release chooses the entry under the pointer. A release
        // elsewhere changes nothing.
        case ButtonRelease: {
            owner.lastTime = event.xbutton.time;
            if (event.xbutton.button > 3)
                return true;
            int level = -1, row = -1;
            hit(event.xbutton.x_root, event.xbutton.y_root, level, row);
            // The release of the press that opened the menu chooses only after a drag onto an entry.
            if (level >= 0 && row >= 0 && (pressed || moved) && isChoosable(navigator.items(level)[size_t(row)]))
                navigator.activate(level, row);
            return true;
        }
        case KeyPress: {
            owner.lastTime = event.xkey.time;
            // Index 0 is the keysym without Shift or Num Lock, so the keypad usually works as
            // arrows even while Num Lock is on.
            KeySym sym = XLookupKeysym(&event.xkey, 0);
            using Key = MenuNavigator::Key;
            switch (sym) {
            case XK_Up:
            case XK_KP_Up:
                navigator.key(Key::Up);
                break;
            case XK_Down:
            case XK_KP_Down:
                navigator.key(Key::Down);
                break;
            case XK_Left:
            case XK_KP_Left:
                navigator.key(Key::Left);
                break;
            case XK_Right:
            case XK_KP_Right:
                navigator.key(Key::Right);
                break;
            case XK_Home:
            case XK_KP_Home:
            // Menus do not scroll, so the page keys go to the first and last entries.
            case XK_Page_Up:
                navigator.key(Key::Home);
                break;
            case XK_End:
            case XK_KP_End:
            case XK_Page_Down:
                navigator.key(Key::End);
                break;
            case XK_Return:
            case XK_KP_Enter:
            case XK_space:
                navigator.key(Key::Activate);
                break;
            case XK_Escape:
                navigator.key(Key::Escape);
                break;
            default:
                break;
            }
            return true;
        }
        // Taken as well, so that the editor does not see the release of a key whose press went to
        // the menu.
        case KeyRelease:
            return true;
        default:
            return isOurs(event.xany.window);
        }
    }

    EditorWindow::Impl& owner;
    // A copy of the shared pointer, which stays readable after the owner has gone. Its initializer
    // reads owner, so owner must be declared before it.
    std::shared_ptr<bool> token = owner.life;
    const appkit::PopupMenuRequest& request;
    MenuNavigator navigator;
    const TrueTypeFont* font;
    MenuMetrics metrics;
    std::vector<Level> levels;
    bool grabbedPointer = false;
    bool grabbedKeyboard = false;
    bool pressed = false;
    bool moved = false;
};

// ---- alerts -----------------------------------------------------------------------------------

constexpr uint32_t kAlertBackground = 0xF2F2F2;
constexpr uint32_t kAlertBorder = 0x7A7A7A;
constexpr uint32_t kAlertText = 0x1A1A1A;
constexpr uint32_t kButtonFace = 0xFFFFFF;
constexpr uint32_t kButtonBorder = 0x9A9A9A;
constexpr uint32_t kButtonFocus = 0x3569B5;

// Lines of a text no wider than width: words wrap, explicit breaks stay, over-long words break.
std::vector<std::string> wrap(const TrueTypeFont* font, const std::string& text, float pixels, float width)
{
    // Greedy wrapping: a word joins the line while the result still fits. With room for five equal
    // characters, "ab cdefgh" gives "ab" and "cdefg", and "h" begins a line that later words can
    // join.
    std::vector<std::string> lines;
    size_t start = 0;
    // The comparison includes the end of the text, so empty text gives one empty line and "a\n"
    // gives "a" and an empty line. Setting start to size + 1 ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() + 1 : end + 1;
        std::string line;
        size_t i = 0;
        // Runs once even for an empty paragraph, in the same way as the outer loop.
        while (i <= paragraph.size()) {
            size_t space = paragraph.find(' ', i);
            std::string word = paragraph.substr(i, space == std::string::npos ? std::string::npos : space - i);
            i = space == std::string::npos ? paragraph.size() + 1 : space + 1;
            std::string candidate = line.empty() ? word : line + " " + word;
            if (textWidth(font, candidate, pixels) <= width) {
                line = candidate;
                continue;
            }
            if (!line.empty())
                lines.push_back(line);
            line.clear();
            // A word wider than the line goes character by character.
            std::string piece;
            // Starts the new line with this word. A word that fits by itself ends up whole in
            // piece; a longer one fills several lines, and its rest stays open for the next word.
            for (size_t k = 0; k < word.size();) {
                size_t n = 1;
                // Continuation bytes stay with their lead byte, so that a UTF-8 character is never
                // split.
                while (k + n < word.size() && (static_cast<unsigned char>(word[k + n]) & 0xC0) == 0x80)
                    ++n;
                std::string longer = piece + word.substr(k, n);
                // The first character of a piece is accepted even when it is too wide, or empty
                // lines would be added in very narrow widths.
                if (!piece.empty() && textWidth(font, longer, pixels) > width) {
                    lines.push_back(piece);
                    piece = word.substr(k, n);
                } else {
                    piece = longer;
                }
                k += n;
            }
            line = piece;
        }
        lines.push_back(line);
    }
    return lines;
}

// An alert with an OK button and, if confirm is set, Cancel. The constructor works out the layout
// without touching X, run shows the window and waits for the answer, and the destructor removes it
// and hands the keyboard back. Unlike the menu it takes the input focus and grabs nothing.
class DrawnAlert {
public:
    DrawnAlert(EditorWindow::Impl& owner, const std::string& title, const std::string& text, bool confirm)
        : owner(owner), title(title), text(text), confirm(confirm), font(interfaceFont())
    {
        const float s = drawnScale(owner);
        pad = int(std::lround(16 * s));
        titlePixels = 15 * s;
        textPixels = 13 * s;
        lineHeight = int(std::lround(textPixels * 1.4f));
        buttonWidth = int(std::lround(84 * s));
        buttonHeight = int(std::lround(26 * s));
        width = int(std::lround(380 * s));
        // Wrapping needs the padding, width and text size set above, and the height below needs
        // the number of lines. At scale 1 the text is 380 - 32 = 348 wide; a title and two lines
        // give a height of 16 + 24 + 36 + 16 + 26 + 16 = 134.
        lines = wrap(font, text, textPixels, float(width - 2 * pad));
        titleHeight = title.empty() ? 0 : int(std::lround(titlePixels * 1.6f));
        height = pad + titleHeight + int(lines.size()) * lineHeight + pad + buttonHeight + pad;
        focusedButton = 0; // OK
    }

    ~DrawnAlert()
    {
        // The window is 0 until run has made it, and there is then no focus to give back.
        if (!*token || !window)
            return;
        XErrorTrap trap(owner.display);
        XDestroyWindow(owner.display, window);
        // The keyboard goes back where it was (a window that went meanwhile: the trap takes it).
        if (focusBefore != None && focusBefore != PointerRoot)
            XSetInputFocus(owner.display, focusBefore, revertBefore, CurrentTime);
        XFlush(owner.display);
    }

    bool run()
    {
        ModalScope modal;
        // Must be asked before the window is mapped, because the alert takes the focus as soon as
        // its MapNotify is handled.
        XGetInputFocus(owner.display, &focusBefore, &revertBefore);
        const Screen screen = screenOf(owner);
        int ox = 0, oy = 0;
        bool placed = owner.owner.screenPosition(ox, oy);
        // Centred across the editor, with a third of the spare height above. An alert of 380 x 134
        // over an editor of 800 x 600 sits 210 right of and 155 below its origin. Over a narrower
        // editor it sticks out on both sides, but it does not start above the editor's top.
        x = placed ? ox + (owner.width - width) / 2 : (screen.width - width) / 2;
        y = placed ? oy + std::max(0, (owner.height - height) / 3) : (screen.height - height) / 3;
        if (screen.width > 0) {
            x = std::max(0, std::min(x, screen.width - width));
            y = std::max(0, std::min(y, screen.height - height));
        }
        window = makePopup(owner, x, y, width, height,
                           ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask | StructureNotifyMask,
                           "_NET_WM_WINDOW_TYPE_DIALOG");
        XFlush(owner.display);
        // The answer is -1 while open, 1 for OK and 0 for Cancel. If the owner goes first it may
        // still be -1, which is reported as false, the same as Cancel.
        while (ownerAlive(token, &owner) && answer < 0) {
            modalWait(50, owner.display, [this](XEvent& event) { return handle(event); });
            runModalTimerHook();
        }
        return answer == 1;
    }

private:
    // Buttons from the right: OK, then Cancel left of it.
    void buttonRect(int index, int& bx, int& by) const
    {
        by = height - pad - buttonHeight;
        // At scale 1 OK starts at 380 - 16 - 84 = 280 and Cancel at 280 - 84 - 8 = 188. Painting
        // and hit testing both use this, so clicks match what is drawn.
        bx = width - pad - buttonWidth - (index == 1 ? buttonWidth + pad / 2 : 0);
    }

    void paint()
    {
        CDIB image(width, height, false);
        Painter p(image);
        p.fill(0, 0, width, height, kAlertBackground);
        p.frame(0, 0, width, height, kAlertBorder);
        int top = pad;
        if (!title.empty()) {
            p.text(font, title, titlePixels, pad, top, kAlertText);
            top += titleHeight;
        }
        for (const std::string& line : lines) {
            p.text(font, line, textPixels, pad, top, kAlertText);
            top += lineHeight;
        }
        const int buttons = confirm ? 2 : 1;
        for (int i = 0; i < buttons; ++i) {
            int bx = 0, by = 0;
            buttonRect(i, bx, by);
            p.fill(bx, by, buttonWidth, buttonHeight, kButtonFace);
            p.frame(bx, by, buttonWidth, buttonHeight, i == focusedButton ? kButtonFocus : kButtonBorder);
            // The focused button gets a second outline one pixel further in, which makes its
            // border 2 pixels thick.
            if (i == focusedButton)
                p.frame(bx + 1, by + 1, buttonWidth - 2, buttonHeight - 2, kButtonFocus);
            const std::string label = i == 0 ? "OK" : "Cancel";
            const float labelWidth = textWidth(font, label, textPixels);
            p.text(font, label, textPixels, bx + int((buttonWidth - labelWidth) / 2),
                   by + int((buttonHeight - textPixels * 1.25f) / 2), kAlertText);
        }
        putPixels(owner.display, window, owner.gc, owner.visual, owner.depth, image, 0, 0, width, height, 0, 0);
        XFlush(owner.display);
    }

    bool handle(XEvent& event)
    {
        // There is no grab, so events of other windows turn up here too and are passed over.
        if (event.xany.window != window)
            return false;
        switch (event.type) {
        // X rejects setting the focus to a window that is not viewable, so this waits for the
        // mapping. The trap covers a window that has gone again by then.
        case MapNotify: {
            XErrorTrap trap(owner.display);
            XSetInputFocus(owner.display, window, RevertToParent, CurrentTime);
            return true;
        }
        case Expose:
            if (event.xexpose.count == 0) {
                paint();
                if (!announced) {
                    announced = true;
                    notifyObserver(PopupKind::Alert, window, x, y, width, height);
                }
            }
            return true;
        case ButtonRelease: {
            const int buttons = confirm ? 2 : 1;
            // Positions are relative to the alert. At scale 1 and a height of 134, a release at
            // (200, 100) lies in Cancel, which covers x 188 to 271 and y 92 to 117, and gives 0.
            // Without confirm that area is not tested.
            for (int i = 0; i < buttons; ++i) {
                int bx = 0, by = 0;
                buttonRect(i, bx, by);
                if (event.xbutton.x >= bx && event.xbutton.x < bx + buttonWidth && event.xbutton.y >= by &&
                    event.xbutton.y < by + buttonHeight)
                    answer = i == 0 ? 1 : 0;
            }
            return true;
        }
        case KeyPress: {
            KeySym sym = XLookupKeysym(&event.xkey, 0);
            if (sym == XK_Return || sym == XK_KP_Enter || sym == XK_space)
                answer = focusedButton == 0 ? 1 : 0;
            else if (sym == XK_Escape)
                answer = confirm ? 0 : 1;
            else if (confirm && (sym == XK_Tab || sym == XK_ISO_Left_Tab || sym == XK_Left || sym == XK_Right)) {
                // Swaps 0 and 1. With two buttons forward and backward are the same, so both Tab
                // directions and both arrows come here. No Expose follows a change of focus, hence
                // the direct paint.
                focusedButton = 1 - focusedButton;
                paint();
            }
            return true;
        }
        default:
            return true;
        }
    }

    EditorWindow::Impl& owner;
    std::shared_ptr<bool> token = owner.life;
    std::string title, text;
    bool confirm;
    const TrueTypeFont* font;
    // Starting values only; the constructor replaces these with scaled ones.
    int pad = 16, buttonWidth = 84, buttonHeight = 26, width = 380, height = 100, titleHeight = 0, lineHeight = 18;
    float titlePixels = 15, textPixels = 13;
    std::vector<std::string> lines;
    Window window = 0;
    Window focusBefore = None;
    int revertBefore = RevertToParent;
    int x = 0, y = 0;
    int focusedButton = 0;
    int answer = -1;
    bool announced = false;
};

} // namespace

// Replaces the observer used for later windows; an empty one turns the notices off.
void setPopupObserver(PopupObserver observer)
{
    popupObserver = std::move(observer);
}

// Returns only once the menu has been answered or its owner has gone, running a nested event loop
// meanwhile. The menu's windows and grabs are released before the caller sees the result. An
// unknown or destroyed parent gives an empty result.
appkit::PopupMenuResult showPopupMenu(const appkit::PopupMenuRequest& request)
{
    EditorWindow::Impl* owner = windowFor(request.parentWindow);
    if (!owner || owner->destroyed)
        return {};
    PopupMenu menu(*owner, request);
    return menu.run();
}

// Blocks in the same way as showPopupMenu. An unknown or destroyed parent gives false without
// showing anything, which the caller cannot tell from Cancel.
bool showDrawnAlert(void* parentWindow, const std::string& title, const std::string& text, bool confirm)
{
    EditorWindow::Impl* owner = windowFor(parentWindow);
    if (!owner || owner->destroyed)
        return false;
    DrawnAlert alert(*owner, title, text, confirm);
    return alert.run();
}

} // namespace x11p
