#pragma once
// The desktop implementations of the platform services (Services.h) for Linux: installed for the
// process while an editor window is open (EditorWindow), the ones that were installed before put
// back when the last one closes.
//
// - Popup menus: drawn by this layer in override-redirect windows (so a menu may extend past the
//   editor), with the pointer and keyboard grabbed while open; keys Up, Down, Home, End, Left,
//   Right, Return/Enter/Space and Escape; a click outside cancels. A nested wait on X events
//   keeps every editor window alive meanwhile.
// - Text fields: EditField (TextField.h) with the editor window's X clipboard.
// - File dialogs, alerts and confirm boxes: zenity or kdialog (found through PATH); without
//   either, alerts are drawn by this layer over the editor, and file dialogs answer "cancelled"
//   after saying why (standard error and an alert).
// - Cursor: hidden with an invisible cursor over the editor windows, warped with XWarpPointer.
// - Screens: the X screens, backing scale 1.
// - Opening files with their default application: xdg-open, not waited for.
// - Help books: folders named BOOK.help in the bundle's Contents/Resources, each with an
//   index.html, opened at an anchor with xdg-open.
// - The modal pump: handles every editor window's events, input held back.
#include <functional>

#include "EditorWindow.h"

namespace x11p {

enum class PopupKind { Menu, Alert };
// Told whenever a menu level or an alert window this layer draws has been mapped and painted,
// with its place on the screen; tests and automation drive it from there.
using PopupObserver = std::function<void(PopupKind kind, XWindowId window, int x, int y, int width, int height)>;
void setPopupObserver(PopupObserver observer);

// Run on each turn of a nested wait (menus, alerts, dialogs, the modal pump): the editor view can
// keep its idle timer going there. Null: nothing.
void setModalTimerHook(std::function<void()> hook);

// The pieces behind the services, for callers that want them directly.
appkit::PopupMenuResult showPopupMenu(const appkit::PopupMenuRequest& request);
// An alert drawn over the editor window of parentWindow (any open one when null): true for "OK".
// False, showing nothing, without an open editor window.
bool showDrawnAlert(void* parentWindow, const std::string& title, const std::string& text, bool confirm);

} // namespace x11p
