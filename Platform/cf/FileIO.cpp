/*
 * Reads whole files into a string and replaces files by writing a temporary one, syncing it,
 * closing it and renaming it, in that order. Reads and writes go round a loop, because one system
 * call may move only part of the data or be interrupted by a signal. No state is kept between
 * calls.
 */
#include "FileIO.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cf {

namespace {

bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write may accept fewer bytes than offered: if 4 of 10 are taken, the next round offers
        // the remaining 6.
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool isFolder(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

ReadResult readWholeFile(const std::string& path, std::string& out)
{
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Only ENOENT means missing. A file that exists but may not be opened is a failure, so callers
    // can avoid replacing it.
    if (fd < 0)
        return errno == ENOENT ? ReadResult::missing : ReadResult::failed;
    // Read to the end rather than trusting the size, which may change underneath.
    char block[16384];
    ReadResult result = ReadResult::read;
    for (;;) {
        ssize_t n = ::read(fd, block, sizeof block);
        if (n > 0) {
            out.append(block, static_cast<size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            result = ReadResult::failed;
            break;
        }
    }
    ::close(fd);
    if (result != ReadResult::read)
        out.clear();
    return result;
}

bool replaceFileAtomically(const std::string& path, std::string_view data)
{
    std::string pattern = path + ".XXXXXX";
    // mkostemp writes the chosen name over the six X characters, so it needs a writable,
    // null-terminated buffer; rename and unlink then use that name.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    // close stands first so that it runs even after a failed write; its own failure also prevents
    // the rename.
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(name.data(), path.c_str()) == 0;
    if (!ok)
        ::unlink(name.data());
    return ok;
}

std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool makeFolders(const std::string& folder)
{
    if (folder.empty())
        return false;
    // For "/a/b/c" the loop makes "/a" and "/a/b", and the call after it makes the last folder.
    // Starting at 1 skips the leading slash. mkdir also fails for folders that exist, so its
    // results are ignored and the final check decides.
    for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
        ::mkdir(folder.substr(0, slash).c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    return isFolder(folder);
}

} // namespace cf
