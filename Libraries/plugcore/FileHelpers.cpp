/*
 * Opens, tests and writes files through C stdio and POSIX calls, and parses or edits short texts.
 * openFile is the null-tolerant base of the other file functions: openFileOrAlert turns its
 * failure into a queued alert, and canCreateMissingFile joins the existence test with making the
 * folder. The process shares two pieces of state here, the vendor name under its mutex and the
 * flag that limits repeated alerts.
 */
#include "FileHelpers.h"

#include "Alerts.h"

#include <atomic>
#include <cctype>
#include <charconv>
#include <cstring>
#include <mutex>

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plugcore {

namespace {

std::mutex vendorMutex;
std::string vendorName = "Kestrune";

// Set once the first alert without alwaysAlert has been raised; never cleared.
std::atomic<bool> fileAlertRaised{false};

bool isFolder(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// atof without the locale: leading white space, an optional sign, then the longest number.
double readDecimal(const char* text)
{
    // from_chars accepts neither leading white space nor '+', so both are skipped by hand. "+-5"
    // keeps its '+' and therefore reads as 0.
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    if (*text == '+' && text[1] != '-')
        ++text;
    double value = 0.0;
    // When nothing parses or the number is out of range, from_chars leaves value alone and the
    // result is 0.
    std::from_chars(text, text + std::strlen(text), value);
    return value;
}

} // namespace

void setVendorName(const char* name)
{
    std::lock_guard lock(vendorMutex);
    vendorName = name ? name : "";
}

std::string getVendorName()
{
    // The returned string is copied while the lock is held, so a later setVendorName cannot change
    // it under the caller.
    std::lock_guard lock(vendorMutex);
    return vendorName;
}

FILE* openFile(const char* path, const char* mode)
{
    return path && mode ? std::fopen(path, mode) : nullptr;
}

FILE* openFileOrAlert(const char* path, const char* mode, bool alwaysAlert)
{
    if (FILE* file = openFile(path, mode))
        return file;
    // The exchange runs only without alwaysAlert, so forced alerts do not use up the single one.
    // Being atomic, it lets just one of two threads failing together go on to the alert.
    if (!alwaysAlert && fileAlertRaised.exchange(true))
        return nullptr;
    bool writing = mode && std::strchr(mode, 'w');
    std::string title = getVendorName() + " : File Access Error";
    std::string message = std::string("Failed to ") + (writing ? "write to" : "read from") + " file " + (path ? path : "")
                          + "\nThis is often due to permissions settings\nYour data has not been "
                          + (writing ? "saved" : "loaded");
    Alerts::instance().add(title.c_str(), message.c_str());
    return nullptr;
}

bool pathExists(const char* path)
{
    FILE* file = openFile(path, "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

int ensureParentFolder(const char* path)
{
    const char* slash = path ? std::strrchr(path, '/') : nullptr;
    if (!slash)
        return 1;
    std::string folder(path, slash);
    if (isFolder(folder))
        return 0;
    ::mkdir(folder.c_str(), 0755);
    // The second check decides, not mkdir's result, so a folder made meanwhile by another process
    // counts as success. Only the last level is made: for "a/b/c.txt" with "a" missing the answer
    // is 1.
    return isFolder(folder) ? 0 : 1;
}

bool canCreateMissingFile(const char* path)
{
    return path && !pathExists(path) && ensureParentFolder(path) == 0;
}

bool writeWholeFile(const char* path, const void* data, size_t size)
{
    FILE* file = openFile(path, "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(data, 1, size, file) == size;
    // Buffered bytes may reach the disk only in fclose, so its result counts too. It stands first
    // in the condition so that the file is closed even after a short write.
    return (std::fclose(file) == 0) && ok;
}

double parseNumberText(const char* text)
{
    if (!text)
        return 0.0;
    if (std::isalpha(static_cast<unsigned char>(text[0])) && strncasecmp(text, "phi", 3) == 0)
        return 1.618033988749895;
    char buffer[32];
    std::strncpy(buffer, text, sizeof buffer - 1);
    // strncpy writes no terminator when the text has 31 characters or more.
    buffer[sizeof buffer - 1] = '\0';
    double multiplier = 1.0;
    // "1k2" becomes "1.2" and gives 1200; "2k" becomes "2." and gives 2000.
    if (char* k = std::strchr(buffer, 'k')) {
        *k = '.';
        multiplier = 1000.0;
    }
    if (char* comma = std::strchr(buffer, ','))
        *comma = '.';
    return readDecimal(buffer) * multiplier;
}

void toUpperInPlace(char* text)
{
    for (; text && *text; ++text)
        if (*text >= 'a' && *text <= 'z')
            *text = static_cast<char>(*text - 'a' + 'A');
}

void toLowerInPlace(char* text)
{
    for (; text && *text; ++text)
        if (*text >= 'A' && *text <= 'Z')
            *text = static_cast<char>(*text - 'A' + 'a');
}

bool endsWith(const char* text, const char* suffix)
{
    if (!text || !suffix)
        return false;
    size_t length = std::strlen(text);
    size_t suffixLength = std::strlen(suffix);
    // The lengths are compared first, since a longer suffix would put the start pointer before the
    // text. An empty suffix matches.
    return suffixLength <= length && std::memcmp(text + length - suffixLength, suffix, suffixLength) == 0;
}

std::string joinPath(const char* folder, const char* name)
{
    return std::string(folder ? folder : "") + (name ? name : "");
}

void truncateUtf8(char* buffer, size_t size)
{
    if (!buffer || size == 0 || ::strnlen(buffer, size) < size)
        return;
    // buffer[cut] is the first byte dropped; when it continues a sequence, drop the whole sequence.
    size_t cut = size - 1;
    // With size 4 and the bytes 'a', 'b', C3, A9, cut starts at 3, steps back over A9 to C3 and
    // leaves "ab".
    while (cut > 0 && (static_cast<unsigned char>(buffer[cut]) & 0xC0) == 0x80)
        --cut;
    buffer[cut] = '\0';
}

} // namespace plugcore
