#pragma once
// The toolkit's drag container for one drop onto the editor: the items the desktop offers,
// filtered by the kinds and file extensions the frame accepts.
//
// Kinds are tried in the order the frame lists them (text 1, private 3, file 0 or 2). A text or
// private item is accepted when its kind is wanted; a file item only when its name has an
// extension (the text after the last '.' of the file name) that equals one of the accepted
// extensions (case matters) or when an accepted extension begins with '*'. A file whose name has
// no '.' is never accepted.
#include <memory>
#include <string>
#include <vector>

#include "CDragContainer.h"
#include "Services.h"

namespace x11p {

class DropContainer final : public CDragContainer {
public:
    DropContainer(std::vector<appkit::DropItem> items, const std::vector<int32_t>& acceptedKinds,
                  const std::vector<std::string>& acceptedExtensions);

    // The accepted items in order; the data answered stays valid until the next call.
    void* first(int32_t& size, int32_t& type) override;
    void* next(int32_t& size, int32_t& type) override;
    // Type of the index-th accepted item: text 2, else file 0, else private 3, else -1.
    int32_t getType(int32_t index) const override;
    int32_t getCount() const override { return int32_t(accepted.size()); }

private:
    enum class Want { Text, Private, File };
    std::vector<appkit::DropItem> items;
    std::vector<Want> wanted;
    std::vector<size_t> accepted; // indices into items
    size_t cursor = 0;
    std::vector<uint8_t> answer;
};

// The extension of a path's file name (the text after its last '.'); false when the name has no '.'.
bool fileNameExtension(const std::string& path, std::string& extension);

} // namespace x11p
