#include "PreferenceStore.h"

#include "FileIO.h"
#include "PreferenceTable.h"
#include "StandardFolders.h"

#include <cJSON.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace cf {

namespace {

struct JsonDeleter {
    void operator()(cJSON* item) const { cJSON_Delete(item); }
};
using JsonPointer = std::unique_ptr<cJSON, JsonDeleter>;

// The content of an application's file: an object of text members.
struct StoredFile {
    ReadResult result = ReadResult::missing;
    JsonPointer object;   // never null unless result is `failed`
    bool corrupt = false; // the file exists but holds no JSON object
};

StoredFile readStoredFile(const std::string& path)
{
    StoredFile file;
    std::string text;
    file.result = readWholeFile(path, text);
    if (file.result == ReadResult::failed)
        return file;
    if (file.result == ReadResult::read) {
        file.object.reset(cJSON_ParseWithLength(text.data(), text.size()));
        if (!cJSON_IsObject(file.object.get())) {
            file.corrupt = true;
            file.object.reset();
        }
    }
    if (!file.object)
        file.object.reset(cJSON_CreateObject());
    return file;
}

// Text members only: a stored value that is not text counts as absent. Of duplicate keys the
// first counts, as for cJSON's lookup.
PreferenceValues textMembers(const cJSON* object)
{
    PreferenceValues values;
    const cJSON* member = nullptr;
    cJSON_ArrayForEach(member, object)
        if (member->string && cJSON_IsString(member))
            values.emplace(member->string, member->valuestring);
    return values;
}

void setTextMember(cJSON* object, const std::string& key, const std::string& text)
{
    cJSON* item = cJSON_CreateString(text.c_str());
    if (!item)
        return;
    if (cJSON_GetObjectItemCaseSensitive(object, key.c_str()))
        cJSON_ReplaceItemInObjectCaseSensitive(object, key.c_str(), item);
    else
        cJSON_AddItemToObject(object, key.c_str(), item);
}

// An exclusive lock on "<path>.lock" for one read-merge-write; released by the destructor.
class FileLock {
public:
    explicit FileLock(const std::string& path) : fd(::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        while (fd >= 0 && ::flock(fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd);
                fd = -1;
            }
        }
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool held() const { return fd >= 0; }

private:
    int fd;
};

// Merges changes into the file at path under its lock; stored receives the file's values
// afterwards. False when the file could not be read or written.
bool writeChanges(const std::string& folder, const std::string& path, const PreferenceValues& changes,
                  PreferenceValues& stored)
{
    if (!makeFolders(folder))
        return false;
    FileLock lock(path);
    if (!lock.held())
        return false;
    StoredFile file = readStoredFile(path);
    if (file.result == ReadResult::failed)
        return false; // never replace what could not be read
    for (const auto& [key, text] : changes)
        setTextMember(file.object.get(), key, text);
    stored = textMembers(file.object.get());
    char* text = cJSON_Print(file.object.get());
    if (!text)
        return false;
    // An unreadable file is kept beside the new one rather than lost.
    if (file.corrupt)
        ::rename(path.c_str(), (path + ".bad").c_str());
    bool ok = replaceFileAtomically(path, text);
    cJSON_free(text);
    return ok;
}

} // namespace

FilePreferenceStore::FilePreferenceStore() : FilePreferenceStore(preferencesFolder()) {}

FilePreferenceStore::FilePreferenceStore(std::string folder, Flushing flushing)
    : folder(withoutTrailingSlashes(std::move(folder))), table(std::make_unique<PreferenceTable>(true))
{
    ::sem_init(&wake, 0, 0);
    if (flushing == Flushing::background)
        writer = std::thread([this] { writerLoop(); });
}

FilePreferenceStore::~FilePreferenceStore()
{
    if (writer.joinable()) {
        stopping.store(true);
        if (!flushRequested.exchange(true))
            ::sem_post(&wake);
        writer.join();
    }
    flush();
    ::sem_destroy(&wake);
}

std::string FilePreferenceStore::filePath(std::string_view applicationId) const
{
    if (folder.empty() || applicationId.empty() || applicationId.front() == '.'
        || applicationId.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
        return {};
    return folder + "/" + std::string(applicationId) + ".json";
}

void FilePreferenceStore::load(std::string_view applicationId)
{
    std::lock_guard lock(io);
    if (table->isLoaded(applicationId))
        return;
    std::string path = filePath(applicationId);
    StoredFile file = path.empty() ? StoredFile() : readStoredFile(path);
    table->adopt(applicationId, file.object ? textMembers(file.object.get()) : PreferenceValues());
}

bool FilePreferenceStore::copyValue(std::string_view applicationId, std::string_view key, std::string& out)
{
    if (!table->isLoaded(applicationId))
        load(applicationId);
    return table->find(applicationId, key, out);
}

void FilePreferenceStore::setValue(std::string_view applicationId, std::string_view key, std::string_view text)
{
    table->post(applicationId, key, text);
}

void FilePreferenceStore::synchronize(std::string_view)
{
    requestFlush();
}

void FilePreferenceStore::requestFlush()
{
    // Requests made while one is outstanding join it: the flag goes back to false only once the
    // writer has woken, before it flushes.
    if (writer.joinable() && !flushRequested.exchange(true))
        ::sem_post(&wake);
}

void FilePreferenceStore::writerLoop()
{
    for (;;) {
        while (::sem_wait(&wake) != 0 && errno == EINTR) {
        }
        flushRequested.store(false);
        flush();
        if (stopping.load())
            return;
    }
}

bool FilePreferenceStore::flush()
{
    std::lock_guard lock(io);
    bool allWritten = true;
    for (auto& [applicationId, changes] : table->takeChanges()) {
        std::string path = filePath(applicationId);
        PreferenceValues stored;
        if (path.empty()) {
            // An identifier that names no file keeps its values in memory only.
        } else if (changes.empty()) {
            StoredFile file = readStoredFile(path);
            if (file.object)
                stored = textMembers(file.object.get());
        } else if (!writeChanges(folder, path, changes, stored)) {
            table->restoreChanges(applicationId, changes);
            allWritten = false;
        }
        table->adopt(applicationId, stored);
    }
    return allWritten;
}

} // namespace cf
