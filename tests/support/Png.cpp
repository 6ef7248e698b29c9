/*
 * Decodes an image file with stb_image, compiled into this file alone, and copies the pixels into
 * an Image.
 */
#include "Png.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace testsupport {

std::optional<Image> readPng(const std::filesystem::path& path)
{
    int width = 0;
    int height = 0;
    int channels = 0;
    // The final 3 forces three bytes per pixel, whatever channels reports.
    unsigned char* data = stbi_load(path.c_str(), &width, &height, &channels, 3);
    if (!data)
        return std::nullopt;
    Image image{width, height,
                std::vector<unsigned char>(data, data + static_cast<size_t>(width) * static_cast<size_t>(height) * 3)};
    stbi_image_free(data);
    return image;
}

} // namespace testsupport
