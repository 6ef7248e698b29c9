/*
 * Keeps each application's values together with a second map of changes waiting to be stored. A
 * posted write only joins a linked list; lookups and the storing methods empty that list into the
 * maps under the mutex before using them. To store, a caller takes the changes, writes them, gives
 * back those that failed, and then adopts what storage holds.
 */
#include "PreferenceTable.h"

namespace cf {

struct PreferenceTable::PendingWrite {
    std::string applicationId;
    std::string key;
    std::string text;
    PendingWrite* next = nullptr;
};

PreferenceTable::PreferenceTable(bool tracksChanges) : tracksChanges(tracksChanges) {}

PreferenceTable::~PreferenceTable()
{
    // Frees writes that were never drained. No other thread may still be posting at this point.
    for (PendingWrite* write = pending.exchange(nullptr); write;) {
        PendingWrite* next = write->next;
        delete write;
        write = next;
    }
}

void PreferenceTable::post(std::string_view applicationId, std::string_view key, std::string_view text)
{
    auto* write = new PendingWrite{std::string(applicationId), std::string(key), std::string(text)};
    write->next = pending.load(std::memory_order_relaxed);
    // A failed exchange loads the current head into write->next, so the retry links to the right
    // record. The release order pairs with the acquire in drain, which makes the strings visible
    // there.
    while (!pending.compare_exchange_weak(write->next, write, std::memory_order_release, std::memory_order_relaxed)) {
    }
}

void PreferenceTable::drain()
{
    // The list holds the newest write first; turn it round so later writes win.
    PendingWrite* oldestFirst = nullptr;
    // The whole list is detached in one step, so writes posted meanwhile start a new list. Posts
    // A, B, C arrive as C, B, A and leave this loop as A, B, C.
    for (PendingWrite* write = pending.exchange(nullptr, std::memory_order_acquire); write;) {
        PendingWrite* next = write->next;
        write->next = oldestFirst;
        oldestFirst = write;
        write = next;
    }
    while (oldestFirst) {
        PendingWrite* write = oldestFirst;
        oldestFirst = write->next;
        Application& app = application(write->applicationId);
        // The change is copied first, because the next statement moves key and text out of the
        // record.
        if (tracksChanges)
            app.changes.insert_or_assign(write->key, write->text);
        app.values.insert_or_assign(std::move(write->key), std::move(write->text));
        delete write;
    }
}

PreferenceTable::Application& PreferenceTable::application(std::string_view applicationId)
{
    auto found = applications.find(applicationId);
    if (found == applications.end())
        found = applications.emplace(std::string(applicationId), Application()).first;
    return found->second;
}

bool PreferenceTable::find(std::string_view applicationId, std::string_view key, std::string& out)
{
    std::lock_guard lock(mutex);
    drain();
    auto app = applications.find(applicationId);
    if (app == applications.end())
        return false;
    auto value = app->second.values.find(key);
    if (value == app->second.values.end())
        return false;
    out = value->second;
    return true;
}

bool PreferenceTable::isLoaded(std::string_view applicationId)
{
    std::lock_guard lock(mutex);
    auto app = applications.find(applicationId);
    // A write can create the entry before its file has been read, so finding the application is
    // not enough.
    return app != applications.end() && app->second.loaded;
}

std::map<std::string, PreferenceValues, std::less<>> PreferenceTable::takeChanges()
{
    std::lock_guard lock(mutex);
    drain();
    std::map<std::string, PreferenceValues, std::less<>> all;
    // Only the changes are moved out; values keeps the same texts, so lookups still find them
    // during the write.
    for (auto& [id, app] : applications)
        all.emplace(id, std::exchange(app.changes, {}));
    return all;
}

void PreferenceTable::restoreChanges(std::string_view applicationId, const PreferenceValues& changes)
{
    std::lock_guard lock(mutex);
    drain();
    Application& app = application(applicationId);
    for (const auto& [key, text] : changes)
        app.changes.emplace(key, text); // a newer change of the key stays
}

void PreferenceTable::adopt(std::string_view applicationId, const PreferenceValues& stored)
{
    std::lock_guard lock(mutex);
    drain();
    Application& app = application(applicationId);
    // If storage holds "a" for a key whose waiting change is "b", "b" stays. Keys absent from
    // stored also keep their values in memory.
    for (const auto& [key, text] : stored)
        if (!app.changes.contains(key))
            app.values.insert_or_assign(key, text);
    app.loaded = true;
}

} // namespace cf
