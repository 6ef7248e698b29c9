/*
 * Checks the preference stores: values kept by application and key, in memory or in one JSON file
 * per application. Tests run against both kinds cover the shared semantics; the FileStore tests
 * then cover when a value travels between memory and disk. setValue changes memory at once,
 * synchronize asks the background writer to save, and flush writes pending changes and picks up
 * what other instances wrote. Manual stores have no such writer, so their tests choose the moment
 * of file access themselves. Several stores on one folder act as separate processes would.
 */
#include "PreferenceStore.h"

#include "TestSupport.h"

#include <cJSON.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using cf::FilePreferenceStore;
using testsupport::readFile;
using testsupport::TempFolder;
using testsupport::writeFile;

namespace {

const char* const kApp = "com.zebrune.Quintara";

// The text member key of a store file; empty when the file or the member is missing.
std::string storedMember(const std::string& path, const char* key)
{
    std::string text = readFile(path);
    cJSON* object = cJSON_ParseWithLength(text.data(), text.size());
    const char* value = cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(object, key));
    // Copied before the delete because value points into the parsed object. cJSON accepts null in
    // these calls, so a text that does not parse ends up here as an empty result.
    std::string result = value ? value : "";
    cJSON_Delete(object);
    return result;
}

// The marker survives when copyValue finds nothing, which keeps an absent value distinct from an
// empty one.
std::string valueOf(cf::PreferenceStore& store, const char* key, const char* app = kApp)
{
    std::string out = "<absent>";
    store.copyValue(app, key, out);
    return out;
}

// The same semantics from every kind of store.
using StoreFactory = std::function<std::unique_ptr<cf::PreferenceStore>(const std::string& folder)>;

class AnyPreferenceStore : public ::testing::TestWithParam<StoreFactory> {
protected:
    // Must stay above store: members are destroyed in reverse order, so a file store can still
    // write its pending values into the folder.
    TempFolder folder;
    std::unique_ptr<cf::PreferenceStore> store = GetParam()(folder.path);
};

TEST_P(AnyPreferenceStore, ValuesAreKeyedByApplicationAndKey)
{
    std::string out = "untouched";
    EXPECT_FALSE(store->copyValue(kApp, "globals", out));
    // A failed lookup must leave the caller's string alone; valueOf relies on this.
    EXPECT_EQ(out, "untouched");

    store->setValue(kApp, "globals", "{\"a\":1}");
    store->setValue(kApp, "MIDIMap", "[1]");
    store->setValue("com.other.App", "globals", "other");
    store->setValue(kApp, "globals", "{\"a\":2}"); // the later write wins
    EXPECT_EQ(valueOf(*store, "globals"), "{\"a\":2}");
    EXPECT_EQ(valueOf(*store, "MIDIMap"), "[1]");
    EXPECT_EQ(valueOf(*store, "globals", "com.other.App"), "other");
    EXPECT_EQ(valueOf(*store, "PresetFolder"), "<absent>");
}

// Each writer has its own key and counts up to 199, so the final values are known although the
// threads interleave. No flush comes before the checks: the values must be visible from memory.
TEST_P(AnyPreferenceStore, WritesFromManyThreadsAreSeenAtOnce)
{
    // Readers run while writers post; each writer's last value is what remains.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            std::string key = "key" + std::to_string(t);
            for (int i = 0; i < 200; ++i) {
                store->setValue(kApp, key, std::to_string(i));
                store->synchronize(kApp);
            }
        });
    threads.emplace_back([this] {
        std::string out;
        for (int i = 0; i < 200; ++i)
            store->copyValue(kApp, "key0", out);
    });
    for (auto& t : threads)
        t.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(valueOf(*store, ("key" + std::to_string(t)).c_str()), "199");
}

// The memory factory ignores the folder. The name function goes by position, so a new store type
// needs a name of its own there as well as a factory.
INSTANTIATE_TEST_SUITE_P(
    Stores, AnyPreferenceStore,
    ::testing::Values(StoreFactory([](const std::string&) { return std::make_unique<cf::MemoryPreferenceStore>(); }),
                      StoreFactory([](const std::string& folder) { return std::make_unique<FilePreferenceStore>(folder); })),
    [](const auto& info) { return info.index == 0 ? std::string("Memory") : std::string("File"); });

class FileStore : public ::testing::Test {
protected:
    // Each call makes an independent store on the same folder, with its own view of the files.
    std::unique_ptr<FilePreferenceStore> manualStore()
    {
        return std::make_unique<FilePreferenceStore>(folder.path, FilePreferenceStore::Flushing::manual);
    }
    std::string file() const { return folder / (std::string(kApp) + ".json"); }

    TempFolder folder;
};

TEST_F(FileStore, DefaultFolderIsTheXdgConfigFolder)
{
    // The trailing slash must not reach getFolder or double up in the file path.
    testsupport::ScopedEnvironment config("XDG_CONFIG_HOME", folder.path + "/");
    FilePreferenceStore store;
    EXPECT_EQ(store.getFolder(), folder.path);
    EXPECT_EQ(store.filePath(kApp), folder.path + "/com.zebrune.Quintara.json");
}

TEST_F(FileStore, FlushWritesOneFilePerApplicationAtomically)
{
    auto store = manualStore();
    store->setValue(kApp, "globals", "{\"OpenGL\":1}");
    store->setValue("com.other.App", "MIDIMap", "[-1]");
    store->synchronize(kApp); // manual: no writer
    EXPECT_FALSE(std::filesystem::exists(file()));

    EXPECT_TRUE(store->flush());
    EXPECT_EQ(storedMember(file(), "globals"), "{\"OpenGL\":1}");
    EXPECT_EQ(storedMember(folder / "com.other.App.json", "MIDIMap"), "[-1]");
    // Only the JSON files and their locks may remain; a temporary file left by the write would
    // show up here.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path)) {
        std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.ends_with(".json") || name.ends_with(".json.lock")) << "left over: " << name;
    }
}

TEST_F(FileStore, AnotherInstanceSeesAWriteAfterItIsFlushed)
{
    auto writer = manualStore();
    auto reader = manualStore();
    // This read also makes the reader remember that the value is absent, which is why the writer's
    // flush goes unnoticed until the reader flushes too.
    EXPECT_EQ(valueOf(*reader, "globals"), "<absent>"); // loads the (missing) file

    writer->setValue(kApp, "globals", "{\"a\":1}");
    writer->flush();
    EXPECT_EQ(valueOf(*reader, "globals"), "<absent>"); // not re-read yet
    reader->flush();
    EXPECT_EQ(valueOf(*reader, "globals"), "{\"a\":1}");
    EXPECT_EQ(valueOf(*manualStore(), "globals"), "{\"a\":1}"); // a new instance reads it at once
}

// Both stores change the same file without having seen each other's key. The second flush must
// therefore merge its own change into the present file; writing only what it holds in memory would
// lose "globals".
TEST_F(FileStore, InstancesKeepEachOthersKeys)
{
    auto first = manualStore();
    auto second = manualStore();
    first->setValue(kApp, "globals", "g");
    second->setValue(kApp, "MIDIMap", "m");
    first->flush();
    second->flush();
    EXPECT_EQ(storedMember(file(), "globals"), "g");
    EXPECT_EQ(storedMember(file(), "MIDIMap"), "m");
    // Nothing is pending in first now, yet the flush still re-reads the file and brings in the
    // other store's key.
    first->flush();
    EXPECT_EQ(valueOf(*first, "MIDIMap"), "m");
}

TEST_F(FileStore, ConcurrentStoresAndWritersLoseNothing)
{
    // Two background stores (as in two processes) write their own keys from several threads.
    {
        // The inner scope matters: both destructors run before the check below, so whatever is
        // still pending is on disk by then.
        FilePreferenceStore first(folder.path), second(folder.path);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                // Even threads use first and odd ones second, so each store is shared by two
                // threads while both stores compete for one file.
                FilePreferenceStore& store = t % 2 ? second : first;
                for (int i = 0; i < 50; ++i) {
                    store.setValue(kApp, "key" + std::to_string(t) + "." + std::to_string(i % 5), std::to_string(i));
                    store.synchronize(kApp);
                }
            });
        // Explicit flushes run alongside the background writer of the same store.
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i)
                first.flush();
        });
        for (auto& t : threads)
            t.join();
    }
    // A fresh store holds nothing in memory, so its answers come from the file. Each thread cycles
    // through five keys, and key k is last written at i = 45 + k: for k = 3 the writes are 3, 8,
    // and so on up to 48.
    auto store = manualStore();
    for (int t = 0; t < 4; ++t)
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(valueOf(*store, ("key" + std::to_string(t) + "." + std::to_string(k)).c_str()),
                      std::to_string(45 + k));
}

TEST_F(FileStore, AWriteFromAThreadWithoutIoLandsInTheFileAfterTheFlush)
{
    auto store = manualStore();
    // The thread is joined before the checks, so they see the state after both calls, with no
    // flush yet.
    std::thread audio([&] {
        store->setValue(kApp, "MIDIMap", "[7]");
        store->synchronize(kApp);
    });
    audio.join();
    EXPECT_EQ(valueOf(*store, "MIDIMap"), "[7]"); // in memory at once
    // Without a lock file, the calls cannot even have begun a file update.
    EXPECT_FALSE(std::filesystem::exists(folder.path + "/" + kApp + ".json.lock")); // no I/O yet
    EXPECT_FALSE(std::filesystem::exists(file()));
    store->flush();
    EXPECT_EQ(storedMember(file(), "MIDIMap"), "[7]");
}

TEST_F(FileStore, BackgroundWriterFlushesAfterSynchronize)
{
    FilePreferenceStore store(folder.path);
    std::thread audio([&] {
        store.setValue(kApp, "MIDIMap", "[3]");
        store.synchronize(kApp);
    });
    audio.join();
    // Nobody calls flush: the store's own writer does it.
    for (int i = 0; i < 1000 && storedMember(file(), "MIDIMap") != "[3]"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop above gives up after 1000 sleeps of 10 ms, about ten seconds, so a writer that
    // never runs fails here instead of hanging the test.
    EXPECT_EQ(storedMember(file(), "MIDIMap"), "[3]");
}

TEST_F(FileStore, DestructorWritesWhatIsPending)
{
    // The temporary store dies at the end of this statement, so its destructor has written the
    // file before the next line reads it.
    manualStore()->setValue(kApp, "PresetFolder", "/presets");
    EXPECT_EQ(storedMember(file(), "PresetFolder"), "/presets");
}

TEST_F(FileStore, AnUnreadableFileIsKeptBesideTheNewOne)
{
    // Cut-off JSON that cannot be parsed. Its keys count as absent, but its bytes must survive in
    // the ".bad" file when the next flush starts a new one.
    writeFile(file(), "{\"globals\": broken");
    auto store = manualStore();
    EXPECT_EQ(valueOf(*store, "globals"), "<absent>");
    store->setValue(kApp, "MIDIMap", "[1]");
    EXPECT_TRUE(store->flush());
    EXPECT_EQ(readFile(file() + ".bad"), "{\"globals\": broken");
    EXPECT_EQ(storedMember(file(), "MIDIMap"), "[1]");
}

TEST_F(FileStore, MembersThatAreNotTextCountAsAbsentAndStay)
{
    writeFile(file(), "{\"count\": 5, \"globals\": \"g\"}");
    auto store = manualStore();
    EXPECT_EQ(valueOf(*store, "count"), "<absent>");
    EXPECT_EQ(valueOf(*store, "globals"), "g");
    store->setValue(kApp, "MIDIMap", "[1]");
    store->flush();
    // The number was never offered as a value, yet the rewrite must carry it over. The tab after
    // the colon is how cJSON prints formatted output.
    EXPECT_NE(readFile(file()).find("\"count\":\t5"), std::string::npos) << readFile(file());
}

TEST_F(FileStore, ChangesThatCannotBeWrittenStayPending)
{
    // A regular file where the store needs a parent folder, so creating the folder fails.
    writeFile(folder / "plain", "a file, not a folder");
    FilePreferenceStore store(folder / "plain/prefs", FilePreferenceStore::Flushing::manual);
    store.setValue(kApp, "globals", "g");
    EXPECT_FALSE(store.flush());
    // A second failure shows that the first one did not drop the change; with nothing pending,
    // flush would have had no write to fail.
    EXPECT_FALSE(store.flush()); // still pending, tried again
    EXPECT_EQ(valueOf(store, "globals"), "g");
}

TEST_F(FileStore, AnIdentifierThatNamesNoFileStaysInMemory)
{
    auto store = manualStore();
    // An empty name, names with a path separator and a name with a leading dot get no file path,
    // which keeps such identifiers from writing outside the folder or creating hidden files.
    for (const char* id : {"", "../escape", "a/b", ".hidden"}) {
        EXPECT_EQ(store->filePath(id), "") << id;
        store->setValue(id, "globals", "g");
        EXPECT_EQ(valueOf(*store, "globals", id), "g") << id;
    }
    // Values that have no file do not count as failed writes, so flush still reports success and
    // creates nothing.
    EXPECT_TRUE(store->flush());
    EXPECT_TRUE(std::filesystem::is_empty(folder.path));
}

TEST(ProcessPreferenceStore, InstalledStoreServesTheProcess)
{
    TempFolder folder;
    // Set before the last check, where preferenceStore falls back to a file store that takes its
    // folder from this variable.
    testsupport::ScopedEnvironment config("XDG_CONFIG_HOME", folder.path); // keep the user's folder out
    cf::MemoryPreferenceStore memory;
    // The return value is the store installed before, so this expects that nothing else in the
    // process has installed one.
    EXPECT_EQ(cf::installPreferenceStore(&memory), nullptr);
    EXPECT_EQ(&cf::preferenceStore(), &memory);
    // Also needed for cleanup: memory is a local object, and the process must not keep pointing to
    // it after the test.
    EXPECT_EQ(cf::installPreferenceStore(nullptr), &memory);
    EXPECT_NE(dynamic_cast<FilePreferenceStore*>(&cf::preferenceStore()), nullptr);
}

} // namespace
