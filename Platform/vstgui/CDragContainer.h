#pragma once
// What a drag carries. CDragContainer is the read side handed to views while something is
// dragged over the editor; CDropSource is what a view hands out when it starts a drag.
#include <cstdint>
#include <string>
#include <vector>

#include "CBaseObject.h"

// Item types a drag container answers.
enum CDragType : int32_t {
    kDragTypeFile = 0,         // data: a file-system path
    kDragTypeText = 1,
    kDragTypeUnicodeText = 2,  // data: UTF-8 text
    kDragTypePrivate = 3,      // data: raw bytes only the framework's views read
    kDragTypeUnknown = -1,
    kDragTypeError = -2,       // no further item
};

// Kinds of items a view accepts (getAcceptedDropTypes): file, text, private data.
enum CDropItemKind : int32_t {
    kDropItemFile = 0,
    kDropItemText = 1,
    kDropItemPrivate = 3,
};

class CDragContainer : public CBaseObject {
public:
    // The first item's data (valid until the next call or the container's end), its size and
    // type; null with kDragTypeError when there is none.
    virtual void* first(int32_t& size, int32_t& type) = 0;
    virtual void* next(int32_t& size, int32_t& type) = 0;
    // Type of the item at index; kDragTypeError past the last.
    virtual int32_t getType(int32_t index) const = 0;
    // Number of items the editor accepted.
    virtual int32_t getCount() const = 0;
};

class CDropSource : public CBaseObject {
public:
    // Entry kinds.
    enum Type : int32_t {
        kFilePath = 0,
        kText = 1,
        kFileData = 2,     // file contents; the entry's file name names the file
        kPrivateData = 3,
    };
    struct DropSourceEntry {
        std::vector<uint8_t> data;
        int32_t length = 0;
        int32_t type = kText;
        std::string fileName;  // file data only
    };

    CDropSource() = default;
    // Starts with one entry (see add).
    CDropSource(const void* data, int32_t length, int32_t type, const char* fileName = nullptr);
    // Adds an entry with its own copy of the data; false (nothing added) for a length of 0 or
    // less, null data, or a copy that cannot be made.
    bool add(const void* data, int32_t length, int32_t type, const char* fileName = nullptr);

    int32_t getCount() const { return int32_t(entries.size()); }
    const DropSourceEntry* getEntry(int32_t index) const;
    bool hasPrivateEntry() const { return privateEntry; }
    bool hasOtherEntry() const { return otherEntry; }

private:
    std::vector<DropSourceEntry> entries;
    bool privateEntry = false;
    bool otherEntry = false;
};
