#pragma once
// File dialogs and message boxes shown by a desktop dialog program (zenity or kdialog) run as a
// separate process: started with an argument vector through posix_spawn (never a shell), found
// by an absolute path from PATH, every value passed in the option=value form or as an absolute
// path, so that nothing a user typed is ever read as an option.
#include <functional>
#include <string>
#include <vector>

#include "Services.h"

namespace x11p {

enum class DialogProgram { NoProgram, Zenity, Kdialog };

// An executable named name in one of PATH's absolute folders (relative entries are skipped: they
// would depend on the host's current folder); empty when there is none.
std::string findExecutable(const std::string& name, const char* pathVariable);

struct DialogTool {
    DialogProgram program = DialogProgram::NoProgram;
    std::string path; // absolute
};
// kdialog on a KDE desktop when it is there, else zenity, else kdialog.
DialogTool findDialogTool(const char* pathVariable, const char* currentDesktop);

// The arguments after the program name. home is the folder a dialog without a usable initial
// folder starts in (absolute, or empty for the program's own choice).
std::vector<std::string> fileDialogArguments(DialogProgram program, const appkit::FileDialogRequest& request,
                                             const std::string& home, bool confirmOverwrite = true);
std::vector<std::string> messageArguments(DialogProgram program, const std::string& title, const std::string& text,
                                          bool confirm);

// The chosen paths from a dialog's output and exit status; only absolute paths count.
appkit::FileDialogResult parseFileDialogOutput(const std::string& output, int exitStatus, bool multiple);

struct ProcessResult {
    bool started = false;
    bool exited = false; // false when the status could not be had
    int exitStatus = -1;
    std::string output;  // standard output, at most 1 MB
    std::string error;   // why it did not start
};
// Runs program (an absolute path) with the arguments, standard input from /dev/null, standard
// error discarded, and collects its output. While it runs, wait(timeoutMs, fd) is called to keep
// the editor alive; it must return once fd is readable or the time is up.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::function<void(int timeoutMs, int fd)>& wait);
// Starts program detached from us (nothing waits for it; its exit is collected later by
// reapChildren). False when it cannot be started.
bool startProcess(const std::string& program, const std::vector<std::string>& arguments);
// Collects the exit of processes startProcess started that have ended.
void reapChildren();

} // namespace x11p
