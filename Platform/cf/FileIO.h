#pragma once
// Whole-file reads and atomic file replacement for the platform layer.
#include <string>
#include <string_view>

namespace cf {

enum class ReadResult { read, missing, failed };

// Reads the whole file into out (cleared first). `missing` when there is no such file.
ReadResult readWholeFile(const std::string& path, std::string& out);

// Replaces path with data: a temporary file in the same folder, synced to disk and renamed over
// path, so readers see the old or the new content, never a part. False on failure; path is then
// unchanged and no temporary file is left.
bool replaceFileAtomically(const std::string& path, std::string_view data);

// path without trailing '/' characters ("/" stays "/").
std::string withoutTrailingSlashes(std::string path);

// Creates folder and its missing parents (new ones with mode 0700). True when it exists afterwards.
bool makeFolders(const std::string& folder);

} // namespace cf
