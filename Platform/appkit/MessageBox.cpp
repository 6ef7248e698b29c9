/*
 * Sends a message box to the installed hook or, without one, to the alert service.
 */
#include "MessageBox.h"

#include <atomic>

#include "Services.h"

namespace appkit {

namespace {

std::atomic<MessageBoxHook> installedHook{nullptr};

void showThroughAlertService(const char* title, const char* message)
{
    alertService().message(title, message);
}

} // namespace

void messageBox(const char* title, const char* message)
{
    // Loaded once, so the test and the call use the same hook.
    MessageBoxHook hook = installedHook.load();
    (hook ? hook : showThroughAlertService)(title ? title : "", message ? message : "");
}

MessageBoxHook setMessageBoxHook(MessageBoxHook hook)
{
    return installedHook.exchange(hook);
}

} // namespace appkit
