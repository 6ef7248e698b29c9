#pragma once
// Pieces the periphery tests share: a plug-in with a table of parameters, a resources folder of the
// test's own, pixel-font strips (synthetic, or drawn from the real font so that a picture reads),
// and writing what a test rendered as PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AudioEffectX.h"
#include "Bundle.h"
#include "CDIB.h"
#include "ControlHarness.h"
#include "PixelFont.h"
#include "PixelFontStrip.h"
#include "PngIO.h"

namespace peripherytest {

inline VstIntPtr silentHost(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float)
{
    return 0;
}

// Parameters with names, values and display texts from tables; automated changes are logged.
class TableEffect : public AudioEffectX {
public:
    explicit TableEffect(std::vector<std::string> paramNames)
        : AudioEffectX(silentHost, 1, VstInt32(paramNames.size())), names(std::move(paramNames)),
          values(names.size(), 0.0f)
    {
    }
    void processReplacing(float**, float**, VstInt32) override {}
    void setParameter(VstInt32 index, float value) override
    {
        if (index >= 0 && size_t(index) < values.size())
            values[size_t(index)] = value;
    }
    float getParameter(VstInt32 index) override
    {
        return index >= 0 && size_t(index) < values.size() ? values[size_t(index)] : 0.0f;
    }
    void getParameterName(VstInt32 index, char* text) override
    {
        std::snprintf(text, 32, "%s", index >= 0 && size_t(index) < names.size() ? names[size_t(index)].c_str() : "");
    }
    void getParameterDisplay(VstInt32 index, char* text) override
    {
        std::snprintf(text, 9, "%.2f", double(getParameter(index)));
    }
    void setParameterAutomated(VstInt32 index, float value) override
    {
        automated.push_back({index, value});
        setParameter(index, value);
    }

    std::vector<std::string> names;
    std::vector<float> values;
    std::vector<std::pair<VstInt32, float>> automated;
};

// A resources folder of the test's own in place of the bundle's, emptied for each test.
class ResourcesFolder {
public:
    ResourcesFolder()
    {
        path = std::filesystem::path(QUINTARA_TEST_OUTPUT_DIR) / "resources"
            / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        cf::setResourcesFolderOverride(path.string());
    }
    ~ResourcesFolder() { cf::setResourcesFolderOverride(""); }
    ResourcesFolder(const ResourcesFolder&) = delete;
    ResourcesFolder& operator=(const ResourcesFolder&) = delete;

    // The bitmap as the bundle bitmap "number.png".
    void writeBitmap(long number, const CDIB& bitmap) const
    {
        ASSERT_TRUE(writePNG(bitmap, (path / (std::to_string(number) + ".png")).string()));
    }

    std::filesystem::path path;
};

// Where rendered pictures go: next to the test binary.
inline std::string picturePath(const std::string& name)
{
    return (std::filesystem::path(QUINTARA_TEST_OUTPUT_DIR) / name).string();
}

// Pixel word helpers (memory order blue, green, red, alpha: the word 0xAARRGGBB).
inline int redOf(uint32_t p) { return int((p >> 16) & 0xFF); }
inline int greenOf(uint32_t p) { return int((p >> 8) & 0xFF); }
inline int blueOf(uint32_t p) { return int(p & 0xFF); }

} // namespace peripherytest
