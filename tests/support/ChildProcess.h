#pragma once
// A program run as a child process for a test, its output kept in files of the folder it runs in.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct Outcome {
    bool started = false;
    int status = -1;      // exit status, or -1 when killed, ended by a signal or not started
    bool timedOut = false;
    std::string out;
    std::string err;
    std::vector<std::string> lines; // of out
    std::string failure;            // why it did not start
};

// Runs args[0] (a path) with args and exactly the environment env in dir, standard output and
// error into dir/stdout.txt and dir/stderr.txt; killed after timeout.
Outcome runProcess(const std::vector<std::string>& args, const std::vector<std::string>& env,
                   const std::filesystem::path& dir, std::chrono::seconds timeout = std::chrono::seconds(120));

// This process's environment with the NAME=VALUE entries of replaced in place of those of the
// same names; a replaced entry "NAME" alone (no '=') removes NAME.
std::vector<std::string> environmentWith(const std::vector<std::string>& replaced);

bool contains(const std::string& text, const std::string& part);
size_t count(const std::string& text, const std::string& part);
// The lines of run's standard output that begin with prefix, in order.
std::vector<std::string> linesStartingWith(const Outcome& run, const std::string& prefix);

} // namespace testsupport
