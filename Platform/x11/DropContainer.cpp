/*
 * Decides which items of a drop the editor accepts and hands them out one after another. The
 * constructor turns the accepted kinds into an ordered list of wants, flags the items that meet
 * them and keeps the indices of those flagged. first rewinds a cursor over these indices, and next
 * moves it on, copying one form of an item into a shared buffer. That buffer is reused, so a
 * returned pointer is good until first or next is called again.
 */
#include "DropContainer.h"

#include <algorithm>

namespace x11p {

bool fileNameExtension(const std::string& path, std::string& extension)
{
    // Dots in folder names do not count: "/a.b/readme" has its last dot at 2 and its name starts
    // at 5, so the answer is false. "/x/name." gives true with an empty extension.
    size_t slash = path.rfind('/');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < nameStart)
        return false;
    extension = path.substr(dot + 1);
    return true;
}

DropContainer::DropContainer(std::vector<appkit::DropItem> offered, const std::vector<int32_t>& acceptedKinds,
                             const std::vector<std::string>& acceptedExtensions)
    : items(std::move(offered))
{
    for (int32_t kind : acceptedKinds) {
        Want want;
        if (kind == kDropItemText)
            want = Want::Text;
        else if (kind == kDropItemPrivate)
            want = Want::Private;
        else if (kind == 0 || kind == 2)
            want = Want::File;
        else
            continue;
        // A kind listed twice is kept once, at its first place, because next uses this order to
        // choose between the forms of an item.
        if (std::find(wanted.begin(), wanted.end(), want) == wanted.end())
            wanted.push_back(want);
    }
    std::vector<char> isAccepted(items.size(), 0);
    for (Want want : wanted) {
        for (size_t i = 0; i < items.size(); ++i) {
            const appkit::DropItem& item = items[i];
            switch (want) {
            case Want::Text:
                if (item.hasText)
                    isAccepted[i] = 1;
                break;
            case Want::Private:
                if (item.hasPrivate)
                    isAccepted[i] = 1;
                break;
            case Want::File: {
                if (!item.hasFile)
                    break;
                std::string extension;
                if (!fileNameExtension(item.filePath, extension)) {
                    isAccepted[i] = 0; // a file without an extension is never accepted
                    break;
                }
                for (const std::string& accepted : acceptedExtensions) {
                    if (isAccepted[i])
                        break;
                    // Only the first character is tested for the wildcard, so "*" and "*.abc" both
                    // accept every extension.
                    if (accepted == extension || (!accepted.empty() && accepted[0] == '*'))
                        isAccepted[i] = 1;
                }
                break;
            }
            }
        }
    }
    for (size_t i = 0; i < items.size(); ++i)
        if (isAccepted[i])
            accepted.push_back(i);
}

void* DropContainer::first(int32_t& size, int32_t& type)
{
    cursor = 0;
    return next(size, type);
}

void* DropContainer::next(int32_t& size, int32_t& type)
{
    answer.clear();
    while (cursor < accepted.size()) {
        const appkit::DropItem& item = items[accepted[cursor++]];
        // An item with several forms is answered once, in the first wanted form it has; an item
        // with none is passed over.
        for (Want want : wanted) {
            if (want == Want::Text && item.hasText) {
                answer.assign(item.text.begin(), item.text.end());
                type = kDragTypeUnicodeText;
            } else if (want == Want::File && item.hasFile && !item.filePath.empty()) {
                answer.assign(item.filePath.begin(), item.filePath.end());
                type = kDragTypeFile;
            } else if (want == Want::Private && item.hasPrivate) {
                answer = item.privateData;
                type = kDragTypePrivate;
            } else {
                continue;
            }
            // The size is taken before the zero is added, so "abc" reports 3 while the buffer
            // holds 4 bytes.
            size = int32_t(answer.size());
            answer.push_back(0); // texts and paths read as C strings
            return answer.data();
        }
    }
    size = 0;
    type = kDragTypeError;
    return nullptr;
}

int32_t DropContainer::getType(int32_t index) const
{
    if (index < 0 || size_t(index) >= accepted.size())
        return kDragTypeError;
    const appkit::DropItem& item = items[accepted[size_t(index)]];
    if (item.hasText)
        return kDragTypeUnicodeText;
    if (item.hasFile)
        return kDragTypeFile;
    if (item.hasPrivate)
        return kDragTypePrivate;
    return kDragTypeUnknown;
}

} // namespace x11p
