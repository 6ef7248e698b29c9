// The process-wide cache of the bundle's TrueType fonts, by name.
#include <memory>
#include <string>
#include <vector>

#include "Bundle.h"
#include "VGEditor.h"

#if __has_include("TrueTypeFont.h")
#include "TrueTypeFont.h"
#define QUINTARA_HAVE_TRUETYPE 1
#endif

namespace {
#ifdef QUINTARA_HAVE_TRUETYPE
// Main thread. Each font keeps its file data for as long as it lives.
std::vector<std::string> fontNames;
std::vector<std::unique_ptr<TrueTypeFont>> fonts;
#endif
} // namespace

TrueTypeFont* VGEditor::getFont(const char* name)
{
#ifdef QUINTARA_HAVE_TRUETYPE
    if (!name)
        return nullptr;
    for (size_t i = 0; i < fontNames.size(); ++i)
        if (fontNames[i] == name)
            return fonts[i].get();
    std::string bytes;
    if (!cf::readResource(name, "TTF", bytes) || bytes.empty())
        return nullptr;
    std::unique_ptr<TrueTypeFont> font = TrueTypeFont::fromData(std::move(bytes));
    if (!font)
        return nullptr;
    fontNames.emplace_back(name);
    fonts.push_back(std::move(font));
    return fonts.back().get();
#else
    return nullptr;
#endif
}

void VGEditor::releaseFontCache()
{
#ifdef QUINTARA_HAVE_TRUETYPE
    fonts.clear();
    fontNames.clear();
#endif
}

size_t VGEditor::getCachedFontCount()
{
#ifdef QUINTARA_HAVE_TRUETYPE
    return fonts.size();
#else
    return 0;
#endif
}
