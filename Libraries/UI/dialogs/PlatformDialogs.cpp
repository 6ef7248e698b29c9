/*
 * Puts small desktop tasks behind plain functions: modal file choosers, folder listing, menu
 * filling and calls to the desktop service. Single-file and folder dialogs run a CNewFileSelector
 * and pass the answer through copyPath, which writes nothing unless the whole path fits.
 * openFileDialog and fileDialogWithType are built on fileDialog and supply the editor's frame when
 * none is given. Folder listing recurses through listInto, with one set of visited folders shared
 * by all levels.
 */
#include "PlatformDialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "AEffGUIEditor.h"
#include "Bundle.h"
#include "CFrame.h"
#include "COptionMenu.h"
#include "CTextEdit.h"
#include "FileHelpers.h"
#include "TextEditModel.h"

namespace {

bool endsWithText(const std::string& text, const std::string& suffix)
{
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // the suffix, such as "a" against ".fxp".
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Copies text into a kDialogPathSize buffer; false (buffer untouched) when it does not fit.
bool copyPath(const std::string& text, char* out)
{
    // size() excludes the terminator, so 1023 bytes just fit and 1024 are refused before anything
    // is written.
    if (!out || text.size() >= kDialogPathSize)
        return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

// The chosen path with "." + extension unless it already ends so; false when that is too long.
bool withExtension(std::string path, const std::string& extension, char* out)
{
    // The test includes the dot and respects case: "myfxp" becomes "myfxp.fxp", and "a.FXP"
    // becomes "a.FXP.fxp".
    if (!extension.empty() && !endsWithText(path, "." + extension))
        path += "." + extension;
    return copyPath(path, out);
}

// The extension a file type stands for.
std::string typeExtension(const CFileExtension& type)
{
    if (!type.getExtension().empty())
        return type.getExtension();
    // A MIME type without '/' is taken as a plain extension: "fxp" is used, while "audio/wav"
    // gives an empty result and nothing is appended.
    if (type.getMimeType().find('/') == std::string::npos)
        return type.getMimeType();
    return {};
}

// A path split at its last '/' into folder (with the '/') and name.
std::pair<std::string, std::string> splitPath(const char* path)
{
    std::string p = path ? path : "";
    const size_t slash = p.find_last_of('/');
    if (slash == std::string::npos)
        return {std::string(), p};
    // "/home/presets/a.fxp" gives "/home/presets/" and "a.fxp"; a path ending in '/' gives an
    // empty name.
    return {p.substr(0, slash + 1), p.substr(slash + 1)};
}

// An explicit frame wins over the editor's; the result is null when neither is available.
CFrame* frameOf(AEffGUIEditor* editor, CFrame* frame)
{
    return frame ? frame : (editor ? editor->getFrame() : nullptr);
}

// Folder must end in '/', since names are joined to it directly. The set holds device and inode
// pairs, which identify a folder whatever path or link leads to it.
void listInto(const std::string& folder, std::vector<std::string>& out, bool includeFolders,
    std::set<std::pair<dev_t, ino_t>>& entered)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.')
            names.emplace_back(entry->d_name);
    // Closed before the recursion below, so deep trees do not pile up open directory handles.
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = folder + name;
        struct stat st {};
        // stat follows links, so a link to a folder counts as a folder. An entry whose stat fails,
        // such as a dangling link, is listed as a file.
        const bool isFolder = stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        if (!isFolder) {
            out.push_back(path);
            continue;
        }
        if (!includeFolders)
            continue;
        out.push_back(path);
        // The path is already in the list at this point; a folder met before is therefore named
        // again but not entered again.
        if (entered.insert({st.st_dev, st.st_ino}).second)
            listInto(path + "/", out, includeFolders, entered);
    }
}

} // namespace

std::string tempFolderPath()
{
    const char* env = std::getenv("TMPDIR");
    // Requiring a leading '/' also rules out an empty text, so back() below has a character to
    // read.
    std::string folder = env && env[0] == '/' ? env : "/tmp/";
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

bool getTempFolderPath(char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return false;
    const std::string folder = tempFolderPath();
    // The terminator needs a byte too: "/tmp/" takes 6, and a size of 5 gives an empty text and
    // false.
    if (folder.size() >= size) {
        buffer[0] = 0;
        return false;
    }
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return true;
}

bool copyTempFolderPath(char* buffer, size_t size)
{
    return getTempFolderPath(buffer, size);
}

bool openWithDefaultApp(const char* path)
{
    if (!path || !*path)
        return false;
    std::string absolute = path;
    if (absolute[0] != '/') {
        // With a null buffer getcwd allocates the text itself, hence the free below.
        char* cwd = getcwd(nullptr, 0);
        if (!cwd)
            return false;
        std::string folder = cwd;
        std::free(cwd);
        // Linux can report a working folder outside the current root with an "(unreachable)"
        // prefix; such a text is no absolute path.
        if (folder.empty() || folder[0] != '/')
            return false;
        if (folder.back() != '/')
            folder += '/';
        absolute = folder + absolute;
    }
    return appkit::desktopService().openWithDefaultApp(absolute);
}

bool registerHelpBooksOfModule(const std::string& modulePath)
{
    const std::string bundle = cf::bundlePathForModule(modulePath);
    if (bundle.empty())
        return false;
    return appkit::desktopService().registerHelpBooks(bundle);
}

void registerHelpBooks()
{
    static std::once_flag once;
    // The flag is spent by the first completed run, even when that run finds no bundle.
    std::call_once(once, [] {
        const std::string bundle = cf::mainBundlePath();
        if (!bundle.empty())
            appkit::desktopService().registerHelpBooks(bundle);
    });
}

bool openHelpAnchor(const char* book, const char* anchor)
{
    if (!book || !anchor)
        return false;
    return appkit::desktopService().openHelpAnchor(book, anchor);
}

bool fileDialog(CFrame* frame, bool open, const char* title, const char* initialPath, char* pathOut,
    const CFileExtension& fileType)
{
    if (!pathOut)
        return false;
    CNewFileSelector selector(frame, open ? CNewFileSelector::kSelectFile : CNewFileSelector::kSelectSaveFile);
    selector.setTitle(title);
    const std::string extension = typeExtension(fileType);
    if (!open) {
        auto [folder, name] = splitPath(initialPath);
        selector.setInitialDirectory(folder.c_str());
        selector.setDefaultSaveName(name.c_str());
        if (!extension.empty())
            selector.setDefaultExtension(CFileExtension(fileType.getDescription().c_str(), extension.c_str()));
    }
    if (!selector.runModal() || selector.getNumSelectedFiles() != 1)
        return false;
    const std::string chosen = selector.getSelectedFile(0);
    // The length check comes after the extension is added: a save path of 1020 bytes plus ".fxp"
    // makes 1024 and is refused.
    return open ? copyPath(chosen, pathOut) : withExtension(chosen, extension, pathOut);
}

bool openFileDialog(AEffGUIEditor* editor, CFrame* frame, const char* title, const char* initialPath, char* pathOut,
    const std::vector<CFileExtension>& fileTypes)
{
    // Just the first type is handed on, and fileDialog applies an extension to saved paths alone,
    // so it has no effect on opening.
    const CFileExtension anyType = fileTypes.empty() ? CFileExtension("", "") : fileTypes.front();
    return fileDialog(frameOf(editor, frame), true, title, initialPath, pathOut, anyType);
}

bool fileDialogWithType(AEffGUIEditor* editor, CFrame* frame, bool open, const char* title, const char* initialPath,
    char* pathOut, const char* extension, const char* typeName)
{
    const std::string ext = extension ? extension : "";
    const CFileExtension type(typeName, ext.c_str(), ext.c_str(), 0);
    // A local buffer takes the first answer, so pathOut stays unchanged if adding the extension
    // then makes the path too long.
    char chosen[kDialogPathSize];
    if (!fileDialog(frameOf(editor, frame), open, title, initialPath, chosen, type))
        return false;
    // After a save the extension is already there and this merely copies. After an open, choosing
    // "bank" with "fxp" gives "bank.fxp", with no check that it exists.
    return withExtension(chosen, ext, pathOut);
}

bool chooseFolderDialog(CFrame* frame, const char* title, const char* initialPath, char* pathOut)
{
    if (!pathOut)
        return false;
    CNewFileSelector selector(frame, CNewFileSelector::kSelectDirectory);
    selector.setTitle(title);
    // The whole initial path is the start folder here; it is not split as for saving.
    selector.setInitialDirectory(initialPath);
    if (!selector.runModal() || selector.getNumSelectedFiles() != 1)
        return false;
    return copyPath(selector.getSelectedFile(0), pathOut);
}

bool multiFileDialog(CFrame* frame, bool open, const char* title, const char* initialPath,
    std::vector<std::string>& paths)
{
    CNewFileSelector selector(frame, open ? CNewFileSelector::kSelectFile : CNewFileSelector::kSelectDirectory);
    selector.setTitle(title);
    selector.setAllowMultiFileSelection(true);
    if (!open) {
        auto [folder, name] = splitPath(initialPath);
        selector.setInitialDirectory(folder.c_str());
        selector.setDefaultSaveName(name.c_str());
    }
    if (!selector.runModal())
        return false;
    const int32_t count = selector.getNumSelectedFiles();
    // Paths are added behind what the vector already holds, and as strings they are not bound by
    // kDialogPathSize.
    for (int32_t i = 0; i < count; ++i)
        paths.emplace_back(selector.getSelectedFile(i));
    return count > 0;
}

void listFolderRecursive(const char* folder, std::vector<std::string>& out, bool includeFolders)
{
    if (!folder || !*folder)
        return;
    std::string start = folder;
    if (start.back() != '/')
        start += '/';
    std::set<std::pair<dev_t, ino_t>> entered;
    struct stat st {};
    // Record the start folder first, so a link inside the tree that leads back to it is listed but
    // not entered.
    if (stat(start.c_str(), &st) == 0)
        entered.insert({st.st_dev, st.st_ino});
    listInto(start, out, includeFolders, entered);
}

void fillNumberedMenu(COptionMenu* menu, const std::vector<std::string>& names)
{
    if (!menu)
        return;
    menu->removeAllEntry();
    for (size_t i = 0; i < names.size(); ++i) {
        // Numbers are padded to three digits and grow beyond that: 7 gives "007 - ", 1000 gives
        // "1000 - ". Sixteen bytes hold even the longest 32-bit int with the dash and terminator.
        char number[16];
        std::snprintf(number, sizeof number, "%03d - ", int(i + 1));
        menu->addEntry((number + names[i]).c_str());
    }
    menu->setDirty(true);
}

void addMenuEntriesFromText(COptionMenu* menu, const char* text)
{
    if (!menu || !text)
        return;
    const std::string all = text;
    size_t start = 0;
    while (true) {
        const size_t separator = all.find("\\n", start);
        std::string entry = all.substr(start, separator == std::string::npos ? std::string::npos : separator - start);
        entry.resize(appkit::utf8PrefixLength(entry, kDialogPathSize - 1));
        menu->addEntry(entry.c_str());
        // Tested after adding, so the last segment gets its entry too; a text ending in a
        // separator yields a final empty entry.
        if (separator == std::string::npos)
            break;
        start = separator + 2;
    }
}

bool getLiveEditState(const CTextEdit* edit, char* text, int* selectionStart, int* selectionEnd)
{
    // Callers size their buffer by kLiveTextSize; if the field's own limit outgrew it, the build
    // would stop here instead of text running past the buffer.
    static_assert(CTextEdit::kTextSize <= kLiveTextSize, "the live text fits the caller's buffer");
    return edit && edit->getLiveEditState(text, selectionStart, selectionEnd);
}
