#pragma once
// The small layout that the render test draws and the software-render benchmark times: a window
// of 480 x 370 with a background bitmap, a label, a value display, a two-state button and a
// slider, and the bundle resources it names (written into a resources folder).
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "CDIB.h"
#include "PngIO.h"

namespace layoutrender {

constexpr int kWidth = 480, kHeight = 370;
constexpr const char* kTestFontPath = "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf";

// Pixel colours, 0xAARRGGBB as CDIB stores them.
constexpr uint32_t kBackground = 0xFF2A3340u;
constexpr uint32_t kButtonOff = 0xFF808890u, kButtonOn = 0xFF30C060u;
constexpr uint32_t kTrack = 0xFF505A68u, kHandle = 0xFFE0B040u;
constexpr uint32_t kDisplayFrame = 0xFF000000u;

constexpr const char* kLayout = R"(<layout>
  <CGViewContainer x="0" y="0" width="480" height="370" background="100">
    <CTextLabel x="20" y="20" width="240" height="24" txt="Quintara: 12-TET, 440 Hz"/>
    <CParamDisplay x="20" y="60" width="120" height="20" tag="kSynthVolume"/>
    <COnOffButton x="20" y="100" width="40" height="40" tag="kBypass" background="101"/>
    <CHorizontalSlider x="20" y="160" width="200" height="20" tag="kSynthVolume" minpos="20" maxpos="208"
        handle="102" background="103" style="9"/>
  </CGViewContainer>
</layout>)";

inline std::string readTestFont()
{
    std::ifstream in(kTestFontPath, std::ios::binary);
    return in ? std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) : std::string();
}

// A bitmap of w x h whose rows from splitRow down are in the second colour.
inline bool writeBitmap(const std::filesystem::path& file, int w, int h, uint32_t colour, int splitRow = -1,
    uint32_t second = 0)
{
    CDIB dib(w, h, true);
    dib.fill(colour);
    if (splitRow >= 0)
        for (int y = splitRow; y < h; ++y)
            for (int x = 0; x < w; ++x)
                dib.row(y)[x] = second;
    dib.pixelsChanged();
    return writePNG(dib, file.string());
}

// The layout, its bitmaps and the font into folder.
inline bool writeResources(const std::filesystem::path& folder, const std::string& font)
{
    std::ofstream(folder / "ui.xml", std::ios::binary) << kLayout;
    std::ofstream(folder / "OpenSans-Regular.TTF", std::ios::binary) << font;
    return writeBitmap(folder / "100.png", kWidth, kHeight, kBackground)
        && writeBitmap(folder / "101.png", 40, 80, kButtonOff, 40, kButtonOn)
        && writeBitmap(folder / "102.png", 12, 20, kHandle) && writeBitmap(folder / "103.png", 200, 20, kTrack);
}

} // namespace layoutrender
