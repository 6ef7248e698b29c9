#pragma once
// A drag of (type, data) items, as a platform window hands it to the frame and its views.
// Header only: the tests that use it link the toolkit layer already.
#include <string>
#include <utility>
#include <vector>

#include "CDragContainer.h"

namespace testsupport {

class ItemDrag : public CDragContainer {
public:
    explicit ItemDrag(std::vector<std::pair<int32_t, std::string>> items) : items(std::move(items)) {}
    void* first(int32_t& size, int32_t& type) override
    {
        at = 0;
        return next(size, type);
    }
    void* next(int32_t& size, int32_t& type) override
    {
        if (at >= items.size()) {
            size = 0;
            type = kDragTypeError;
            return nullptr;
        }
        auto& item = items[at++];
        size = int32_t(item.second.size());
        type = item.first;
        return item.second.data();
    }
    int32_t getType(int32_t index) const override
    {
        return index >= 0 && size_t(index) < items.size() ? items[size_t(index)].first : kDragTypeError;
    }
    int32_t getCount() const override { return int32_t(items.size()); }

private:
    std::vector<std::pair<int32_t, std::string>> items;
    size_t at = 0;
};

} // namespace testsupport
