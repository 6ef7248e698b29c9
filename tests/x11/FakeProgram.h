#pragma once
// Fake desktop programs for tests: a shell script under a folder of the test's own that records
// its arguments (one file, each argument followed by a NUL byte), prints a scripted answer and
// exits with a scripted status. PathScope puts the folder first on PATH for a scope.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace x11test {

namespace fs = std::filesystem;

class FakePrograms {
public:
    FakePrograms()
    {
        std::string pattern = (fs::temp_directory_path() / "quintara-x11-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back(0);
        folder = mkdtemp(buffer.data()) ? fs::path(buffer.data()) : fs::path();
        fs::create_directories(folder / "bin");
    }
    ~FakePrograms()
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    FakePrograms(const FakePrograms&) = delete;
    FakePrograms& operator=(const FakePrograms&) = delete;

    fs::path bin() const { return folder / "bin"; }
    fs::path root() const { return folder; }

    // A program that records its arguments, prints output and exits with status; with
    // failWhenGiven, it exits 255 at once when that argument is among its arguments.
    void add(const std::string& name, const std::string& output, int status, const std::string& failWhenGiven = {},
             double sleepSeconds = 0)
    {
        std::ofstream(folder / (name + ".out"), std::ios::binary) << output;
        std::ofstream script(bin() / name);
        script << "#!/bin/sh\n";
        if (!failWhenGiven.empty())
            script << "for a in \"$@\"; do [ \"$a\" = '" << failWhenGiven << "' ] && exit 255; done\n";
        script << "printf '%s\\0' \"$@\" > '" << (folder / (name + ".argv")).string() << "'\n";
        if (sleepSeconds > 0)
            script << "sleep " << sleepSeconds << "\n";
        script << "cat '" << (folder / (name + ".out")).string() << "'\n";
        script << "exit " << status << "\n";
        script.close();
        fs::permissions(bin() / name, fs::perms::owner_all);
    }

    // The arguments of its last run (after the program name); empty when it never ran.
    std::vector<std::string> arguments(const std::string& name) const
    {
        std::ifstream in(folder / (name + ".argv"), std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        std::string text = all.str();
        std::vector<std::string> args;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\0', start);
            if (end == std::string::npos)
                end = text.size();
            args.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return args;
    }
    bool ran(const std::string& name) const { return fs::exists(folder / (name + ".argv")); }
    void forget(const std::string& name) const { fs::remove(folder / (name + ".argv")); }

private:
    fs::path folder;
};

// Sets an environment variable for a scope (unset when value is null) and restores it.
class EnvScope {
public:
    EnvScope(const char* name, const char* value) : name(name)
    {
        if (const char* old = std::getenv(name)) {
            had = true;
            previous = old;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvScope()
    {
        if (had)
            setenv(name.c_str(), previous.c_str(), 1);
        else
            unsetenv(name.c_str());
    }

private:
    std::string name, previous;
    bool had = false;
};

inline bool contains(const std::vector<std::string>& args, const std::string& arg)
{
    for (const std::string& a : args)
        if (a == arg)
            return true;
    return false;
}

} // namespace x11test
