#pragma once
// The framework's small file and text helpers: opening a file with a permission alert, the
// default-preset file helpers, and text utilities shared by the editor and the importers.
#include <cstddef>
#include <cstdio>
#include <string>

namespace plugcore {

// The framework's process-wide vendor name, used in the title of file-access alerts. It starts as
// "Kestrune"; the program's plug-in sets its own in its constructor. Thread-safe.
void setVendorName(const char* name);
std::string getVendorName();

FILE* openFile(const char* path, const char* mode);

// Opens the file; on failure queues the alert "<vendor> : File Access Error" with a message naming
// the path, and answers null. Without alwaysAlert only the first failure of the process alerts.
FILE* openFileOrAlert(const char* path, const char* mode, bool alwaysAlert);

// The path opens for reading.
bool pathExists(const char* path);

// Makes the folder of path (cut at its last '/') with mode 0755 when it is missing. 0 when the
// folder exists afterwards, 1 when it does not or path has no '/'.
int ensureParentFolder(const char* path);

// The file is missing and its folder exists or could be made.
bool canCreateMissingFile(const char* path);

// Writes size bytes to the file at path ("wb"). False on failure.
bool writeWholeFile(const char* path, const void* data, size_t size);

// The preset helpers work on any plug-in with the core's getDefaultPresetPath and getChunk.
template <class Plug>
bool defaultPresetExists(Plug& plug)
{
    return pathExists(plug.getDefaultPresetPath());
}

template <class Plug>
int ensureDefaultPresetFolder(Plug& plug)
{
    return ensureParentFolder(plug.getDefaultPresetPath());
}

// Writes the plug-in's bank chunk to its default preset file when that file is missing.
template <class Plug>
void writeDefaultPresetIfMissing(Plug& plug)
{
    const char* path = plug.getDefaultPresetPath();
    if (!canCreateMissingFile(path))
        return;
    void* data = nullptr;
    auto size = plug.getChunk(&data, false);
    if (data && size > 0)
        writeWholeFile(path, data, static_cast<size_t>(size));
}

// The number in a text typed by the user: "phi" (any case) is the golden ratio; otherwise at most
// 31 characters, where the first 'k' is the decimal point and multiplies by 1000 and the first ','
// is the decimal point: "1k2" is 1200, "2,5" is 2.5. Read with '.' whatever the process locale.
double parseNumberText(const char* text);

// ASCII letters change case; other bytes, UTF-8 sequences among them, stay.
void toUpperInPlace(char* text);
void toLowerInPlace(char* text);

// False when either text is missing.
bool endsWith(const char* text, const char* suffix);

// folder + name; the folder carries its own trailing '/'.
std::string joinPath(const char* folder, const char* name);

// Cuts the text in buffer to fit size bytes with the terminator, never inside a UTF-8 sequence.
void truncateUtf8(char* buffer, size_t size);

} // namespace plugcore
