/*
 * Turns drags into plain strings that tests can compare. The builders make single drop items,
 * setting each flag together with the data it announces. A DropView sits in a frame, gives a fixed
 * answer to drags and adds a line to a log for each event. The log belongs to the test and is
 * shared by its views, which shows the order of events across them; it must outlive the views. On
 * a drop the view also keeps what walk reads from the container.
 */
#pragma once
// Views that log the drops reaching them, and drop items made short.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CDragContainer.h"
#include "CView.h"
#include "Services.h"

namespace dndtest {

inline appkit::DropItem file(const std::string& path)
{
    appkit::DropItem item;
    item.hasFile = true;
    item.filePath = path;
    return item;
}

inline appkit::DropItem text(const std::string& utf8)
{
    appkit::DropItem item;
    item.hasText = true;
    item.text = utf8;
    return item;
}

// One item with both flags set, not two items: the same file offered as a path and as text.
inline appkit::DropItem fileWithText(const std::string& path)
{
    appkit::DropItem item = file(path);
    item.hasText = true;
    item.text = "file://" + path;
    return item;
}

inline appkit::DropItem privateData(std::vector<uint8_t> bytes)
{
    appkit::DropItem item;
    item.hasPrivate = true;
    item.privateData = std::move(bytes);
    return item;
}

// Every item a container answers, as "type:data" ("0:/a/b.scl", "3:<n bytes>").
inline std::vector<std::string> walk(CDragContainer& drag)
{
    std::vector<std::string> out;
    int32_t size = 0, type = 0;
    // first starts over, so a container can be walked repeatedly; a null pointer ends the walk.
    for (void* data = drag.first(size, type); data; data = drag.next(size, type)) {
        const auto* bytes = static_cast<const char*>(data);
        EXPECT_EQ(bytes[size], 0) << "answers are terminated";
        if (type == kDragTypePrivate)
            out.push_back("3:<" + std::to_string(size) + " bytes>");
        else
            out.push_back(std::to_string(type) + ":" + std::string(bytes, size_t(size)));
    }
    EXPECT_EQ(type, kDragTypeError);
    EXPECT_EQ(size, 0);
    return out;
}

// A view that answers drags as told and logs them as "name event x,y [items]".
class DropView : public CView {
public:
    DropView(const CRect& r, const char* name, std::vector<std::string>& log, int32_t answer = 2)
        : CView(r), name(name), log(log), answer(answer)
    {
    }
    int32_t onDragEnter(CDragContainer* drag, const CPoint& where) override
    {
        record("enter", where, drag);
        return answer;
    }
    int32_t onDragMove(CDragContainer* drag, const CPoint& where) override
    {
        record("move", where, drag);
        return answer;
    }
    void onDragLeave(CDragContainer* drag, const CPoint& where) override { record("leave", where, drag); }
    bool onDrop(CDragContainer* drag, const CPoint& where) override
    {
        record("drop", where, drag);
        dropped = walk(*drag);
        return true;
    }
    void record(const char* what, const CPoint& p, CDragContainer* drag)
    {
        // Coordinates are cut to whole numbers, and a count of -1 marks a null container.
        log.push_back(name + " " + what + " " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + " ["
            + std::to_string(drag ? drag->getCount() : -1) + "]");
    }

    std::string name;
    std::vector<std::string>& log;
    int32_t answer;
    std::vector<std::string> dropped;
};

} // namespace dndtest
