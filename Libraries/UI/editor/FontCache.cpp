// The process-wide cache of the bundle's TrueType fonts, by name.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Bundle.h"
#include "TrueTypeFont.h"
#include "VGEditor.h"

namespace {
// Main thread. Each font keeps its file data for as long as it lives.
std::vector<std::string> fontNames;
std::vector<std::unique_ptr<TrueTypeFont>> fonts;
std::vector<std::string> reportedMissing;
} // namespace

TrueTypeFont* VGEditor::getFont(const char* name)
{
    if (!name)
        return nullptr;
    for (size_t i = 0; i < fontNames.size(); ++i)
        if (fontNames[i] == name)
            return fonts[i].get();
    std::string bytes;
    const bool read = cf::readResource(name, "TTF", bytes) && !bytes.empty();
    // Data that is no font is not cached either: callers fall back as they do for a missing one.
    std::unique_ptr<TrueTypeFont> font = read ? TrueTypeFont::fromData(std::move(bytes)) : nullptr;
    if (!font) {
        // Asked for again at every draw: said once per name.
        if (std::find(reportedMissing.begin(), reportedMissing.end(), name) == reportedMissing.end()) {
            reportedMissing.emplace_back(name);
            std::fprintf(stderr, "Font resource %s.TTF %s\n", name, read ? "is not a font this reader can use" : "not found");
        }
        return nullptr;
    }
    fontNames.emplace_back(name);
    fonts.push_back(std::move(font));
    return fonts.back().get();
}

void VGEditor::releaseFontCache()
{
    fonts.clear();
    fontNames.clear();
    reportedMissing.clear();
}

size_t VGEditor::getCachedFontCount()
{
    return fonts.size();
}
