// The process-wide cache of the bundle's TrueType fonts, by name.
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
} // namespace

TrueTypeFont* VGEditor::getFont(const char* name)
{
    if (!name)
        return nullptr;
    for (size_t i = 0; i < fontNames.size(); ++i)
        if (fontNames[i] == name)
            return fonts[i].get();
    std::string bytes;
    if (!cf::readResource(name, "TTF", bytes) || bytes.empty())
        return nullptr;
    // Data that is no font is not cached either: callers fall back as they do for a missing one.
    std::unique_ptr<TrueTypeFont> font = TrueTypeFont::fromData(std::move(bytes));
    if (!font)
        return nullptr;
    fontNames.emplace_back(name);
    fonts.push_back(std::move(font));
    return fonts.back().get();
}

void VGEditor::releaseFontCache()
{
    fonts.clear();
    fontNames.clear();
}

size_t VGEditor::getCachedFontCount()
{
    return fonts.size();
}
