#pragma once
// Modal message boxes. An installed hook shows them (tests install a recorder); without one they
// go to the installed alert service (Services.h), whose default writes to standard error.
namespace appkit {

using MessageBoxHook = void (*)(const char* title, const char* message);

// Shows title and message with one "OK" button and returns when it is dismissed. Both texts are
// UTF-8 and shown as given (a '%' in them is no format); null counts as empty. Main thread.
void messageBox(const char* title, const char* message);

// Installs hook (nullptr: the alert service) and answers the one installed before
// (nullptr for the default).
MessageBoxHook setMessageBoxHook(MessageBoxHook hook);

} // namespace appkit
