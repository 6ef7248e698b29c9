/*
 * Runs zenity or kdialog as child processes and turns what they print into file dialog results.
 * findDialogTool picks the program, fileDialogArguments or messageArguments build its argument
 * list, runProcess runs it while a callback keeps the caller going, and parseFileDialogOutput
 * reads the paths from the captured output. Programs are started directly with an argument vector,
 * without a shell, so texts and paths need no quoting. startProcess launches a program without
 * waiting for it; its pid goes into a shared list that reapChildren must be called on from time to
 * time to clear.
 */
#include "Dialogs.h"
#include "KeptAlive.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace x11p {

namespace {

// 1 MiB, or 1048576 bytes: the most that runProcess keeps of a program's output.
constexpr size_t kMaxOutput = 1 << 20;

// stat follows symbolic links, so a link to a program counts. The regular-file test is needed
// because directories usually pass the X_OK check too.
bool isExecutableFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Extensions that are safe inside a file pattern: letters, digits and a few signs.
bool usableExtension(const std::string& extension)
{
    if (extension.empty() || extension.size() > 32)
        return false;
    // Leaves out spaces, '*', '|' and line breaks, which would split or widen a pattern; "tar.gz"
    // passes, "m*" does not.
    return std::all_of(extension.begin(), extension.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == '+' || c == '.';
    });
}

// Space-separated patterns: "mid" and "midi" give "*.mid *.midi". Extensions that fail
// usableExtension are dropped, and an empty result makes the callers leave out the whole filter.
std::string patterns(const appkit::FileFilter& filter)
{
    std::string out;
    for (const std::string& extension : filter.extensions) {
        if (!usableExtension(extension))
            continue;
        if (!out.empty())
            out += ' ';
        out += "*." + extension;
    }
    return out;
}

// A filter description without the characters the programs' filter syntax gives a meaning to.
std::string cleanDescription(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != '|' && c != '\n' && c != '\r' && c != '(' && c != ')')
            out += c;
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// The part after the last slash: "a/b.txt" gives "b.txt", and a name ending in a slash gives an
// empty string.
std::string baseName(const std::string& name)
{
    size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The folder a dialog starts in: the request's when absolute, else home (absolute or nothing).
std::string startFolder(const appkit::FileDialogRequest& request, const std::string& home)
{
    std::string folder = !request.initialDirectory.empty() && request.initialDirectory[0] == '/'
                             ? request.initialDirectory
                             : (!home.empty() && home[0] == '/' ? home : std::string());
    // "/home/u//" becomes "/home/u"; the size test keeps the root folder "/" from being stripped
    // to nothing.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// Pids added by startProcess and not yet collected by reapChildren; an ended child stays a zombie
// until it is waited for.
std::vector<pid_t>& detached = keptAlive<std::vector<pid_t>>(); // never destroyed, like the windows

// Starts program with stdin and stderr on /dev/null and stdout on outputFd, or on /dev/null too
// when outputFd is negative. On success pid is set and the caller has to collect the child; on
// failure error says why.
bool spawn(const std::string& program, const std::vector<std::string>& arguments, int outputFd, pid_t& pid,
           std::string& error)
{
    if (program.empty() || program[0] != '/') {
        error = "not an absolute path: " + program;
        return false;
    }
    // argv only points into name and copies, so both must stay alive and unchanged until
    // posix_spawn has returned. The list has to end with a null pointer.
    std::vector<char*> argv;
    std::string name = baseName(program);
    argv.push_back(name.data());
    std::vector<std::string> copies = arguments;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The duplicate made by dup2 does not carry close-on-exec, so the child keeps its stdout
    // although the pipe's own descriptors close at exec.
    if (outputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child starts with default signal handling, whatever the host set up.
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // A blocked-signal mask is inherited across exec, so it is emptied as well; otherwise a signal
    // blocked in the calling thread would stay blocked in the child.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Without these flags the two signal sets above are ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    int result = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (result != 0) {
        error = program + ": " + std::strerror(result);
        return false;
    }
    return true;
}

} // namespace

// Walks the colon-separated list in order and returns the first match as an absolute path, which
// spawn insists on. A name with a slash, or a null list, finds nothing.
std::string findExecutable(const std::string& name, const char* pathVariable)
{
    if (name.empty() || name.find('/') != std::string::npos || !pathVariable)
        return {};
    std::string path = pathVariable;
    size_t start = 0;
    // The <= lets an empty last entry be looked at too; the loop ends once start is one past the
    // size.
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        std::string folder = path.substr(start, end - start);
        start = end + 1;
        // An empty entry traditionally means the current directory; it and relative entries are
        // skipped, so the result does not depend on where the host runs.
        if (folder.empty() || folder[0] != '/')
            continue;
        std::string candidate = folder + (folder.back() == '/' ? "" : "/") + name;
        if (isExecutableFile(candidate))
            return candidate;
    }
    return {};
}

// On a desktop whose name contains "KDE", kdialog wins when it is installed. Elsewhere zenity
// comes first and kdialog is the fallback.
DialogTool findDialogTool(const char* pathVariable, const char* currentDesktop)
{
    std::string zenity = findExecutable("zenity", pathVariable);
    std::string kdialog = findExecutable("kdialog", pathVariable);
    const bool kde = currentDesktop && std::strstr(currentDesktop, "KDE");
    if (kde && !kdialog.empty())
        return {DialogProgram::Kdialog, kdialog};
    if (!zenity.empty())
        return {DialogProgram::Zenity, zenity};
    if (!kdialog.empty())
        return {DialogProgram::Kdialog, kdialog};
    return {};
}

// Builds the arguments without the program name, which spawn puts in front. Free text such as the
// title is joined to its option with '=', so a title starting with '-' is not taken for an option.
// confirmOverwrite affects zenity only.
std::vector<std::string> fileDialogArguments(DialogProgram program, const appkit::FileDialogRequest& request,
                                             const std::string& home, bool confirmOverwrite)
{
    using appkit::FileDialogStyle;
    std::vector<std::string> args;
    const std::string folder = startFolder(request, home);
    const std::string name = baseName(request.defaultName);
    if (program == DialogProgram::Zenity) {
        args.push_back("--file-selection");
        if (!request.title.empty())
            args.push_back("--title=" + request.title);
        if (request.style == FileDialogStyle::SaveFile) {
            args.push_back("--save");
            if (confirmOverwrite)
                args.push_back("--confirm-overwrite");
        } else if (request.style == FileDialogStyle::SelectDirectory) {
            args.push_back("--directory");
        }
        if (request.allowMultiple && request.style != FileDialogStyle::SaveFile) {
            args.push_back("--multiple");
            // A newline replaces zenity's default separator '|', because parseFileDialogOutput
            // splits multiple paths at newlines.
            args.push_back("--separator=\n");
        }
        if (!folder.empty()) {
            // The trailing slash marks the path as a folder to open in, not a file to select. With
            // folder "/home/u" and name "a.mid", a save dialog gets "/home/u/a.mid".
            std::string start = folder == "/" ? "/" : folder + "/";
            if (request.style == FileDialogStyle::SaveFile && !name.empty())
                start += name;
            args.push_back("--filename=" + start);
        }
        if (request.style != FileDialogStyle::SelectDirectory) {
            for (const appkit::FileFilter& filter : request.filters) {
                // Here the description comes first, as in "MIDI | *.mid *.midi"; kdialog takes the
                // reverse order, "*.mid *.midi|MIDI", with one filter per line.
                std::string p = patterns(filter);
                if (p.empty())
                    continue;
                std::string description = cleanDescription(filter.description);
                args.push_back("--file-filter=" + (description.empty() ? p : description) + " | " + p);
            }
        }
        return args;
    }
    if (program == DialogProgram::Kdialog) {
        if (!request.title.empty())
            args.push_back("--title=" + request.title);
        if (request.allowMultiple && request.style == FileDialogStyle::OpenFile) {
            args.push_back("--multiple");
            // Puts each path on its own line, the form parseFileDialogOutput splits.
            args.push_back("--separate-output");
        }
        // The start folder is a plain argument: it is absolute, so it never reads as an option.
        std::string start = folder.empty() ? "/" : folder;
        switch (request.style) {
        case FileDialogStyle::OpenFile:
            args.push_back("--getopenfilename");
            args.push_back(start);
            break;
        case FileDialogStyle::SaveFile:
            args.push_back("--getsavefilename");
            args.push_back(name.empty() ? start : (start == "/" ? "/" : start + "/") + name);
            break;
        case FileDialogStyle::SelectDirectory:
            args.push_back("--getexistingdirectory");
            args.push_back(start);
            // Returns early because file filters have no meaning when picking a folder.
            return args;
        }
        std::string filters;
        for (const appkit::FileFilter& filter : request.filters) {
            std::string p = patterns(filter);
            if (p.empty())
                continue;
            if (!filters.empty())
                filters += '\n';
            std::string description = cleanDescription(filter.description);
            filters += p + "|" + (description.empty() ? p : description);
        }
        if (!filters.empty())
            args.push_back(filters); // begins with "*.": no option either
        return args;
    }
    return args;
}

std::vector<std::string> messageArguments(DialogProgram program, const std::string& title, const std::string& text,
                                          bool confirm)
{
    std::vector<std::string> args;
    if (program == DialogProgram::Zenity) {
        args.push_back(confirm ? "--question" : "--info");
        if (!title.empty())
            args.push_back("--title=" + title);
        args.push_back("--text=" + text);
        // Shows the text literally; otherwise zenity would read '<' and '&' in it as markup.
        args.push_back("--no-markup");
        if (confirm) {
            args.push_back("--ok-label=OK");
            args.push_back("--cancel-label=Cancel");
        }
    } else if (program == DialogProgram::Kdialog) {
        if (!title.empty())
            args.push_back("--title=" + title);
        if (confirm) {
            // A yes/no box with its buttons relabelled, so that both programs offer OK and Cancel.
            args.push_back("--yesno=" + text);
            args.push_back("--yes-label=OK");
            args.push_back("--no-label=Cancel");
        } else {
            args.push_back("--msgbox=" + text);
        }
    }
    return args;
}

// A non-zero status, such as after a cancel, yields no paths. With multiple set, "/a\n/b\n" gives
// "/a" and "/b"; otherwise the whole text is one path, so a newline inside a file name survives.
appkit::FileDialogResult parseFileDialogOutput(const std::string& output, int exitStatus, bool multiple)
{
    appkit::FileDialogResult result;
    if (exitStatus != 0)
        return result;
    std::string text = output;
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    // Keeps absolute paths only, so empty lines and stray messages in the output are dropped.
    auto take = [&](std::string path) {
        if (!path.empty() && path.back() == '\r')
            path.pop_back();
        if (!path.empty() && path[0] == '/' && path.find('\0') == std::string::npos)
            result.paths.push_back(std::move(path));
    };
    if (multiple) {
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            take(text.substr(start, end - start));
            start = end + 1;
        }
    } else {
        take(text);
    }
    result.accepted = !result.paths.empty();
    return result;
}

// Blocks until the program has ended, calling wait between checks so the caller can handle its own
// events. wait receives a timeout in milliseconds and the pipe to watch, or -1 when only the exit
// is awaited; without it the function sleeps instead.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::function<void(int timeoutMs, int fd)>& wait)
{
    ProcessResult result;
    int fds[2];
    // Close-on-exec keeps other programs started meanwhile from inheriting the write end, which
    // would hold the pipe open after this child has ended.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        result.error = std::string("pipe: ") + std::strerror(errno);
        return result;
    }
    pid_t pid = 0;
    if (!spawn(program, arguments, fds[1], pid, result.error)) {
        close(fds[0]);
        close(fds[1]);
        return result;
    }
    result.started = true;
    // The parent's copy of the write end must go, or read would never report end of file.
    close(fds[1]);
    // Non-blocking, so the inner loop can drain the pipe and get EAGAIN when it is empty instead
    // of stalling the editor.
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    bool open = true;
    while (open) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 0) == 0) {
            if (wait)
                wait(50, fds[0]);
            else
                poll(&p, 1, 50);
        }
        char buffer[4096];
        for (;;) {
            ssize_t got = read(fds[0], buffer, sizeof buffer);
            if (got > 0) {
                // Past the limit the data is still read but dropped, so the child never blocks on
                // a full pipe. With 1048000 bytes held, a read of 4096 adds only 576.
                if (result.output.size() < kMaxOutput)
                    result.output.append(buffer, size_t(std::min<ssize_t>(got, ssize_t(kMaxOutput - result.output.size()))));
                continue;
            }
            // End of file or a real error ends the reading; EAGAIN and EINTR only lead back to the
            // poll.
            if (got == 0 || (errno != EAGAIN && errno != EINTR))
                open = false;
            break;
        }
    }
    close(fds[0]);
    // The output is closed; the program is about to end, but keep the editor alive until it has.
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            result.exited = WIFEXITED(status);
            // A program ended by a signal reports -1, which parseFileDialogOutput treats like any
            // other non-zero status.
            result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (done < 0 && errno != EINTR)
            break; // the host collects its children itself: the status is lost
        if (wait)
            wait(20, -1);
        else
            usleep(20000);
    }
    return result;
}

// True means the program was launched, not that it succeeded; its output is discarded and its exit
// status is never reported.
bool startProcess(const std::string& program, const std::vector<std::string>& arguments)
{
    pid_t pid = 0;
    std::string error;
    if (!spawn(program, arguments, -1, pid, error))
        return false;
    detached.push_back(pid);
    return true;
}

// Never blocks: WNOHANG gives 0 for a child still running, which stays listed. ECHILD means the
// child was already collected elsewhere, so its pid is dropped as well. After an erase the next
// pid moves into slot i, so i is not advanced.
void reapChildren()
{
    for (size_t i = 0; i < detached.size();) {
        int status = 0;
        pid_t done = waitpid(detached[i], &status, WNOHANG);
        if (done == detached[i] || (done < 0 && errno == ECHILD))
            detached.erase(detached.begin() + long(i));
        else
            ++i;
    }
}

} // namespace x11p
