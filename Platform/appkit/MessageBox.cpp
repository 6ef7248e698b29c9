#include "MessageBox.h"

#include <atomic>
#include <cstdio>

namespace appkit {

namespace {

std::atomic<MessageBoxHook> installedHook{nullptr};

void printToStandardError(const char* title, const char* message)
{
    std::fprintf(stderr, "%s\n%s\n", title, message);
    std::fflush(stderr);
}

} // namespace

void messageBox(const char* title, const char* message)
{
    MessageBoxHook hook = installedHook.load();
    (hook ? hook : printToStandardError)(title ? title : "", message ? message : "");
}

MessageBoxHook setMessageBoxHook(MessageBoxHook hook)
{
    return installedHook.exchange(hook);
}

} // namespace appkit
