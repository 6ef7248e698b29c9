#pragma once
// "text/uri-list" as drops carry it: one URI per line, lines ending in CR LF (LF alone is taken
// too), '#' starting a comment line.
#include <string>
#include <string_view>
#include <vector>

namespace x11p {

// The local file paths of a URI list, in order. Only file URIs count whose authority is empty,
// "localhost" or hostName; a URI with a query or fragment, with a malformed or NUL escape, or
// whose decoded path is not absolute is left out.
std::vector<std::string> localPathsOfUriList(std::string_view list, std::string_view hostName);

// The path of one file URI, or false (see above).
bool localPathOfUri(std::string_view uri, std::string_view hostName, std::string& path);

// The machine's host name, for the URIs that name it.
std::string localHostName();

} // namespace x11p
