/*
 * Turns comma-separated name lists into numbered entries and keeps them in one process-wide,
 * append-only list. Adding takes the registry's mutex exclusively, while lookups share it and scan
 * the list from the front. Since entries are not removed or reordered, a position or name pointer
 * obtained from one call still fits later calls, even after other lists have been added.
 */
#include "ParamNameRegistry.h"

#include "ModuleServices.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <set>
#include <shared_mutex>

namespace {

// The unsigned parameter matters: where char is signed, bytes above 127 would otherwise be
// negative.
bool isNameChar(unsigned char c) { return c > ' ' && c < 128; }

// The decimal number after '=', if any, saturated to the 32-bit range.
bool readId(const std::string& text, int32_t& id)
{
    const char* start = text.c_str();
    char* end = nullptr;
    const long long number = std::strtoll(start, &end, 10);
    // Without digits id keeps its value, so the caller's count simply goes on; text after the
    // digits is ignored.
    if (end == start)
        return false;
    id = static_cast<int32_t>(std::clamp<long long>(number, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
    return true;
}

std::string nameOf(const std::string& item)
{
    auto first = std::find_if(item.begin(), item.end(), [](char c) { return isNameChar(c); });
    auto last = std::find_if(first, item.end(), [](char c) { return !isNameChar(c); });
    return std::string(first, last);
}

// Entries live in a deque so that the names handed out never move.
struct Registry {
    // Guards both entries and addedTexts.
    std::shared_mutex mutex;
    std::deque<ParamNameEntry> entries;
    std::set<std::string> addedTexts;

    // The caller must hold the mutex, shared or exclusive. The scan is linear and returns -1 when
    // nothing matches.
    template <typename Match>
    int32_t positionWhere(Match match)
    {
        auto it = std::find_if(entries.begin(), entries.end(), match);
        return it == entries.end() ? -1 : static_cast<int32_t>(it - entries.begin());
    }
};

// A service, so that it outlives every instance.
Registry& registry() { return cf::service<Registry>(); }

} // namespace

// "kA=0, kB, kC=500, kD" yields the numbers 0, 1, 500 and 501.
std::vector<ParamNameEntry> parseParamNames(const char* text)
{
    std::vector<ParamNameEntry> entries;
    if (!text)
        return entries;
    int32_t id = 0;
    const char* cursor = text;
    while (*cursor) {
        const char* comma = std::strchr(cursor, ',');
        std::string item = comma ? std::string(cursor, comma) : std::string(cursor);
        cursor = comma ? comma + 1 : cursor + item.size();

        const size_t equals = item.find('=');
        std::string name = nameOf(item.substr(0, equals));
        // A nameless item uses up no number, and a number after its '=' is not read either.
        if (name.empty())
            continue;
        if (equals != std::string::npos)
            readId(item.substr(equals + 1), id);
        entries.push_back({std::move(name), id});
        // At the largest number the count stops instead of overflowing, so further names without
        // '=' share that number.
        if (id < std::numeric_limits<int32_t>::max())
            ++id;
    }
    return entries;
}

void ParamNameRegistry::addNames(const char* text)
{
    if (!text)
        return;
    // Parsing touches no shared data, so it is done before the lock to keep readers waiting for
    // less time.
    std::vector<ParamNameEntry> parsed = parseParamNames(text);
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    // The check and the append happen under one exclusive lock, so two threads that add the same
    // text cannot both append it. Texts are compared whole; one differing by a single space counts
    // as new.
    if (!r.addedTexts.insert(text).second)
        return;
    r.entries.insert(r.entries.end(), parsed.begin(), parsed.end());
}

void ParamNameRegistry::add(const char* name, int32_t id)
{
    if (!name)
        return;
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    // Duplicates are not checked here: lookups by name or number keep finding the earlier entry,
    // while positions and count include the new one.
    r.entries.push_back({name, id});
}

int32_t ParamNameRegistry::idForName(const char* name)
{
    if (!name)
        return -1;
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    const int32_t position = r.positionWhere([name](const ParamNameEntry& e) { return e.name == name; });
    return position < 0 ? -1 : r.entries[position].id;
}

const char* ParamNameRegistry::nameForId(int32_t id)
{
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    const int32_t position = r.positionWhere([id](const ParamNameEntry& e) { return e.id == id; });
    // The pointer is used after the lock is released, which holds only as long as entries stay in
    // place and their names are not modified.
    return position < 0 ? nullptr : r.entries[position].name.c_str();
}

int32_t ParamNameRegistry::positionOfId(int32_t id)
{
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    return r.positionWhere([id](const ParamNameEntry& e) { return e.id == id; });
}

const char* ParamNameRegistry::nameAt(int32_t position)
{
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    // The sign is tested before the cast, which would turn a negative position into a huge one.
    if (position < 0 || static_cast<size_t>(position) >= r.entries.size())
        return nullptr;
    return r.entries[position].name.c_str();
}

int32_t ParamNameRegistry::idAt(int32_t position)
{
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    if (position < 0 || static_cast<size_t>(position) >= r.entries.size())
        return -1;
    return r.entries[position].id;
}

int32_t ParamNameRegistry::count()
{
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    return static_cast<int32_t>(r.entries.size());
}
