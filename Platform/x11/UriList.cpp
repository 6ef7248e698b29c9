/*
 * Turns the text of a URI list into local file paths: localPathsOfUriList cuts the list into
 * trimmed lines, and localPathOfUri checks and decodes each one. A line that is refused is skipped
 * without ending the list, so the result may be shorter than the list or empty.
 */
#include "UriList.h"

#include <unistd.h>

namespace x11p {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Folds ASCII letters only, so the result does not depend on the locale.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

bool localPathOfUri(std::string_view uri, std::string_view hostName, std::string& path)
{
    constexpr std::string_view scheme = "file://";
    if (uri.size() < scheme.size() || !equalsIgnoringCase(uri.substr(0, scheme.size()), scheme))
        return false;
    std::string_view rest = uri.substr(scheme.size());
    size_t slash = rest.find('/');
    if (slash == std::string_view::npos)
        return false;
    std::string_view host = rest.substr(0, slash);
    // An empty hostName matches no named host, so only an empty authority or "localhost" is left.
    if (!host.empty() && !equalsIgnoringCase(host, "localhost") && !(!hostName.empty() && equalsIgnoringCase(host, hostName)))
        return false;
    std::string_view encoded = rest.substr(slash);
    // Tested before decoding, so a file name may still contain these characters as %3F and %23.
    if (encoded.find_first_of("?#") != std::string_view::npos)
        return false;
    std::string out;
    out.reserve(encoded.size());
    for (size_t i = 0; i < encoded.size(); ++i) {
        char c = encoded[i];
        if (c == '%') {
            // Both digits must lie inside the text; a path ending in "%4" is refused.
            if (i + 2 >= encoded.size())
                return false;
            int high = hexValue(encoded[i + 1]);
            int low = hexValue(encoded[i + 2]);
            if (high < 0 || low < 0)
                return false;
            // For "%41" this is 4 * 16 + 1 = 65, the letter A.
            char decoded = char(high * 16 + low);
            if (decoded == '\0')
                return false;
            out += decoded;
            i += 2;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return false; // raw control characters are not part of a URI
        } else {
            out += c;
        }
    }
    if (out.empty() || out[0] != '/')
        return false;
    // Written only on success; a refused URI leaves the caller's path as it was.
    path = std::move(out);
    return true;
}

std::vector<std::string> localPathsOfUriList(std::string_view list, std::string_view hostName)
{
    std::vector<std::string> paths;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find('\n', start);
        std::string_view line = list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Advanced before the line is examined, because the continue below would otherwise repeat
        // the same line forever.
        start = end == std::string_view::npos ? list.size() : end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        std::string path;
        if (localPathOfUri(line, hostName, path))
            paths.push_back(std::move(path));
    }
    return paths;
}

std::string localHostName()
{
    // Zero-filled and offered one byte short, so the name stays terminated even if it is cut.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

} // namespace x11p
