#pragma once
// Platform services of the editor, one small interface each: clock, popup menu, text field,
// file dialog, alert and confirm box, drag session, cursor, screen, open-with-default-app and
// help. One implementation of each is installed for the process at a time; without one the
// built-in default answers (no menu choice, a cancelled dialog, standard error for alerts, the
// monotonic system clock ...). Tests install the scripted ones (ScriptedServices.h); the real
// desktop ones are installed by the host-window layer.
//
// Modal calls (popup, file dialog, confirm, drag) return their answer. A desktop implementation
// may wait for it in a nested loop on the host's UI thread; while it waits it calls modalPump()
// so that the editor's own window events and timers keep running.
//
// Main thread, except the clock, which any thread may read.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AEffect.h"

namespace appkit {

// A rectangle in window or screen pixels, y down.
struct Rect {
    double left = 0, top = 0, right = 0, bottom = 0;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

// ---- clock -----------------------------------------------------------------------------------
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds on a monotonic clock.
    virtual uint64_t milliseconds() = 0;
    // Seconds since 1970 (the caret blink of text fields).
    virtual int64_t wallSeconds() = 0;
};

// ---- popup menu ------------------------------------------------------------------------------
struct MenuItem {
    std::string title;
    bool enabled = true;
    bool checked = false;
    bool separator = false;
    bool isTitle = false;      // a heading, not choosable
    bool hasSubmenu = false;
    std::vector<MenuItem> submenu;
};

struct PopupMenuRequest {
    std::vector<MenuItem> items;
    int currentIndex = -1;      // entry shown under the mouse when the menu opens; -1 none
    void* parentWindow = nullptr;
    double x = 0, y = 0;        // where the menu opens, in the parent window's pixels
};

struct PopupMenuResult {
    bool chosen = false;
    // Indices from the top menu down to the chosen entry ({2} the third entry; {2, 0} the first
    // entry of the third entry's submenu).
    std::vector<int> path;
};

class PopupMenuService {
public:
    virtual ~PopupMenuService() = default;
    virtual PopupMenuResult popup(const PopupMenuRequest& request) = 0;
};

// ---- text field ------------------------------------------------------------------------------
// How an editing session ended.
enum class TextFieldEnd { Return, Enter, Tab, BackTab, Escape, FocusLost };

struct TextFieldRequest {
    std::string text;           // UTF-8
    std::string fontName;
    double fontSize = 11;
    uint32_t textColour = 0xFF000000u;  // 0xAABBGGRR
    uint32_t backColour = 0xFFFFFFFFu;
    int alignment = 0;          // 0 left, 1 centre, 2 right
    void* parentWindow = nullptr;
    Rect rect;                  // the field, in the parent window's pixels
};

class TextFieldClient {
public:
    virtual ~TextFieldClient() = default;
    // Text or selection changed.
    virtual void textFieldChanged() {}
    // The user left the field. The field stays open until its owner destroys it; the owner
    // decides what the ending means.
    virtual void textFieldEnded(TextFieldEnd how) = 0;
};

// One open field: an edit model with live state. Selections are UTF-8 byte offsets on
// character boundaries, start <= end.
class TextField {
public:
    virtual ~TextField() = default;
    virtual std::string getText() const = 0;
    virtual void setText(const std::string& utf8) = 0;
    virtual void getSelection(int& start, int& end) const = 0;
    virtual void setSelection(int start, int end) = 0;
    virtual void setRect(const Rect& rect) = 0;
    // A key typed while the field has the focus; true when the field used it.
    virtual bool handleKey(const VstKeyCode& key) = 0;
};

class TextFieldService {
public:
    virtual ~TextFieldService() = default;
    // The client outlives the field.
    virtual std::unique_ptr<TextField> open(const TextFieldRequest& request, TextFieldClient* client) = 0;
};

// ---- file dialog -----------------------------------------------------------------------------
enum class FileDialogStyle { OpenFile, SaveFile, SelectDirectory };

struct FileFilter {
    std::string description;
    std::vector<std::string> extensions;  // without the dot
};

struct FileDialogRequest {
    FileDialogStyle style = FileDialogStyle::OpenFile;
    std::string title;
    std::string initialDirectory;   // empty: the dialog's own choice
    std::string defaultName;        // proposed file name of a save dialog
    bool allowMultiple = false;
    std::vector<FileFilter> filters;
    void* parentWindow = nullptr;
};

struct FileDialogResult {
    bool accepted = false;
    std::vector<std::string> paths;  // absolute paths
};

class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    virtual FileDialogResult run(const FileDialogRequest& request) = 0;
};

// ---- alerts ----------------------------------------------------------------------------------
class AlertService {
public:
    virtual ~AlertService() = default;
    // One "OK" button. Texts are UTF-8 and shown as given.
    virtual void message(const std::string& title, const std::string& text) = 0;
    // "OK" and "Cancel"; true for "OK".
    virtual bool confirm(const std::string& title, const std::string& text) = 0;
};

// ---- drag session ----------------------------------------------------------------------------
// Kinds of what a drag out of the editor carries.
enum class DragEntryKind : int32_t { FilePath = 0, Text = 1, FileData = 2, PrivateData = 3 };

struct DragEntry {
    DragEntryKind kind = DragEntryKind::Text;
    std::vector<uint8_t> data;   // a path, UTF-8 text, file contents or private bytes
    std::string fileName;        // file data only
};

struct DragRequest {
    std::vector<DragEntry> entries;
    void* parentWindow = nullptr;
    double x = 0, y = 0;         // mouse position in the parent window's pixels
    int imageWidth = 0, imageHeight = 0;
};

// One item of a drag coming into the editor, as the desktop offers it.
struct DropItem {
    bool hasFile = false;
    std::string filePath;        // local absolute path
    bool hasText = false;
    std::string text;            // UTF-8
    bool hasPrivate = false;
    std::vector<uint8_t> privateData;
};

class DragService {
public:
    virtual ~DragService() = default;
    // Runs a drag out of the editor to its end: 0 nothing dropped, 1 moved, 2 copied or other.
    virtual int startDrag(const DragRequest& request) = 0;
};

// ---- cursor ----------------------------------------------------------------------------------
class CursorService {
public:
    virtual ~CursorService() = default;
    // Mouse position in screen pixels.
    virtual void getPosition(double& x, double& y) = 0;
    virtual void warp(double x, double y) = 0;
    virtual void hide() = 0;
    virtual void show() = 0;
    // The shape over a window (the toolkit's cursor numbers).
    virtual void setShape(void* window, int cursorType) = 0;
};

// ---- screens ---------------------------------------------------------------------------------
struct ScreenInfo {
    Rect rect;                 // screen pixels
    double backingScale = 1;
};

class ScreenService {
public:
    virtual ~ScreenService() = default;
    virtual std::vector<ScreenInfo> screens() = 0;
    // Index of the screen showing most of the window; -1 when unknown.
    virtual int screenOfWindow(void* window) = 0;
    // The window's rectangle on the screen; false when unknown.
    virtual bool windowRect(void* window, Rect& out) = 0;
};

// ---- desktop ---------------------------------------------------------------------------------
class DesktopService {
public:
    virtual ~DesktopService() = default;
    // Opens a file or folder with its default application. The path must be absolute.
    virtual bool openWithDefaultApp(const std::string& path) = 0;
    // Registers the help books of the bundle at bundlePath.
    virtual bool registerHelpBooks(const std::string& bundlePath) = 0;
    virtual bool openHelpAnchor(const std::string& book, const std::string& anchor) = 0;
};

// Keeps the editor alive while a modal call waits.
class ModalPump {
public:
    virtual ~ModalPump() = default;
    // Handles pending window events and timers, waiting at most timeoutMs for one.
    virtual void pump(int timeoutMs) = 0;
};

// ---- the installed implementations -----------------------------------------------------------
// Each setter installs an implementation (nullptr: the default), answers the one installed
// before (nullptr for the default) and does not own it.
Clock& clock();
Clock* setClock(Clock* clock);
PopupMenuService& popupMenuService();
PopupMenuService* setPopupMenuService(PopupMenuService* service);
TextFieldService& textFieldService();
TextFieldService* setTextFieldService(TextFieldService* service);
FileDialogService& fileDialogService();
FileDialogService* setFileDialogService(FileDialogService* service);
AlertService& alertService();
AlertService* setAlertService(AlertService* service);
DragService& dragService();
DragService* setDragService(DragService* service);
CursorService& cursorService();
CursorService* setCursorService(CursorService* service);
ScreenService& screenService();
ScreenService* setScreenService(ScreenService* service);
DesktopService& desktopService();
DesktopService* setDesktopService(DesktopService* service);
ModalPump& modalPump();
ModalPump* setModalPump(ModalPump* pump);

// "OK"/"Cancel" box through the installed alert service.
bool confirmBox(const char* title, const char* message);

} // namespace appkit
