/*
 * Starts a private Xvfb process and learns its display from a pipe: the server picks a free number
 * and writes it to the descriptor named by -displayfd. start() returns once that number has
 * arrived, so clients can connect at once, and stop() ends and reaps the process.
 */
#include "XvfbServer.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace gltest {

bool XvfbServer::start(const char* screen, std::string& error)
{
    stop();
    int fds[2];
    if (pipe(fds) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    fcntl(fds[0], F_SETFD, FD_CLOEXEC); // only the write end goes to the server
    std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
                          nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With this copy closed the server holds the only write end, so its early death ends the read
    // at once instead of after the 20-second timeout.
    close(fds[1]);
    // posix_spawnp returns the error number itself, so errno is not consulted here.
    if (spawned != 0) {
        close(fds[0]);
        pid = -1;
        error = spawned == ENOENT ? "Xvfb is not installed (not found in PATH)"
                                  : std::string("Xvfb could not be started: ") + std::strerror(spawned);
        return false;
    }
    // The server writes its display number and a newline once it accepts connections.
    std::string number;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0)
            break;
        char c;
        ssize_t got = read(fds[0], &c, 1);
        if (got <= 0 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        error = "Xvfb did not report a display";
        stop();
        return false;
    }
    name = ":" + number;
    return true;
}

void XvfbServer::stop()
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    // Waiting reaps the child so that no zombie is left; a signal may interrupt the wait, which is
    // then repeated.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
    name.clear();
}

} // namespace gltest
