/*
 * Turns the entries of a drop source into a drag request, runs it through the platform drag
 * service and manages the temporary files this needs. startNSViewDrag first clears the folders of
 * earlier drags, then converts each entry with makePasteboardWriter, which writes file data to
 * disk and passes on its path. One process-wide, mutex-guarded list records folders and files, so
 * they can be removed after a drag that dropped nothing, at the next drag or at process end.
 */
#include "DragSource.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

#include "CBitmap.h"
#include "CFrame.h"
#include "CView.h"
#include "FileHelpers.h"
#include "PlatformDialogs.h"

namespace {

// Folders made for file data of drags, with the files written into them. Only these are
// removed: whatever else a receiver put there stays.
struct DropFolder {
    std::string path;
    std::vector<std::string> files;
};

// The list of live drop folders. Each public method takes the mutex itself and it is not
// recursive, so none of them may call another while holding it.
class DropFolders {
public:
    // The one instance is a function-local static, so this runs at normal process end and clears
    // what the last drag left.
    ~DropFolders() { removeAll(); }

    void add(const std::string& folder)
    {
        std::lock_guard lock(mutex);
        folders.push_back({folder, {}});
    }
    void addFile(const std::string& folder, const std::string& file)
    {
        std::lock_guard lock(mutex);
        for (DropFolder& f : folders)
            if (f.path == folder)
                f.files.push_back(file);
    }
    void remove(const std::string& folder)
    {
        std::lock_guard lock(mutex);
        for (auto it = folders.begin(); it != folders.end(); ++it)
            if (it->path == folder) {
                erase(*it);
                // Erasing invalidates the iterator, hence the return straight after it.
                folders.erase(it);
                return;
            }
    }
    void removeAll()
    {
        std::lock_guard lock(mutex);
        for (DropFolder& f : folders)
            erase(f);
        folders.clear();
    }
    std::vector<std::string> paths()
    {
        std::lock_guard lock(mutex);
        std::vector<std::string> out;
        for (const DropFolder& f : folders)
            out.push_back(f.path);
        return out;
    }

private:
    static void erase(const DropFolder& folder)
    {
        for (const std::string& file : folder.files)
            unlink(file.c_str());
        // rmdir succeeds only on an empty folder, so one that holds a receiver's own file stays on
        // disk, although it leaves the list.
        rmdir(folder.path.c_str());
    }

    std::mutex mutex;
    std::vector<DropFolder> folders;
};

DropFolders& dropFolders()
{
    static DropFolders folders;
    return folders;
}

// Entry data as text: up to the first zero byte.
std::string entryText(const CDropSource::DropSourceEntry& entry)
{
    const auto* begin = reinterpret_cast<const char*>(entry.data.data());
    // strnlen stops at the data's end when there is no zero byte, so the entry need not be
    // terminated.
    return std::string(begin, strnlen(begin, entry.data.size()));
}

std::vector<uint8_t> bytesOf(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The last path component of name; empty when that is no usable file name.
std::string baseName(const std::string& name)
{
    // A name ending in a slash leaves an empty base: "a/b.wav" gives "b.wav", "a/" gives nothing.
    const size_t slash = name.find_last_of('/');
    std::string base(name, slash == std::string::npos ? 0 : slash + 1);
    if (base == "." || base == "..")
        base.clear();
    return base;
}

std::string makeDropFolder()
{
    // The vendor name becomes part of a single folder name; a slash in it would point into a
    // subfolder.
    std::string vendor = plugcore::getVendorName();
    for (char& c : vendor)
        if (c == '/')
            c = '_';
    std::string pattern = tempFolderPath() + "com." + vendor + ".filedrop.XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable, zero-terminated copy of
    // the pattern.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (!mkdtemp(buffer.data()))
        return {};
    std::string folder(buffer.data());
    // Listed before any file is written, so the folder can be removed even when every write fails.
    dropFolders().add(folder);
    return folder;
}

// Writes the whole of data to a new file; false (and no file left) otherwise.
bool writeNewFile(const std::string& path, const std::vector<uint8_t>& data)
{
    // O_EXCL makes the call fail when the name exists. Two entries of one drag with the same base
    // name therefore collide: the first is carried and the second gives nothing.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return false;
    size_t done = 0;
    bool ok = true;
    // write may take only part of the data, so the loop goes on from the bytes already done. An
    // interrupted call is repeated; a result of 0 counts as failure, which keeps the loop from
    // spinning.
    while (done < data.size()) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += size_t(n);
    }
    // Some file systems report a failed write only at close, so its result counts too.
    if (close(fd) != 0)
        ok = false;
    if (!ok)
        unlink(path.c_str());
    return ok;
}

int32_t dragStartHook(CView* view, CDropSource* source, const CPoint& offset, CBitmap* dragBitmap)
{
    return startNSViewDrag(view, source, offset, dragBitmap);
}

} // namespace

std::optional<appkit::DragEntry> makePasteboardWriter(const CDropSource::DropSourceEntry& entry, std::string& tempFolder)
{
    if (entry.data.empty())
        return std::nullopt;
    appkit::DragEntry out;
    switch (entry.type) {
    case CDropSource::kFilePath: {
        const std::string path = entryText(entry);
        if (path.empty())
            return std::nullopt;
        out.kind = appkit::DragEntryKind::FilePath;
        out.data = bytesOf(path);
        return out;
    }
    case CDropSource::kText:
        out.kind = appkit::DragEntryKind::Text;
        out.data = bytesOf(entryText(entry));
        return out;
    case CDropSource::kFileData: {
        const std::string name = baseName(entry.fileName);
        if (name.empty())
            return std::nullopt;
        // The folder is made on the first file-data entry only; drags without file data never
        // touch the disk.
        if (tempFolder.empty())
            tempFolder = makeDropFolder();
        if (tempFolder.empty())
            return std::nullopt;
        const std::string path = tempFolder + "/" + name;
        if (!writeNewFile(path, entry.data))
            return std::nullopt;
        // Recorded only after a complete write, since writeNewFile has already unlinked a partial
        // file.
        dropFolders().addFile(tempFolder, path);
        out.kind = appkit::DragEntryKind::FilePath;
        out.data = bytesOf(path);
        return out;
    }
    case CDropSource::kPrivateData:
        out.kind = appkit::DragEntryKind::PrivateData;
        out.data = entry.data;
        return out;
    default:
        return std::nullopt;
    }
}

int32_t startNSViewDrag(CView* view, CDropSource* source, const CPoint& offset, CBitmap* dragBitmap)
{
    if (!view)
        return -1;
    CFrame* frame = view->getFrame();
    if (!source || !frame)
        return 0;
    if (!(frame->getCurrentMouseButtons() & (kLButton | kMButton | kRButton)))
        return 0;  // a drag starts from a press only

    // Must come before the entries are converted, because that step adds this drag's own folder to
    // the same list.
    removeDropFolders();  // the receivers of earlier drags are done with their files
    appkit::DragRequest request;
    std::string tempFolder;
    for (int32_t i = 0; i < source->getCount(); ++i)
        if (std::optional<appkit::DragEntry> e = makePasteboardWriter(*source->getEntry(i), tempFolder))
            request.entries.push_back(std::move(*e));
    // A folder can exist here although no entry resulted, when its file could not be written; it
    // goes at once.
    if (request.entries.empty()) {
        if (!tempFolder.empty())
            dropFolders().remove(tempFolder);
        return 0;
    }

    request.parentWindow = frame->getSystemWindow();
    CPoint mouse;
    frame->getCurrentMouseLocation(mouse);
    // The mouse location is multiplied by the frame's scale for the request: x 100 at scale 2 is
    // sent as 200.
    const double scale = frame->getScaleFactor();
    request.x = mouse.x * scale;
    request.y = mouse.y * scale;
    if (dragBitmap) {
        request.imageWidth = dragBitmap->getWidth();
        request.imageHeight = dragBitmap->getHeight();
    } else {
        // Without a bitmap the image size is twice the offset's magnitude on each axis: an offset
        // of (-16, -8) gives 32 x 16.
        request.imageWidth = int(2 * std::abs(offset.x));
        request.imageHeight = int(2 * std::abs(offset.y));
    }

    // Holds a reference across startDrag, balanced by the forget below, so the source outlives the
    // call even if another holder lets go of it meanwhile.
    source->remember();
    frame->setDragSourceView(view);
    const int answer = appkit::dragService().startDrag(request);
    frame->setDragSourceView(nullptr);
    source->forget();

    // Answers 0 and 1 pass through; any other value, negative ones included, becomes 2.
    const int32_t result = answer == 0 ? 0 : answer == 1 ? 1 : 2;
    // After a drop the folder stays, since the receiver has only the path and may not have read
    // the file yet.
    if (result == 0 && !tempFolder.empty())
        dropFolders().remove(tempFolder);
    return result;
}

std::vector<appkit::DropItem> dropItemsForRequest(const appkit::DragRequest& request)
{
    std::vector<appkit::DropItem> items;
    for (const appkit::DragEntry& entry : request.entries) {
        appkit::DropItem item;
        switch (entry.kind) {
        case appkit::DragEntryKind::FilePath:
            item.hasFile = true;
            item.filePath.assign(entry.data.begin(), entry.data.end());
            break;
        case appkit::DragEntryKind::Text:
            item.hasText = true;
            item.text.assign(entry.data.begin(), entry.data.end());
            break;
        case appkit::DragEntryKind::PrivateData:
            item.hasPrivate = true;
            item.privateData = entry.data;
            break;
        case appkit::DragEntryKind::FileData:
            // Skips the push_back as well, so such an entry adds no item and later items move up
            // by one.
            continue;  // never on a drag: written to a file first
        }
        items.push_back(std::move(item));
    }
    return items;
}

void removeDropFolders()
{
    dropFolders().removeAll();
}

std::vector<std::string> pendingDropFolders()
{
    return dropFolders().paths();
}

void installFrameworkDragAndDrop()
{
    setDragStartHook(dragStartHook);
}
