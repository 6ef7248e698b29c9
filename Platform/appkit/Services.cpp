/*
 * Keeps one process-wide slot per platform service and the fallback each slot answers with while
 * nothing is installed. An accessor reads its slot anew on each call, so a newly installed service
 * takes effect from the next call on. A setter swaps the pointer and hands back the previous one,
 * which a caller can later pass back to restore the earlier state. The slots do not own what they
 * point to: an installed object must live until it has been replaced. Most fallbacks merely report
 * that nothing happened, while the clock, text field, alert and desktop ones do real work.
 */
#include "Services.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <spawn.h>
#include <sys/wait.h>

#include "TextEditModel.h"

// POSIX leaves this declaration to the program; it lets the spawned opener inherit the environment
// of this process.
extern char** environ;

namespace appkit {

namespace {

class SystemClock final : public Clock {
public:
    uint64_t milliseconds() override
    {
        using namespace std::chrono;
        // The steady clock does not jump when the system time is set. Its starting point is
        // arbitrary, so only differences between two readings mean something.
        return uint64_t(duration_cast<std::chrono::milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    int64_t wallSeconds() override { return int64_t(std::time(nullptr)); }
};

class NoPopupMenu final : public PopupMenuService {
public:
    // The empty braces give the result's defaults: chosen is false and path is empty.
    PopupMenuResult popup(const PopupMenuRequest&) override { return {}; }
};

// A field without a window: the edit model alone, fed by the editor's keys.
class ModelTextField final : public TextField {
public:
    // The model's constructor selects the whole starting text, so the first character typed
    // replaces it. The client is kept as a plain pointer and is used by later key strokes.
    ModelTextField(const TextFieldRequest& request, TextFieldClient* client) : model(request.text), client(client) {}
    std::string getText() const override { return model.text(); }
    // Changes the model without telling the client; in this class only handleKey reports to it.
    void setText(const std::string& utf8) override { model.setText(utf8); }
    void getSelection(int& start, int& end) const override
    {
        start = model.selectionStart();
        end = model.selectionEnd();
    }
    void setSelection(int start, int end) override { model.setSelection(start, end); }
    void setRect(const Rect&) override {}
    bool handleKey(const VstKeyCode& key) override { return handleFieldKey(model, client, key); }

private:
    TextEditModel model;
    TextFieldClient* client;
};

class ModelTextFieldService final : public TextFieldService {
public:
    std::unique_ptr<TextField> open(const TextFieldRequest& request, TextFieldClient* client) override
    {
        return std::make_unique<ModelTextField>(request, client);
    }
};

class NoFileDialog final : public FileDialogService {
public:
    FileDialogResult run(const FileDialogRequest&) override { return {}; }
};

class StandardErrorAlerts final : public AlertService {
public:
    void message(const std::string& title, const std::string& text) override
    {
        std::fprintf(stderr, "%s\n%s\n", title.c_str(), text.c_str());
        std::fflush(stderr);
    }
    // Nobody can answer: the cautious choice.
    bool confirm(const std::string& title, const std::string& text) override
    {
        // The question is still printed, so the log shows what was answered with false.
        message(title, text);
        return false;
    }
};

class NoDrag final : public DragService {
public:
    int startDrag(const DragRequest&) override { return 0; }
};

class NoCursor final : public CursorService {
public:
    void getPosition(double& x, double& y) override { x = y = 0; }
    void warp(double, double) override {}
    void hide() override {}
    void show() override {}
    void setShape(void*, int) override {}
};

class NoScreens final : public ScreenService {
public:
    // The empty list agrees with the -1 and false below: callers must cope with having no screen
    // to index.
    std::vector<ScreenInfo> screens() override { return {}; }
    int screenOfWindow(void*) override { return -1; }
    bool windowRect(void*, Rect&) override { return false; }
};

// Opens paths with the desktop's opener, as one argument and without a shell.
class SpawningDesktop final : public DesktopService {
public:
    bool openWithDefaultApp(const std::string& path) override
    {
        // The leading slash also keeps the opener from taking the argument for an option, as it
        // would a path starting with a dash.
        if (path.empty() || path[0] != '/')
            return false;
        // argv takes pointers to non-const characters, hence a local array for the name and a copy
        // of the path.
        char program[] = "xdg-open";
        std::string argument = path;
        char* argv[] = {program, argument.data(), nullptr};
        pid_t pid = 0;
        // Looks the program up in PATH. Failure comes back as a nonzero error number, not as -1
        // with errno.
        if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0)
            return false;
        int status = 0;
        // Waiting reaps the child, so no zombie stays behind, and it blocks the caller until the
        // opener exits. Only a normal exit with status 0 counts as success; an opener killed by a
        // signal gives false.
        return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    bool registerHelpBooks(const std::string&) override { return false; }
    bool openHelpAnchor(const std::string&, const std::string&) override { return false; }
};

class NoPump final : public ModalPump {
public:
    void pump(int) override {}
};

// One replaceable service: a null pointer stands for the fallback, so get() has an object to
// answer with in either state.
template <typename T>
struct Slot {
    T& fallback;
    std::atomic<T*> installed{nullptr};
    T& get() const
    {
        // Loaded once into a local, so the null test and the dereference see the same pointer even
        // if set() runs in between. Acquire pairs with the release in set(): a thread that sees
        // the new pointer also sees the object as it was built before installing.
        T* p = installed.load(std::memory_order_acquire);
        return p ? *p : fallback;
    }
    // A single exchange, so two concurrent setters cannot both be handed the same previous
    // pointer.
    T* set(T* p) { return installed.exchange(p, std::memory_order_acq_rel); }
};

// The fallbacks hold no data of their own, so one object of each serves all callers. They come
// before the slots, which bind references to them.
SystemClock systemClock;
NoPopupMenu noPopupMenu;
ModelTextFieldService modelTextFields;
NoFileDialog noFileDialog;
StandardErrorAlerts standardErrorAlerts;
NoDrag noDrag;
NoCursor noCursor;
NoScreens noScreens;
SpawningDesktop spawningDesktop;
NoPump noPump;

Slot<Clock> clockSlot{systemClock};
Slot<PopupMenuService> popupSlot{noPopupMenu};
Slot<TextFieldService> textFieldSlot{modelTextFields};
Slot<FileDialogService> fileDialogSlot{noFileDialog};
Slot<AlertService> alertSlot{standardErrorAlerts};
Slot<DragService> dragSlot{noDrag};
Slot<CursorService> cursorSlot{noCursor};
Slot<ScreenService> screenSlot{noScreens};
Slot<DesktopService> desktopSlot{spawningDesktop};
Slot<ModalPump> pumpSlot{noPump};

} // namespace

// For example, from the start setClock(&a) answers null, setClock(&b) then answers &a, and
// setClock(nullptr) answers &b and brings systemClock back. Don't keep the returned reference
// across a setter call, since it still names the old service.
Clock& clock() { return clockSlot.get(); }
Clock* setClock(Clock* c) { return clockSlot.set(c); }
PopupMenuService& popupMenuService() { return popupSlot.get(); }
PopupMenuService* setPopupMenuService(PopupMenuService* s) { return popupSlot.set(s); }
TextFieldService& textFieldService() { return textFieldSlot.get(); }
TextFieldService* setTextFieldService(TextFieldService* s) { return textFieldSlot.set(s); }
FileDialogService& fileDialogService() { return fileDialogSlot.get(); }
FileDialogService* setFileDialogService(FileDialogService* s) { return fileDialogSlot.set(s); }
AlertService& alertService() { return alertSlot.get(); }
AlertService* setAlertService(AlertService* s) { return alertSlot.set(s); }
DragService& dragService() { return dragSlot.get(); }
DragService* setDragService(DragService* s) { return dragSlot.set(s); }
CursorService& cursorService() { return cursorSlot.get(); }
CursorService* setCursorService(CursorService* s) { return cursorSlot.set(s); }
ScreenService& screenService() { return screenSlot.get(); }
ScreenService* setScreenService(ScreenService* s) { return screenSlot.set(s); }
DesktopService& desktopService() { return desktopSlot.get(); }
DesktopService* setDesktopService(DesktopService* s) { return desktopSlot.set(s); }
ModalPump& modalPump() { return pumpSlot.get(); }
ModalPump* setModalPump(ModalPump* p) { return pumpSlot.set(p); }

bool confirmBox(const char* title, const char* message)
{
    // A std::string must not be built from a null pointer, so null becomes an empty text here.
    return alertService().confirm(title ? title : "", message ? message : "");
}

} // namespace appkit
