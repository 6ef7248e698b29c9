/*
 * Filters the items of an incoming drag by what the frame accepts and relays the drag to the
 * frame's views. Entering builds a container that classifies each item once; moves and the drop
 * reuse it, and leaving or dropping releases it. The views' latest answer is kept as the last
 * operation, and that decides whether a drop reaches them or is turned into a leave.
 */
#include "DropTarget.h"

#include <climits>
#include <cstring>

#include "CFrame.h"

namespace {

// The extension of a file path: the text after the last '.' of its name; false without one.
bool fileExtension(const std::string& path, std::string& extension)
{
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: in "/a.b/file" the dot is at 2 and the name
    // starts at 5, so there is no extension.
    if (dot == std::string::npos || dot < nameStart)
        return false;
    extension = path.substr(dot + 1);
    return true;
}

bool extensionAccepted(const std::string& path, const std::vector<std::string>& accepted)
{
    std::string extension;
    if (!fileExtension(path, extension))
        return false;
    for (const std::string& e : accepted)
        if (e == extension || (!e.empty() && e[0] == '*'))
            return true;
    return false;
}

// Deleter for the unique_ptr: the container is reference counted, so the target gives up its
// reference instead of deleting it.
void destroyContainer(CocoaDragContainer* container)
{
    if (container)
        container->forget();
}

} // namespace

CocoaDragContainer::CocoaDragContainer(std::vector<appkit::DropItem> offered, const std::vector<int32_t>& acceptedKinds,
    const std::vector<std::string>& acceptedExtensions)
    : items(std::move(offered))
{
    bool wantsText = false, wantsFile = false, wantsPrivate = false;
    for (int32_t kind : acceptedKinds) {
        // File data counts as a file here because a drag carries it as the path of a written file.
        if (kind == kDropItemText)
            wantsText = true;
        else if (kind == kDropItemPrivate)
            wantsPrivate = true;
        else if (kind == kDropItemFile || kind == CDropSource::kFileData)
            wantsFile = true;
    }
    // A drag of the framework's own that carries private data offers its views only that.
    bool privateOnly = false;
    // Decided over all items before any is classified, since a private item late in the list also
    // rules out files and text ahead of it. If the frame does not want private data, nothing is
    // accepted then.
    for (const appkit::DropItem& item : items)
        privateOnly = privateOnly || item.hasPrivate;
    itemType.assign(items.size(), kDragTypeUnknown);
    for (size_t i = 0; i < items.size(); ++i) {
        const appkit::DropItem& item = items[i];
        int32_t type = kDragTypeUnknown;
        if (privateOnly) {
            // Sizes are answered as int32_t, so data that would not fit is rejected here and the
            // cast in answer cannot overflow.
            if (item.hasPrivate && wantsPrivate && item.privateData.size() < size_t(INT32_MAX))
                type = kDragTypePrivate;
        } else if (item.hasFile) {
            // The first matching kind settles the item: a file with a refused extension is
            // rejected even if it also offers text.
            if (wantsFile && !item.filePath.empty() && item.filePath.size() < size_t(INT32_MAX)
                && extensionAccepted(item.filePath, acceptedExtensions))
                type = kDragTypeFile;
        } else if (item.hasText) {
            if (wantsText && item.text.size() < size_t(INT32_MAX))
                type = kDragTypeUnicodeText;
        } else if (item.hasPrivate) {
            if (wantsPrivate && item.privateData.size() < size_t(INT32_MAX))
                type = kDragTypePrivate;
        }
        itemType[i] = type;
        if (type != kDragTypeUnknown)
            accepted.push_back(i);
    }
}

void* CocoaDragContainer::first(int32_t& size, int32_t& type)
{
    position = 0;
    return next(size, type);
}

void* CocoaDragContainer::next(int32_t& size, int32_t& type)
{
    // Ends the validity of the pointer answered before, also when no item is left.
    buffer.clear();
    while (position < items.size()) {
        // Advances before the test, so rejected items are not looked at again and the following
        // call starts after the item answered.
        const size_t item = position++;
        if (itemType[item] != kDragTypeUnknown)
            return answer(item, size, type);
    }
    size = 0;
    type = kDragTypeError;
    return nullptr;
}

void* CocoaDragContainer::answer(size_t item, int32_t& size, int32_t& type)
{
    const appkit::DropItem& it = items[item];
    type = itemType[item];
    if (type == kDragTypeFile)
        buffer.assign(it.filePath.begin(), it.filePath.end());
    else if (type == kDragTypeUnicodeText)
        buffer.assign(it.text.begin(), it.text.end());
    else
        buffer.assign(it.privateData.begin(), it.privateData.end());
    // Taken before the terminator is added, so it counts data only. Empty text thus answers size 0
    // with a non-null pointer, which sets it apart from the end of the items.
    size = int32_t(buffer.size());
    buffer.push_back(0);
    return buffer.data();
}

int32_t CocoaDragContainer::getType(int32_t index) const
{
    if (index < 0 || index >= getCount())
        return kDragTypeError;
    // The index counts accepted items, whereas isItemAccepted takes a position among all offered
    // ones. If item 0 of three is rejected, index 0 here reads itemType[1].
    return itemType[accepted[size_t(index)]];
}

bool CocoaDragContainer::isItemAccepted(int32_t item) const
{
    return item >= 0 && item < getItemCount() && itemType[size_t(item)] != kDragTypeUnknown;
}

DropTarget::DropTarget(CFrame* frame) : frame(frame), container(nullptr, destroyContainer) {}

DropTarget::~DropTarget()
{
    release();
}

void DropTarget::release()
{
    container.reset();
}

DropOperation DropTarget::answerToOperation(int32_t answer)
{
    DropOperation operation = DropOperation::Generic;
    CCursorType cursor = kCursorDefault;
    // With no accepted item the drag is refused whatever the view answered.
    if (answer == 0 || !container || container->getCount() == 0) {
        operation = DropOperation::None;
        cursor = kCursorNotAllowed;
    } else if (answer == 2) {
        operation = DropOperation::Copy;
        cursor = kCursorCopy;
    } else if (answer == 1) {
        // A move keeps the default cursor set above, so only the operation tells it from a generic
        // drop.
        operation = DropOperation::Move;
    }
    if (frame)
        frame->setCursor(cursor);
    // performDragOperation reads this to tell whether the views refused the drag.
    lastOperation = operation;
    return operation;
}

DropOperation DropTarget::draggingEntered(std::vector<appkit::DropItem> items, const CPoint& where)
{
    // Lets the views hear the old drag leave, with its own container, before that is replaced.
    if (container)
        draggingExited();  // a new drag without the end of the old one
    if (!frame)
        return DropOperation::None;
    container.reset(new CocoaDragContainer(std::move(items), frame->getAcceptedDropTypes(), frame->getAcceptedExtensions()));
    // Kept because draggingExited gets no point and reports the last one known to the views.
    lastPoint = where;
    const int32_t answer = frame->onDragEnter(container.get(), where);
    validItems = container->getCount();
    return answerToOperation(answer);
}

DropOperation DropTarget::draggingUpdated(const CPoint& where)
{
    if (!container || !frame)
        return DropOperation::None;
    lastPoint = where;
    const int32_t answer = frame->onDragMove(container.get(), where);
    validItems = container->getCount();
    return answerToOperation(answer);
}

void DropTarget::draggingExited()
{
    if (!container)
        return;
    if (frame) {
        // The views still receive the container here, and the item count is read from it below, so
        // release comes last.
        frame->onDragLeave(container.get(), lastPoint);
        frame->setCursor(kCursorDefault);
    }
    validItems = container->getItemCount();
    lastOperation = DropOperation::None;
    release();
}

bool DropTarget::performDragOperation(const CPoint& where)
{
    if (!container || !frame)
        return false;
    // Goes by the answer to the latest enter or move; the views are not asked again at the drop
    // point.
    if (lastOperation == DropOperation::None) {
        lastPoint = where;
        draggingExited();
        return false;
    }
    // The container must live through onDrop, as the views read its data there; it is released
    // only once the item count has been taken.
    const bool dropped = frame->onDrop(container.get(), where);
    frame->setCursor(kCursorDefault);
    validItems = container->getItemCount();
    lastOperation = DropOperation::None;
    release();
    return dropped;
}

bool DropTarget::showsItemImage(int32_t item) const
{
    // False for every item once the drag has left or dropped, as the container is gone by then.
    return container && container->isItemAccepted(item);
}
