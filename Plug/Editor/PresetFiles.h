#pragma once
// Where the maker's presets live and how a preset folder is listed. The two trees are the user's
// and the machine's data folders (the Application Support folders of the platform layer), each
// followed by the vendor's and the program's name: "<data>/<vendor>/<program>/".
#include <cstddef>
#include <string>
#include <vector>

namespace presetfiles {

// Preset files larger than this are not read.
inline constexpr size_t kMaxPresetFileSize = 16u << 20;
// Folders below this depth of the tree are not listed.
inline constexpr int kMaxScanDepth = 16;

// The machine's tree; its fixed default when the data folder is unknown. Ends in "/".
std::string localPresetFolder(const std::string& vendor, const std::string& program);
// The user's tree, or empty when the user's data folder is unknown or does not exist.
std::string userPresetFolder(const std::string& vendor, const std::string& program);
// "<machine data>/doc/<vendor>/<vendor>_<program>_Manual.pdf", with every character of the
// program's name that is no letter or digit made "_".
std::string manualPath(const std::string& vendor, const std::string& program);
// Appends "/" to the path in buffer (size bytes with its terminator) unless it ends in one or
// there is no room; false when nothing was appended for want of room.
bool appendSlash(char* buffer, size_t size);
// The path up to and including its last "/" (empty without one).
std::string folderOf(const std::string& path);

// One entry of a listed folder.
struct Entry {
    std::string name;        // the display name: the file name cut at its last "."
    std::string path;        // folder + file name + "/"
    bool isFolder = false;
};

// The entries of folder (a path ending in "/") whose names do not begin with ".": sub-folders,
// and files whose extension equals one of extensions exactly. Files first, then folders; each
// kind by the number its name begins with, then by byte order. An unreadable folder gives none.
std::vector<Entry> listPresetFolder(const std::string& folder, const std::vector<std::string>& extensions);

// Sorts as listPresetFolder does.
void sortEntries(std::vector<Entry>& entries);

} // namespace presetfiles
