#pragma once
// Screenshots read back for pixel checks.
#include <array>
#include <filesystem>
#include <optional>
#include <vector>

namespace testsupport {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    // The pixel at (x, y), which must lie inside the image.
    std::array<int, 3> at(int x, int y) const
    {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// The PNG as 8-bit RGB; nothing when it cannot be read.
std::optional<Image> readPng(const std::filesystem::path& path);

} // namespace testsupport
