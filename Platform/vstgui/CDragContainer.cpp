/*
 * Builds the entries of an outgoing drag: each accepted item is copied whole into its own entry,
 * and two flags record whether private data and other kinds are present.
 */
#include "CDragContainer.h"

#include <new>

CDropSource::CDropSource(const void* data, int32_t length, int32_t type, const char* fileName)
{
    add(data, length, type, fileName);
}

bool CDropSource::add(const void* data, int32_t length, int32_t type, const char* fileName)
{
    if (length <= 0 || !data)
        return false;
    try {
        DropSourceEntry entry;
        const auto* bytes = static_cast<const uint8_t*>(data);
        entry.data.assign(bytes, bytes + length);
        entry.length = length;
        entry.type = type;
        if (type == kFileData && fileName)
            entry.fileName = fileName;
        entries.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Reached only after push_back succeeded, so a failed allocation leaves the list and both
    // flags unchanged.
    if (type == kPrivateData)
        privateEntry = true;
    else
        otherEntry = true;
    return true;
}

const CDropSource::DropSourceEntry* CDropSource::getEntry(int32_t index) const
{
    return index >= 0 && index < int32_t(entries.size()) ? &entries[size_t(index)] : nullptr;
}
