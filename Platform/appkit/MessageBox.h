#pragma once
// Modal message boxes. The way a box is shown is a replaceable hook: tests install a recorder,
// the editor a desktop panel. Without one, title and message go to standard error.
namespace appkit {

using MessageBoxHook = void (*)(const char* title, const char* message);

// Shows title and message with one "OK" button and returns when it is dismissed. Both texts are
// UTF-8 and shown as given (a '%' in them is no format); null counts as empty. Main thread.
void messageBox(const char* title, const char* message);

// Installs hook (nullptr: the standard-error default) and answers the one installed before
// (nullptr for the default).
MessageBoxHook setMessageBoxHook(MessageBoxHook hook);

} // namespace appkit
