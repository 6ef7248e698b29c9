#pragma once
// The values of a preference store in memory, shared by the memory and the file store.
// Writers push onto a lock-free list; readers and the flush take the mutex and first move the
// pushed writes into the table, in the order they were made.
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace cf {

using PreferenceValues = std::map<std::string, std::string, std::less<>>;

class PreferenceTable {
public:
    // tracksChanges: remember the changes not yet stored, for a persistent store.
    explicit PreferenceTable(bool tracksChanges);
    PreferenceTable(const PreferenceTable&) = delete;
    PreferenceTable& operator=(const PreferenceTable&) = delete;
    ~PreferenceTable();

    // Lock-free: allocates one record and links it in.
    void post(std::string_view applicationId, std::string_view key, std::string_view text);
    bool find(std::string_view applicationId, std::string_view key, std::string& out);
    bool isLoaded(std::string_view applicationId);

    // The changes not yet stored, for every application the table knows (an empty set for one
    // that only needs re-reading). The table forgets them.
    std::map<std::string, PreferenceValues, std::less<>> takeChanges();
    // Gives back changes that could not be stored, except keys changed again meanwhile.
    void restoreChanges(std::string_view applicationId, const PreferenceValues& changes);
    // Takes the values read from storage for every key without a change still to be stored, and
    // marks the application loaded.
    void adopt(std::string_view applicationId, const PreferenceValues& stored);

private:
    struct PendingWrite;
    struct Application {
        PreferenceValues values;
        PreferenceValues changes;
        bool loaded = false;
    };

    void drain(); // mutex held
    Application& application(std::string_view applicationId); // mutex held

    const bool tracksChanges;
    std::mutex mutex;
    std::map<std::string, Application, std::less<>> applications;
    std::atomic<PendingWrite*> pending{nullptr};
};

} // namespace cf
