// A host that releases its instances only while the process exits, after the module's static
// objects are gone: the process-wide services (idle timer and run loop, tag registry, preference
// store, shared-library table) are still whole, and the process ends cleanly (under the
// sanitizers too, which the child is built with: a report fails it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct ChildResult {
    int status = -1;
    std::string output;
};

// Runs the exit host with a home of its own (its preferences go there) and the library choice.
ChildResult runExitHost(const std::vector<std::string>& args, const char* orvLibrary, const std::string& home)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (name != "HOME" && name.rfind("XDG_", 0) != 0 && name != "QUINTARA_TEST_ORV_LIBRARY")
            env.push_back(entry);
    }
    env.push_back("HOME=" + home);
    if (orvLibrary)
        env.push_back(std::string("QUINTARA_TEST_ORV_LIBRARY=") + orvLibrary);
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::vector<std::string> argStrings = {QUINTARA_EXIT_HOST};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argStrings)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    ChildResult result;
    int out[2];
    if (pipe(out) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned == 0) {
        char buffer[4096];
        for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
            result.output.append(buffer, static_cast<size_t>(n));
        waitpid(pid, &result.status, 0);
    }
    close(out[0]);
    return result;
}

} // namespace

TEST(QuintaraAtExit, InstancesReleasedAfterTheModulesStaticsEndCleanly)
{
    char pattern[] = "/tmp/quintara-exit.XXXXXX";
    const char* tmp = mkdtemp(pattern);
    ASSERT_NE(tmp, nullptr);
    const std::string home = tmp;

    struct Case {
        const char* holder;
        const char* instances;
        const char* orvLibrary; // the library the module opens, none when null
    };
    const Case cases[] = {
        {"static", "1", nullptr},          {"static", "2", nullptr},
        {"static", "1", ORV_STANDIN_PATH}, {"static", "2", ORV_STANDIN_PATH},
        {"atexit", "1", nullptr},          {"atexit", "2", nullptr},
        {"atexit", "1", ORV_STANDIN_PATH}, {"atexit", "2", ORV_STANDIN_PATH},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.holder) + ", " + c.instances + " instance(s), " +
                                 (c.orvLibrary ? "stand-in library" : "no library");
        const ChildResult child = runExitHost({QUINTARA_BUNDLE, c.holder, c.instances}, c.orvLibrary, home);
        EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0)
            << what << ": status " << child.status << "\n" << child.output;
        EXPECT_NE(child.output.find(std::string("released ") + c.instances), std::string::npos)
            << what << "\n" << child.output;
    }
    std::filesystem::remove_all(home);
}
