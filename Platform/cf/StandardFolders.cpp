/*
 * Works out per-user and machine-wide folders from environment variables, taking a variable only
 * when its value starts with '/'. The user folders fall back to a path below the home folder,
 * which comes from HOME or else the password database. An empty string means no folder was found,
 * and callers must check for it.
 */
#include "StandardFolders.h"

#include "FileIO.h"

#include <cstdlib>
#include <string_view>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace cf {

namespace {

// The first absolute entry of a ':'-separated list, empty when there is none.
std::string firstAbsoluteEntry(const char* list)
{
    std::string_view rest = list ? list : "";
    while (!rest.empty()) {
        size_t colon = rest.find(':');
        std::string_view entry = rest.substr(0, colon);
        if (!entry.empty() && entry.front() == '/')
            return withoutTrailingSlashes(std::string(entry));
        // The last entry has no colon and must end the loop here: npos + 1 wraps to 0, so
        // remove_prefix would drop nothing and the same entry would come round forever. For
        // "share::/opt/data" the loop passes over "share" and the empty entry, then answers
        // "/opt/data".
        if (colon == std::string_view::npos)
            break;
        rest.remove_prefix(colon + 1);
    }
    return {};
}

// $variable when it is an absolute path, else the home folder followed by fallback.
std::string userFolder(const char* variable, const char* fallback)
{
    if (const char* set = std::getenv(variable); set && set[0] == '/')
        return withoutTrailingSlashes(set);
    std::string home = homeFolder();
    return home.empty() ? std::string() : withoutTrailingSlashes(home) + fallback;
}

} // namespace

std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return withoutTrailingSlashes(home);
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when the system names no limit, hence the fixed size. The strings of the
    // record live in this buffer, so pw_dir is usable only while it exists.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd record;
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &record, buffer.data(), buffer.size(), &found) == 0 && found
        && found->pw_dir && found->pw_dir[0] == '/')
        return withoutTrailingSlashes(found->pw_dir);
    return {};
}

std::string applicationSupportFolder(Domain domain)
{
    if (domain == Domain::user)
        return userFolder("XDG_DATA_HOME", "/.local/share");
    std::string first = firstAbsoluteEntry(std::getenv("XDG_DATA_DIRS"));
    return first.empty() ? "/usr/local/share" : first;
}

std::string preferencesFolder()
{
    return userFolder("XDG_CONFIG_HOME", "/.config");
}

} // namespace cf
