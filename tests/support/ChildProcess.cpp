/*
 * Runs programs as child processes and gathers what they print, with helpers that build the
 * environment and search the output. A run redirects the child's output into two files, polls
 * until the child ends or the deadline passes, and then reads the files back into the Outcome. The
 * early returns leave started false and put the reason in failure.
 */
#include "ChildProcess.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testsupport {

namespace fs = std::filesystem;

Outcome runProcess(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& dir,
                   std::chrono::seconds timeout)
{
    Outcome run;
    if (args.empty()) {
        run.failure = "nothing to run";
        return run;
    }
    const fs::path out = dir / "stdout.txt";
    const fs::path err = dir / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    // With files instead of pipes the child can print any amount without blocking, although
    // nothing is read until the wait is over.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    // Both arrays borrow the strings of args and env, and each must end in a null pointer because
    // no length is passed.
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        // posix_spawn returns the error number itself, so errno is not used here.
        run.failure = "cannot start " + args[0] + ": " + std::strerror(spawned);
        return run;
    }
    run.started = true;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // This blocking wait reaps the killed child, so that no zombie is left behind.
            waitpid(pid, &status, 0);
            run.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!run.timedOut && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    auto slurp = [](const fs::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    run.out = slurp(out);
    run.err = slurp(err);
    std::istringstream lines(run.out);
    // A final newline adds no empty line: "a\n\nb\n" gives "a", "" and "b".
    for (std::string line; std::getline(lines, line);)
        run.lines.push_back(line);
    return run;
}

std::vector<std::string> environmentWith(const std::vector<std::string>& replaced)
{
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool kept = true;
        // An entry without '=' counts as all name. With A=0, B=2 and C=3 set, replacing {"A=1",
        // "B"} keeps only C=3 here, and the loop below appends A=1.
        for (const std::string& r : replaced)
            kept = kept && nameOf(entry) != nameOf(r);
        if (kept)
            env.push_back(entry);
    }
    for (const std::string& r : replaced)
        if (r.find('=') != std::string::npos)
            env.push_back(r);
    return env;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

size_t count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    // Each search resumes behind the last match, so matches do not overlap: "aa" is found twice in
    // "aaaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

std::vector<std::string> linesStartingWith(const Outcome& run, const std::string& prefix)
{
    std::vector<std::string> list;
    for (const std::string& line : run.lines)
        if (line.rfind(prefix, 0) == 0)
            list.push_back(line);
    return list;
}

} // namespace testsupport
