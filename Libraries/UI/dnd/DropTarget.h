#pragma once
// Drops onto the editor's window. The desktop's drag session (appkit::DropItem per dragged item)
// is offered to the views as a CocoaDragContainer that holds only the items the frame accepts:
// the kinds of the frame's getAcceptedDropTypes and, for files, its accepted extensions.
// DropTarget is the editor window's side of one drag: the window layer calls it as the drag
// enters, moves, leaves or drops, and shows the cursor and operation it answers.
//
// Main thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CDragContainer.h"
#include "Geometry.h"
#include "Services.h"

class CFrame;

// The items of one drop, filtered by accepted kinds and extensions.
//
// Each item counts as one kind: a file when it offers a file (a file manager's item that also
// offers the path as text is a file), else text, else private data. When any item carries
// private data (a drag out of a framework editor), only the private items are offered. A file
// is accepted when its name, after the last '.', equals an accepted extension (case matters) or
// an accepted extension begins with "*"; a name without '.' is never accepted. Data answered: a
// file's path (type kDragTypeFile), UTF-8 text (kDragTypeUnicodeText), private bytes as they
// came (kDragTypePrivate; their reader validates them). Data is terminated by a zero byte that
// the size does not count, and stays valid until the next first/next or the container's end.
class CocoaDragContainer : public CDragContainer {
public:
    CocoaDragContainer(std::vector<appkit::DropItem> items, const std::vector<int32_t>& acceptedKinds,
        const std::vector<std::string>& acceptedExtensions);

    // The first accepted item; null with kDragTypeError when none.
    void* first(int32_t& size, int32_t& type) override;
    // The next accepted item after the one answered last; rejected items are passed over.
    void* next(int32_t& size, int32_t& type) override;
    // Type of the accepted item at index (0 .. getCount() - 1); kDragTypeError outside.
    int32_t getType(int32_t index) const override;
    int32_t getCount() const override { return int32_t(accepted.size()); }

    // Every item the drag offered, accepted or not.
    int32_t getItemCount() const { return int32_t(items.size()); }
    bool isItemAccepted(int32_t item) const;

private:
    void* answer(size_t item, int32_t& size, int32_t& type);

    std::vector<appkit::DropItem> items;
    std::vector<int32_t> itemType;  // per item: the type answered, or kDragTypeUnknown when rejected
    std::vector<size_t> accepted;   // indices of the accepted items, in order
    size_t position = 0;            // the item next looks at first
    std::vector<uint8_t> buffer;    // the data answered last
};

// What the window tells the desktop about a drag over it.
enum class DropOperation { None, Move, Copy, Generic };

class DropTarget {
public:
    // The frame outlives the target.
    explicit DropTarget(CFrame* frame);
    ~DropTarget();
    DropTarget(const DropTarget&) = delete;
    DropTarget& operator=(const DropTarget&) = delete;

    // Points are those the frame's mouse events take (the window's points; a frame that draws
    // scaled converts them itself). A view's answer 0 (or a drag without accepted items)
    // refuses: cursor kCursorNotAllowed and no operation; 2 copies (kCursorCopy); 1 moves and
    // other answers give a generic drop (kCursorDefault).
    DropOperation draggingEntered(std::vector<appkit::DropItem> items, const CPoint& where);
    DropOperation draggingUpdated(const CPoint& where);
    void draggingExited();
    // The views' onDrop; a drag the views refused is not dropped (the views hear it leave).
    bool performDragOperation(const CPoint& where);

    // The drag over the window now, or null.
    CocoaDragContainer* getDragContainer() const { return container.get(); }
    // Items the desktop should show as valid: the accepted ones while the drag is over the
    // window, all of them after it left.
    int32_t getValidItemCount() const { return validItems; }
    // Whether the desktop keeps the drag image of an item (accepted items only).
    bool showsItemImage(int32_t item) const;
    DropOperation getLastOperation() const { return lastOperation; }

private:
    DropOperation answerToOperation(int32_t answer);
    void release();

    CFrame* frame;
    std::unique_ptr<CocoaDragContainer, void (*)(CocoaDragContainer*)> container;
    CPoint lastPoint;
    int32_t validItems = 0;
    DropOperation lastOperation = DropOperation::None;
};
