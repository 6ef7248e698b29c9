#pragma once
// Stand-in for the CoreFoundation preference store: text values keyed by an application
// identifier ("com.zebrune.Quintara") and a key ("globals", "MIDIMap", "PresetFolder").
//
// Writes never block: setValue and synchronize may be called from the audio thread (MIDI learn
// stores "MIDIMap" there). They update the values in memory at once, without a lock and without
// file I/O; a persistent store writes its files from another thread.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include <semaphore.h>

namespace cf {

class PreferenceTable;

class PreferenceStore {
public:
    PreferenceStore() = default;
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;
    virtual ~PreferenceStore() = default;

    // The text stored under (applicationId, key) into out; false (out untouched) when absent.
    virtual bool copyValue(std::string_view applicationId, std::string_view key, std::string& out) = 0;
    // Stores text under (applicationId, key). Visible to copyValue at once, on every thread.
    // Lock-free and free of file I/O (it allocates the copy of the text).
    virtual void setValue(std::string_view applicationId, std::string_view key, std::string_view text) = 0;
    // Asks for the application's values to be made persistent and for others' changes to be read
    // in; returns at once, without I/O.
    virtual void synchronize(std::string_view applicationId) = 0;
    // Writes every pending change now and reads in changes made by other stores; waits for the
    // disk. Not for the audio thread. True when everything pending was written.
    virtual bool flush() = 0;
};

// Values in memory only, for tests.
class MemoryPreferenceStore final : public PreferenceStore {
public:
    MemoryPreferenceStore();
    ~MemoryPreferenceStore() override;

    bool copyValue(std::string_view applicationId, std::string_view key, std::string& out) override;
    void setValue(std::string_view applicationId, std::string_view key, std::string_view text) override;
    void synchronize(std::string_view applicationId) override {}
    bool flush() override { return true; }

private:
    std::unique_ptr<PreferenceTable> table;
};

// Values in one JSON file per application, "<folder>/<applicationId>.json", an object of text
// members. Files are replaced atomically (temporary file and rename); each read-merge-write holds
// an exclusive lock on "<file>.lock", so stores in other threads or processes never lose each
// other's keys. Another store sees a write once it has been flushed: at its first read of that
// application, or at its next flush.
class FilePreferenceStore final : public PreferenceStore {
public:
    enum class Flushing {
        background, // a writer thread of the store flushes after each synchronize
        manual      // only flush (and the destructor) write
    };

    // The user's preference folder (cf::preferencesFolder).
    FilePreferenceStore();
    explicit FilePreferenceStore(std::string folder, Flushing flushing = Flushing::background);
    // Stops the writer and writes what is still pending.
    ~FilePreferenceStore() override;

    // The first read of an application loads its file on the calling thread.
    bool copyValue(std::string_view applicationId, std::string_view key, std::string& out) override;
    void setValue(std::string_view applicationId, std::string_view key, std::string_view text) override;
    void synchronize(std::string_view applicationId) override;
    bool flush() override;

    const std::string& getFolder() const { return folder; }
    // The file of an application; empty when the identifier cannot name a file.
    std::string filePath(std::string_view applicationId) const;

private:
    void load(std::string_view applicationId);
    void requestFlush();
    void writerLoop();

    const std::string folder;
    std::unique_ptr<PreferenceTable> table;
    std::mutex io; // one load or flush of this store at a time
    std::atomic<bool> flushRequested{false};
    std::atomic<bool> stopping{false};
    sem_t wake; // posting never blocks, so the audio thread may wake the writer
    std::thread writer;
};

// The store of the process: the installed one, else a FilePreferenceStore in the user's
// preference folder, made at first use (make that first use on the main thread).
PreferenceStore& preferenceStore();

// Installs store for the whole process (nullptr: back to the file store) and answers the one
// installed before (nullptr for the file store). The caller keeps store alive while installed.
PreferenceStore* installPreferenceStore(PreferenceStore* store);

} // namespace cf
