// The desktop platform services and their installation while editor windows are open.
#include "DesktopServices.h"
#include "Dialogs.h"
#include "FullScreenWindows.h"
#include "X11Internal.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>

#include "XErrorTrap.h"

namespace x11p {

namespace {

// Set by setModalTimerHook and run through runModalTimerHook after each modal wait, both in
// waitForProgram and in Pump::pump. An empty function means there is nothing to run.
std::function<void()> modalTimerHook;

// Keeps the editor windows alive while a dialog program runs: their events with input held back.
void waitForProgram(int timeoutMs, int fd)
{
    // Declared first so that it lasts to the end of the function: the wait and the timer hook both
    // run inside the modal scope.
    ModalScope modal;
    modalWait(timeoutMs, nullptr, {}, fd);
    runModalTimerHook();
}

std::string homeFolder()
{
    // Only an absolute HOME is used. "/home/a" comes back unchanged, while an unset, empty or
    // relative value such as "work" gives an empty string.
    const char* home = std::getenv("HOME");
    return home && home[0] == '/' ? std::string(home) : std::string();
}

// A dialog program's answer; false when it could not be run at all (or failed to show itself).
bool runDialog(const DialogTool& tool, const std::vector<std::string>& arguments, ProcessResult& result)
{
    // The whole result is replaced on each call, so a second attempt with the same variable
    // carries nothing over from the first.
    result = runProcess(tool.path, arguments, waitForProgram);
    // 0 and 1 are the answers (OK and Cancel), 5 zenity's timeout; anything else is a failure to
    // show the dialog (no display, an option it does not know).
    return result.started && (!result.exited || result.exitStatus == 0 || result.exitStatus == 1 ||
                              result.exitStatus == 5);
}

// A plain adapter: the menu itself is run by showPopupMenu.
class PopupMenus final : public appkit::PopupMenuService {
public:
    appkit::PopupMenuResult popup(const appkit::PopupMenuRequest& request) override { return showPopupMenu(request); }
};

class FileDialogs final : public appkit::FileDialogService {
public:
    appkit::FileDialogResult run(const appkit::FileDialogRequest& request) override
    {
        // The environment is read on every request, so the tool is chosen afresh each time and
        // nothing is cached.
        DialogTool tool = findDialogTool(std::getenv("PATH"), std::getenv("XDG_CURRENT_DESKTOP"));
        if (tool.program == DialogProgram::NoProgram) {
            const char* why = "No file dialog can be shown: neither zenity nor kdialog was found in PATH.";
            std::fprintf(stderr, "%s\n", why);
            std::fflush(stderr);
            // The drawn alert only tells the user why nothing opened. Its answer is ignored and
            // the caller gets an empty result.
            showDrawnAlert(request.parentWindow, request.title.empty() ? "File dialog" : request.title, why, false);
            return {};
        }
        // Saving names one file, so allowMultiple is dropped for that style before the output is
        // parsed.
        const bool multiple = request.allowMultiple && request.style != appkit::FileDialogStyle::SaveFile;
        ProcessResult result;
        bool shown = runDialog(tool, fileDialogArguments(tool.program, request, homeFolder()), result);
        // Only a zenity save dialog that failed to show gets a second try, now with false as the
        // last argument. Cancel is exit status 1, which runDialog counts as shown, so a user who
        // cancels is not asked twice.
        if (!shown && tool.program == DialogProgram::Zenity && request.style == appkit::FileDialogStyle::SaveFile)
            // Later zenity versions dropped --confirm-overwrite (they always confirm).
            shown = runDialog(tool, fileDialogArguments(tool.program, request, homeFolder(), false), result);
        if (!shown) {
            std::fprintf(stderr, "The file dialog (%s) could not be shown%s%s\n", tool.path.c_str(),
                         result.error.empty() ? "" : ": ", result.error.c_str());
            std::fflush(stderr);
            return {};
        }
        return parseFileDialogOutput(result.output, result.exited ? result.exitStatus : 0, multiple);
    }
};

class Alerts final : public appkit::AlertService {
public:
    // Shares show() with confirm(). The answer is dropped, since a message has only one.
    void message(const std::string& title, const std::string& text) override { show(title, text, false); }
    bool confirm(const std::string& title, const std::string& text) override { return show(title, text, true); }

private:
    // Tries three ways in order: the dialog program, an alert drawn by ourselves, then standard
    // error. Returns true only for a positive answer from one of the first two.
    bool show(const std::string& title, const std::string& text, bool confirm)
    {
        DialogTool tool = findDialogTool(std::getenv("PATH"), std::getenv("XDG_CURRENT_DESKTOP"));
        if (tool.program != DialogProgram::NoProgram) {
            ProcessResult result;
            // Only exit status 0 counts as yes; Cancel, a timeout or a program that did not exit
            // normally gives false. When the dialog could not be shown at all, control falls
            // through to the drawn alert below.
            if (runDialog(tool, messageArguments(tool.program, title, text, confirm), result))
                return result.exited && result.exitStatus == 0;
        }
        if (!openWindows().empty())
            return showDrawnAlert(nullptr, title, text, confirm);
        // Nobody to ask: say it on standard error and take the cautious answer.
        std::fprintf(stderr, "%s\n%s\n", title.c_str(), text.c_str());
        std::fflush(stderr);
        return false;
    }
};

class Cursors final : public appkit::CursorService {
public:
    void getPosition(double& x, double& y) override
    {
        // Set first, so the caller reads 0, 0 when there is no window or the query fails.
        x = y = 0;
        EditorWindow::Impl* w = windowFor(nullptr);
        if (!w)
            return;
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, winX = 0, winY = 0;
        unsigned mask = 0;
        // Returns False when the pointer is on another screen than this root window. The root
        // coordinates are used, not those relative to an editor window.
        if (XQueryPointer(w->display, w->root, &root, &child, &rootX, &rootY, &winX, &winY, &mask)) {
            x = rootX;
            y = rootY;
        }
    }
    void warp(double x, double y) override
    {
        EditorWindow::Impl* w = windowFor(nullptr);
        if (!w)
            return;
        // With None as the source window the move is unconditional, and the target is measured
        // from the root's corner. The casts cut off fractions: 10.9 becomes 10.
        XWarpPointer(w->display, None, w->root, 0, 0, 0, 0, int(x), int(y));
        // Xlib buffers requests, so without the flush the pointer might not move until some later
        // call sends them.
        XFlush(w->display);
    }
    void hide() override
    {
        // Applied to each window open at this moment; show() undoes it the same way.
        for (EditorWindow::Impl* w : openWindows())
            w->owner.setCursorHidden(true);
    }
    void show() override
    {
        for (EditorWindow::Impl* w : openWindows())
            w->owner.setCursorHidden(false);
    }
    void setShape(void* window, int cursorType) override
    {
        if (EditorWindow::Impl* w = windowFor(window))
            w->owner.setCursorShape(cursorType);
    }
};

class Screens final : public appkit::ScreenService {
public:
    std::vector<appkit::ScreenInfo> screens() override
    {
        std::vector<appkit::ScreenInfo> list;
        EditorWindow::Impl* w = windowFor(nullptr);
        if (!w)
            return list;
        // These are X screens, not monitors: monitors joined into one X screen give a single entry
        // with the combined size. Each rectangle starts at 0, 0 because every X screen has its own
        // root window. The list index is the number screenOfWindow returns.
        for (int i = 0; i < ScreenCount(w->display); ++i) {
            ::Screen* s = ScreenOfDisplay(w->display, i);
            appkit::ScreenInfo info;
            info.rect = {0, 0, double(WidthOfScreen(s)), double(HeightOfScreen(s))};
            list.push_back(info);
        }
        return list;
    }
    int screenOfWindow(void* window) override
    {
        EditorWindow::Impl* w = findWindow(window);
        if (!w)
            return -1;
        // The root window's attributes name the screen it belongs to. The call returns zero on
        // failure, which is reported as -1, like an unknown window.
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(w->display, w->root, &attributes) || !attributes.screen)
            return -1;
        return XScreenNumberOfScreen(attributes.screen);
    }
    bool windowRect(void* window, appkit::Rect& out) override
    {
        EditorWindow::Impl* w = findWindow(window);
        int x = 0, y = 0;
        if (!w || !w->owner.screenPosition(x, y))
            return false;
        // The last two values are edges, not sizes: a 400 by 300 window at 100, 50 gives 100, 50,
        // 500, 350. On failure out is left untouched.
        out = {double(x), double(y), double(x + w->width), double(y + w->height)};
        return true;
    }
};

class Desktop final : public appkit::DesktopService {
public:
    // A path with a NUL inside is refused too, since a program argument ends at its first NUL and
    // a different path would be opened. True means that xdg-open was started, not that the file
    // was opened.
    bool openWithDefaultApp(const std::string& path) override
    {
        // Absolute paths only: one that begins with '/' is never read as an option.
        if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
            return false;
        std::string opener = findExecutable("xdg-open", std::getenv("PATH"));
        if (opener.empty()) {
            std::fprintf(stderr, "Cannot open %s: xdg-open was not found in PATH\n", path.c_str());
            std::fflush(stderr);
            return false;
        }
        // xdg-open may run the application in its own process for as long as it runs.
        return startProcess(opener, {path});
    }

    bool registerHelpBooks(const std::string& bundlePath) override
    {
        // Cleared before anything can fail, so each call replaces the earlier list, even when the
        // new folder cannot be read.
        books.clear();
        std::string resources = bundlePath + "/Contents/Resources";
        DIR* folder = opendir(resources.c_str());
        if (!folder)
            return false;
        while (dirent* entry = readdir(folder)) {
            std::string name = entry->d_name;
            const std::string suffix = ".help";
            // The strict size comparison keeps out a folder named just ".help", which would leave
            // an empty book name.
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                name[0] != '.') {
                std::string index = resources + "/" + name + "/index.html";
                struct stat info {};
                // A book counts only if its index.html is a regular file; stat follows symbolic
                // links. The name is stored without the suffix: "Guide.help" has 10 characters, 5
                // are cut, and "Guide" remains.
                if (stat(index.c_str(), &info) == 0 && S_ISREG(info.st_mode))
                    books.push_back({name.substr(0, name.size() - suffix.size()), index});
            }
        }
        closedir(folder);
        return !books.empty();
    }

    bool openHelpAnchor(const std::string& book, const std::string& anchor) override
    {
        // The first book with the given name decides the result; an unknown name returns false
        // without starting anything.
        for (const Book& b : books) {
            if (b.name != book)
                continue;
            std::string uri = "file://";
            // Percent-encodes the path byte by byte, keeping slashes. The unsigned type matters: a
            // byte above 127 must format as two hex digits, not as a sign-extended negative
            // number. A space becomes %20, and a UTF-8 é becomes %C3%A9.
            for (unsigned char c : b.index) {
                const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                   c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
                // Room for the percent sign, two hex digits and the terminating NUL.
                char escaped[4];
                std::snprintf(escaped, sizeof escaped, "%%%02X", c);
                uri += plain ? std::string(1, char(c)) : std::string(escaped);
            }
            // Anchors are names: anything else is left out rather than passed on.
            bool plainAnchor = !anchor.empty();
            for (char c : anchor)
                plainAnchor = plainAnchor && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                              (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.');
            // An empty or rejected anchor does not fail the call: the book still opens, just
            // without a fragment.
            if (plainAnchor)
                uri += "#" + anchor;
            std::string opener = findExecutable("xdg-open", std::getenv("PATH"));
            return !opener.empty() && startProcess(opener, {uri}); // begins with "file:": no option
        }
        return false;
    }

private:
    // The index is the plain file path; it is escaped only when openHelpAnchor builds the address.
    struct Book {
        std::string name;
        std::string index;
    };
    // Filled by registerHelpBooks and read by openHelpAnchor, so registration has to come first.
    std::vector<Book> books;
};

// One turn of a modal loop, the same steps as waitForProgram but with no file descriptor to watch.
class Pump final : public appkit::ModalPump {
public:
    void pump(int timeoutMs) override
    {
        ModalScope modal;
        modalWait(timeoutMs, nullptr, {});
        runModalTimerHook();
    }
};

PopupMenus popupMenus;
EditFieldService textFields([](void* parentWindow) -> Clipboard* {
    // Static, so the returned pointer stays valid and text copied without a window is still there
    // on the next call. With a window, the pointer refers to that window's own clipboard member.
    static LocalClipboard local;
    EditorWindow::Impl* w = windowFor(parentWindow);
    return w ? static_cast<Clipboard*>(&w->clip) : &local;
});
FileDialogs fileDialogs;
Alerts alerts;
Cursors cursors;
Screens screens;
Desktop desktop;
Pump pump;

// What each setter returned when our services went in, kept until servicesRelease hands it back.
// These are plain pointers and own nothing.
struct Saved {
    appkit::PopupMenuService* popup = nullptr;
    appkit::TextFieldService* textField = nullptr;
    appkit::FileDialogService* fileDialog = nullptr;
    appkit::AlertService* alert = nullptr;
    appkit::CursorService* cursor = nullptr;
    appkit::ScreenService* screen = nullptr;
    appkit::DesktopService* desktop = nullptr;
    appkit::ModalPump* pump = nullptr;
    appkit::FullScreenService* fullScreen = nullptr;
} saved;
// Acquires not yet matched by a release. Our services are installed while it is above zero.
int users = 0;

// Puts back what was there before ours, unless someone installed another one over ours since:
// that one stays.
template <typename T>
void restore(T* (*set)(T*), T* previous, T* ours)
{
    // The setter is the only way used here to learn what is installed, so the old service goes in
    // first. With A before ours and B installed over ours, set(A) returns B; B is not ours, so the
    // next call puts B back.
    T* current = set(previous);
    if (current != ours)
        set(current);
}

} // namespace

void setModalTimerHook(std::function<void()> hook)
{
    // Replaces any earlier hook; an empty function removes it.
    modalTimerHook = std::move(hook);
}

void runModalTimerHook()
{
    if (modalTimerHook) {
        // Runs a copy, because the hook may call setModalTimerHook and would otherwise destroy the
        // function being executed.
        std::function<void()> hook = modalTimerHook;
        hook();
    }
}

// Each call needs one matching servicesRelease.
void servicesAcquire()
{
    // Only the step from 0 to 1 installs. Doing it again would save our own services as the
    // previous ones and lose the real ones.
    if (users++ > 0)
        return;
    saved.popup = appkit::setPopupMenuService(&popupMenus);
    saved.textField = appkit::setTextFieldService(&textFields);
    saved.fileDialog = appkit::setFileDialogService(&fileDialogs);
    saved.alert = appkit::setAlertService(&alerts);
    saved.cursor = appkit::setCursorService(&cursors);
    saved.screen = appkit::setScreenService(&screens);
    saved.desktop = appkit::setDesktopService(&desktop);
    saved.pump = appkit::setModalPump(&pump);
    saved.fullScreen = appkit::setFullScreenService(&fullScreenWindows());
}

void servicesRelease()
{
    // The first test stops before the decrement, so a surplus release leaves the count at 0. From
    // 2 it drops to 1 and returns; from 1 it drops to 0 and restores.
    if (users <= 0 || --users > 0)
        return;
    // The third argument must be the same object that servicesAcquire installed, since restore
    // recognises ours by address.
    restore<appkit::PopupMenuService>(appkit::setPopupMenuService, saved.popup, &popupMenus);
    restore<appkit::TextFieldService>(appkit::setTextFieldService, saved.textField, &textFields);
    restore<appkit::FileDialogService>(appkit::setFileDialogService, saved.fileDialog, &fileDialogs);
    restore<appkit::AlertService>(appkit::setAlertService, saved.alert, &alerts);
    restore<appkit::CursorService>(appkit::setCursorService, saved.cursor, &cursors);
    restore<appkit::ScreenService>(appkit::setScreenService, saved.screen, &screens);
    restore<appkit::DesktopService>(appkit::setDesktopService, saved.desktop, &desktop);
    restore<appkit::ModalPump>(appkit::setModalPump, saved.pump, &pump);
    restore<appkit::FullScreenService>(appkit::setFullScreenService, saved.fullScreen, &fullScreenWindows());
}

void servicesTick()
{
    reapChildren();
    // A full-screen window's keys arrive on a connection of its own, read at the editor's ticks.
    fullScreenWindows().dispatchPending();
}

} // namespace x11p
