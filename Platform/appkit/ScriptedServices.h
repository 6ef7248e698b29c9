#pragma once
// Scripted platform services for tests: answers come from queues set up by the test, and every
// call is recorded. ScriptedServices installs one of each for its lifetime.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "Services.h"
#include "TextEditModel.h"

namespace appkit {

class ScriptedClock final : public Clock {
public:
    uint64_t milliseconds() override { return now; }
    int64_t wallSeconds() override { return wall; }
    void set(uint64_t ms) { now = ms; }
    void advance(uint64_t ms) { now += ms; }
    void setWallSeconds(int64_t s) { wall = s; }

private:
    uint64_t now = 0;
    int64_t wall = 0;
};

class ScriptedPopupMenu final : public PopupMenuService {
public:
    // The next popups answer these paths in turn; an empty queue answers "nothing chosen".
    void queueChoice(std::vector<int> path) { answers.push_back({true, std::move(path)}); }
    void queueCancel() { answers.push_back({}); }
    PopupMenuResult popup(const PopupMenuRequest& request) override;

    std::vector<PopupMenuRequest> opened;  // every request, in order

private:
    std::deque<PopupMenuResult> answers;
};

// A field is the edit model; the test types into the one last opened.
class ScriptedTextField final : public TextField {
public:
    ScriptedTextField(const TextFieldRequest& request, TextFieldClient* client, class ScriptedTextFields* owner);
    ~ScriptedTextField() override;
    std::string getText() const override { return model.text(); }
    void setText(const std::string& utf8) override;
    void getSelection(int& start, int& end) const override;
    void setSelection(int start, int end) override;
    void setRect(const Rect& r) override { rect = r; }
    bool handleKey(const VstKeyCode& key) override;

    // setText tells the client, as an edit would. Test side: type characters, press a virtual
    // key, leave the field.
    void type(const std::string& utf8);
    void press(unsigned char virtualKey, unsigned char modifiers = 0);
    void end(TextFieldEnd how);

    TextFieldRequest request;
    Rect rect;

private:
    TextEditModel model;
    TextFieldClient* client;
    ScriptedTextFields* owner;
};

class ScriptedTextFields final : public TextFieldService {
public:
    std::unique_ptr<TextField> open(const TextFieldRequest& request, TextFieldClient* client) override;
    // The field open now (the last opened while it lives), or null.
    ScriptedTextField* current() const { return open_; }
    std::vector<TextFieldRequest> opened;
    int closedCount = 0;

private:
    friend class ScriptedTextField;
    ScriptedTextField* open_ = nullptr;
};

class ScriptedFileDialog final : public FileDialogService {
public:
    void queuePaths(std::vector<std::string> paths) { answers.push_back({true, std::move(paths)}); }
    void queueCancel() { answers.push_back({}); }
    FileDialogResult run(const FileDialogRequest& request) override;
    std::vector<FileDialogRequest> requests;

private:
    std::deque<FileDialogResult> answers;
};

class ScriptedAlerts final : public AlertService {
public:
    struct Shown {
        std::string title, text;
        bool confirm = false;
    };
    void message(const std::string& title, const std::string& text) override { shown.push_back({title, text, false}); }
    bool confirm(const std::string& title, const std::string& text) override;
    // Answers of confirm boxes in turn; with none queued confirm answers confirmDefault.
    std::deque<bool> confirmAnswers;
    bool confirmDefault = false;
    std::vector<Shown> shown;
};

class ScriptedDrag final : public DragService {
public:
    int startDrag(const DragRequest& request) override;
    std::deque<int> results;   // with none queued a drag answers 0
    std::vector<DragRequest> started;
};

class ScriptedCursor final : public CursorService {
public:
    void getPosition(double& px, double& py) override { px = x; py = y; }
    void warp(double px, double py) override;
    void hide() override;
    void show() override;
    void setShape(void* window, int cursorType) override;

    double x = 0, y = 0;          // the mouse, settable by the test
    bool hidden = false;
    int shape = 0;
    std::vector<std::string> calls;  // "warp 10 20", "hide", "show", "shape 7"
};

class ScriptedScreens final : public ScreenService {
public:
    std::vector<ScreenInfo> screens() override { return list; }
    int screenOfWindow(void*) override { return windowScreen; }
    bool windowRect(void*, Rect& out) override;
    std::vector<ScreenInfo> list;
    int windowScreen = -1;
    bool hasWindowRect = false;
    Rect window;
};

class ScriptedDesktop final : public DesktopService {
public:
    bool openWithDefaultApp(const std::string& path) override;
    bool registerHelpBooks(const std::string& bundlePath) override;
    bool openHelpAnchor(const std::string& book, const std::string& anchor) override;
    std::vector<std::string> opened, registered, anchors;  // anchors as "book#anchor"
    bool answer = true;
};

class ScriptedModalPump final : public ModalPump {
public:
    void pump(int) override { ++pumps; }
    int pumps = 0;
};

// Installs a scripted service of every kind for its lifetime and puts the previous ones back.
class ScriptedServices {
public:
    ScriptedServices();
    ~ScriptedServices();
    ScriptedServices(const ScriptedServices&) = delete;
    ScriptedServices& operator=(const ScriptedServices&) = delete;

    ScriptedClock clock;
    ScriptedPopupMenu popup;
    ScriptedTextFields textFields;
    ScriptedFileDialog fileDialog;
    ScriptedAlerts alerts;
    ScriptedDrag drag;
    ScriptedCursor cursor;
    ScriptedScreens screens;
    ScriptedDesktop desktop;
    ScriptedModalPump pump;

private:
    Clock* previousClock;
    PopupMenuService* previousPopup;
    TextFieldService* previousTextFields;
    FileDialogService* previousFileDialog;
    AlertService* previousAlerts;
    DragService* previousDrag;
    CursorService* previousCursor;
    ScreenService* previousScreens;
    DesktopService* previousDesktop;
    ModalPump* previousPump;
};

} // namespace appkit
