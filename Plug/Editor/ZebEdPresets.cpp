// Presets: the two folder trees, the preset menu with its fixed items, loading from the menu and
// through dialogs, saving, and the default preset.
#include "ZebEd.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>

#include "ControlInterfaces.h"
#include "FileHelpers.h"
#include "Menus.h"
#include "PlatformDialogs.h"
#include "Plug.h"
#include "PresetFiles.h"
#include "StandardFolders.h"
#include "ZebGlobalPreferences.h"

namespace presetfiles {

namespace {

// The trailing slash is part of the result because callers append names directly:
// "/usr/local/share", "V" and "P" give "/usr/local/share/V/P/".
std::string treeIn(const std::string& dataFolder, const std::string& vendor, const std::string& program)
{
    return dataFolder + "/" + vendor + "/" + program + "/";
}

// Directory identities already listed in one scan: a link back up the tree is not entered again.
using Visited = std::set<std::pair<dev_t, ino_t>>;

} // namespace

std::string localPresetFolder(const std::string& vendor, const std::string& program)
{
    std::string data = cf::applicationSupportFolder(cf::Domain::local);
    if (data.empty())
        data = "/usr/local/share";
    return treeIn(data, vendor, program);
}

// An empty result means that there is no user tree, and callers must test for it. Only the data
// folder itself is checked, so the returned tree need not exist yet; a scan of it then finds
// nothing.
std::string userPresetFolder(const std::string& vendor, const std::string& program)
{
    // Like the platform's folder lookup without creation: no user tree while the user's data
    // folder does not exist.
    const std::string data = cf::applicationSupportFolder(cf::Domain::user);
    struct stat info {};
    if (data.empty() || stat(data.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return {};
    return treeIn(data, vendor, program);
}

std::string manualPath(const std::string& vendor, const std::string& program)
{
    std::string name = program;
    // Only the program's part of the file name is rewritten; the vendor goes in as it is. "My
    // Synth 2" becomes "My_Synth_2". The cast keeps bytes above 127 from reaching isalnum as
    // negative values, which is undefined.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    std::string data = cf::applicationSupportFolder(cf::Domain::local);
    if (data.empty())
        data = "/usr/local/share";
    return data + "/doc/" + vendor + "/" + vendor + "_" + name + "_Manual.pdf";
}

// size is the whole buffer, terminating zero included. True means the text now ends in a slash,
// also when it did before; on false the buffer is unchanged.
bool appendSlash(char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return false;
    const size_t length = std::strlen(buffer);
    if (length > 0 && buffer[length - 1] == '/')
        return true;
    // Room is needed for the slash and the new zero: "ab" has length 2 and needs a buffer of at
    // least 4.
    if (length + 2 > size)
        return false;
    buffer[length] = '/';
    buffer[length + 1] = 0;
    return true;
}

// Keeps the slash: "/a/b.x" gives "/a/". A path without a slash gives an empty string, which
// setPresetFolder takes as a reset.
std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Files come before folders. Within each group the leading number decides, then the byte order, so
// "2 Bass" precedes "10 Lead". A name without a leading number counts as 0 and therefore precedes
// "1 Pad".
void sortEntries(std::vector<Entry>& entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.isFolder != b.isFolder)
            return !a.isFolder;
        const int na = std::atoi(a.name.c_str()), nb = std::atoi(b.name.c_str());
        if (na != nb)
            return na < nb;
        return std::strcmp(a.name.c_str(), b.name.c_str()) < 0;
    });
}

// folder must end in "/", since entry names are appended to it directly. A folder that cannot be
// opened gives an empty list, the same as one without presets.
std::vector<Entry> listPresetFolder(const std::string& folder, const std::vector<std::string>& extensions)
{
    std::vector<Entry> entries;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return entries;
    while (const dirent* item = readdir(dir)) {
        const std::string name = item->d_name;
        // Besides hidden files this drops "." and "..", which would otherwise send the recursive
        // scan back to the same or the parent folder.
        if (name.empty() || name[0] == '.')
            continue;
        const std::string full = folder + name;
        struct stat info {};
        // stat follows links, so a link to a folder or to a regular file is listed like its
        // target.
        if (stat(full.c_str(), &info) != 0)
            continue; // a dangling link
        const size_t dot = name.rfind('.');
        Entry entry;
        // The shown name ends before the last dot: "Pad.v2.XPreset" is listed as "Pad.v2". The
        // path keeps the full name, and its slash lets a folder entry be scanned as it stands.
        entry.name = dot == std::string::npos ? name : name.substr(0, dot);
        entry.path = full + "/";
        if (S_ISDIR(info.st_mode)) {
            entry.isFolder = true;
        } else {
            if (dot == std::string::npos || !S_ISREG(info.st_mode))
                continue;
            // The extension is compared without its dot and with exact case.
            const std::string extension = name.substr(dot + 1);
            if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end())
                continue;
        }
        entries.push_back(std::move(entry));
    }
    closedir(dir);
    sortEntries(entries);
    return entries;
}

} // namespace presetfiles

namespace {

// The extra byte and the forced zero keep the text terminated even when the plug fills the whole
// field. Without a plug the name is empty.
std::string productName(Plug* plug)
{
    char text[kVstMaxProductStrLen + 1] = {};
    if (plug)
        plug->getProductString(text);
    text[kVstMaxProductStrLen] = 0;
    return text;
}

// The process-wide folder of the preset dialogs (main thread).
std::string& presetFolderPath()
{
    static std::string folder;
    return folder;
}

constexpr const char* kPresetFolderKey = "PresetFolder";

bool readPresetFolderPreference(std::string& folder)
{
    return ZebGlobalPreferences::getInstance().readString(kPresetFolderKey, folder);
}

void writePresetFolderPreference(const std::string& folder)
{
    ZebGlobalPreferences::getInstance().writeString(kPresetFolderKey, folder.c_str());
}

// Reads a whole file of at most presetfiles::kMaxPresetFileSize bytes; false when it is empty,
// larger or cannot be read.
bool readCapped(FILE* file, std::vector<unsigned char>& bytes)
{
    if (!file || std::fseek(file, 0, SEEK_END) != 0)
        return false;
    // ftell reports failure as -1, which the test for size <= 0 catches. The cap is checked before
    // the buffer is sized, so an oversized file costs no memory.
    const long size = std::ftell(file);
    if (size <= 0 || size_t(size) > presetfiles::kMaxPresetFileSize || std::fseek(file, 0, SEEK_SET) != 0)
        return false;
    bytes.resize(size_t(size));
    return std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// Fills menu depth first, in the order of listPresetFolder. visited is shared by the whole
// recursion, so a folder reachable by several links is listed once, at the first place the scan
// enters it.
void scanInto(ZebEd* editor, CPresetSubMenu* menu, const std::string& folder, int32_t tag,
    const std::vector<std::string>& extensions, int depth, std::set<std::pair<dev_t, ino_t>>& visited)
{
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || !visited.insert({info.st_dev, info.st_ino}).second)
        return;
    for (const presetfiles::Entry& entry : presetfiles::listPresetFolder(folder, extensions)) {
        if (!entry.isFolder) {
            // The entry holds no path. loadPresetFromMenu rebuilds it from the menu's folder, this
            // title and the extension, so the title must stay the file's name without its
            // extension.
            menu->addEntry(entry.name.c_str());
            continue;
        }
        // The top folder has depth 0, so a limit of 3 would list depths 0, 1 and 2. A folder
        // beyond the limit gets no entry at all instead of an empty submenu.
        if (depth + 1 >= presetfiles::kMaxScanDepth)
            continue;
        // Checked here as well as at the start of the nested call, because there it would be too
        // late: an empty submenu would already have been created for the link.
        struct stat sub {};
        if (stat(entry.path.c_str(), &sub) != 0 || visited.count({sub.st_dev, sub.st_ino}))
            continue; // a link into a folder already listed
        auto* submenu = new CPresetSubMenu(CRect(), editor, tag, nullptr, nullptr, 0);
        submenu->setFolderPath(entry.path);
        scanInto(editor, submenu, entry.path, tag, extensions, depth + 1, visited);
        menu->addEntry(submenu, entry.name.c_str());
    }
}

} // namespace

// ---- folders ---------------------------------------------------------------------------------

void ZebEd::setPresetFolder(const std::string& folder)
{
    presetFolderPath() = folder;
}

// Worked out once and then kept for the process. Writing the preference alone does not move the
// dialogs; the folder changes through setPresetFolder, where an empty string makes the next call
// here read the preference again.
std::string ZebEd::getPresetFolder()
{
    std::string& folder = presetFolderPath();
    if (folder.empty()) {
        std::string stored;
        folder = readPresetFolderPreference(stored) && !stored.empty()
            ? stored
            : presetfiles::localPresetFolder(plugcore::getVendorName(), productName(plug));
        if (folder.back() != '/')
            folder += '/';
        if (const std::string sub = getPresetSubfolder(); !sub.empty())
            folder += sub + "/";
    }
    return folder;
}

// The result has no leading dot, as listPresetFolder expects; code that builds a file name adds
// the dot itself. "My Synth" gives "MySynthPreset".
std::string ZebEd::getPresetExtension()
{
    std::string name;
    for (char c : productName(plug))
        if (!std::isspace(static_cast<unsigned char>(c)))
            name += c;
    return name + "Preset";
}

std::string ZebEd::getPresetTypeName()
{
    return productName(plug) + " preset";
}

// Leaves the program name alone unless the path ends in exactly "." + extension. With the
// extension "XPreset", "/p/Warm Pad.XPreset" sets "Warm Pad".
void ZebEd::setProgramNameFromPath(const std::string& path, const std::string& extension)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.find_last_of("/\\");
    // A last dot that lies before the last slash belongs to a folder name, as in "/a.b/c", and
    // marks no extension.
    if (!plug || dot == std::string::npos || slash == std::string::npos || slash > dot)
        return;
    if (path.compare(dot, std::string::npos, "." + extension) != 0)
        return;
    const std::string name = path.substr(slash + 1, std::min<size_t>(dot - slash - 1, kVstMaxProgNameLen - 1));
    plug->setProgramName(name.c_str());
}

// ---- the menu --------------------------------------------------------------------------------

void ZebEd::scanPresetFolder(CPresetSubMenu* menu, const std::string& folder, int32_t tag,
    const std::vector<std::string>& extensions)
{
    if (!menu)
        return;
    // Each call starts with a fresh set, so the local and the user tree are scanned independently
    // of each other.
    std::set<std::pair<dev_t, ino_t>> visited;
    scanInto(this, menu, folder, tag, extensions, 0, visited);
}

CPresetSubMenu* ZebEd::findPresetSubMenu(CPresetSubMenu* menu, const std::string& folderPath)
{
    if (!menu)
        return nullptr;
    for (int32_t i = 0; i < menu->getNbEntries(); ++i) {
        CMenuItem* item = menu->getEntry(i);
        // The cast also skips the "Default Preset Folder" entry, whose submenu is a plain
        // COptionMenu without a preset folder.
        auto* sub = item ? dynamic_cast<CPresetSubMenu*>(item->getSubmenu()) : nullptr;
        if (!sub)
            continue;
        // The paths are compared as text, so folderPath must have the trailing slash that the scan
        // gives each submenu.
        if (sub->getFolderPath() == folderPath)
            return sub;
        if (CPresetSubMenu* deeper = findPresetSubMenu(sub, folderPath))
            return deeper;
    }
    return nullptr;
}

CPresetSubMenu* ZebEd::findPresetMenuFor(const std::string& folderPath)
{
    if (!presetMenu)
        return nullptr;
    // The top menu's own folder names the top menu.
    if (presetMenu->getFolderPath() == folderPath)
        return presetMenu;
    return findPresetSubMenu(presetMenu, folderPath);
}

// Puts the default tree's entries straight into menu and the other tree into a submenu named
// "Local" or "User". The user tree is the default only when the stored preference equals its path
// exactly; otherwise the local one is.
void ZebEd::addPresetRoots(CPresetSubMenu* menu, int32_t tag, const std::vector<std::string>& extensions,
    const std::string& subfolder)
{
    if (!menu)
        return;
    const std::string vendor = plugcore::getVendorName(), program = productName(plug);
    const std::string user = presetfiles::userPresetFolder(vendor, program);
    const std::string local = presetfiles::localPresetFolder(vendor, program);
    std::string stored;
    const bool userIsDefault = !user.empty() && readPresetFolderPreference(stored) && stored == user;
    const std::string& tree = userIsDefault ? user : local;
    const std::string& other = userIsDefault ? local : user;
    auto withSubfolder = [&subfolder](const std::string& root) {
        return subfolder.empty() ? root : root + subfolder + "/";
    };

    menu->setFolderPath(withSubfolder(tree));
    scanPresetFolder(menu, menu->getFolderPath(), tag, extensions);
    if (other.empty())
        return;
    auto* otherMenu = new CPresetSubMenu(CRect(), this, tag, nullptr, nullptr, 0);
    otherMenu->setFolderPath(withSubfolder(other));
    scanPresetFolder(otherMenu, otherMenu->getFolderPath(), tag, extensions);
    if (otherMenu->getNbEntries() > 0) {
        menu->addSeparator();
        menu->addEntry(otherMenu, userIsDefault ? "Local" : "User");
    } else {
        // An other tree without entries is not shown. Its menu was never handed to a parent, so it
        // is released here.
        otherMenu->forget();
    }
}

// Rebuilds the whole menu. The order and number of the items after the trees are a contract with
// choosePresetMenuEntry and loadPresetFromMenu, which find them by counting back from the end;
// change all three together.
void ZebEd::buildPresetMenu(CPresetSubMenu* menu)
{
    if (!menu)
        return;
    // The rebuild replaces the submenus, so an earlier pointer to one must not be kept. The
    // current menu is found again by its folder path; if that folder is gone the result is null,
    // and loadPresetFromMenu then falls back to the top menu.
    currentPresetMenu = menu;
    menu->removeAllEntry();
    addPresetRoots(menu, kGUIPresetMenu, {getPresetExtension()}, getPresetSubfolder());
    if (!currentPresetFolder.empty())
        currentPresetMenu = findPresetMenuFor(currentPresetFolder);

    menu->setValue(-1.0f);
    menu->addSeparator();
    menu->addEntry("Load Preset...");
    menu->addEntry("Save Preset...");
    menu->addEntry("Save as Default");
    menu->addEntry("Reset to Default");

    const std::string vendor = plugcore::getVendorName(), program = productName(plug);
    const std::string user = presetfiles::userPresetFolder(vendor, program);
    if (user.empty()) {
        fixedPresetEntries = 4;
    } else {
        const std::string local = presetfiles::localPresetFolder(vendor, program);
        auto* folders = new COptionMenu(CRect(), this, kDefaultPresetFolderMenu, nullptr, nullptr, 1025);
        folders->addEntry("Local");
        folders->addEntry("User");
        std::string stored;
        const bool known = readPresetFolderPreference(stored);
        // 0 is "Local" and 1 is "User", in the order of the entries above;
        // chooseDefaultPresetFolder reads the value the same way.
        int32_t current = 0;
        if (known && stored == user)
            current = 1;
        else if (!known || stored != local)
            writePresetFolderPreference(local); // a path that is neither tree
        folders->setValue(float(current));
        menu->addEntry(folders, "Default Preset Folder");
        // The submenu counts as one entry, whatever it holds. The separator before the fixed items
        // is not counted.
        fixedPresetEntries = 5;
    }
    onPresetChanged();
}

void ZebEd::chooseDefaultPresetFolder(float value)
{
    const std::string vendor = plugcore::getVendorName(), program = productName(plug);
    const std::string user = presetfiles::userPresetFolder(vendor, program);
    const std::string local = presetfiles::localPresetFolder(vendor, program);
    // Choosing "User" when the user tree is no longer available stores the local tree.
    writePresetFolderPreference(value != 0.0f && !user.empty() ? user : local);
    // Only a request: the menu whose choice is being handled here is rebuilt later, in idle.
    presetMenuRebuild = true;
}

// Handles a choice in the top menu or in one of its folder submenus. Only the top menu has the
// fixed items, so in a submenu each index is a position in that folder.
void ZebEd::choosePresetMenuEntry(CControl* control, float value)
{
    const int32_t index = wholePart(value);
    if (presetMenu && control == presetMenu) {
        const int32_t entries = presetMenu->getNbEntries();
        if (index >= entries - fixedPresetEntries) {
            // Counts from the first fixed item. With 15 entries of which 4 are fixed, those start
            // at 11, so index 12 gives 12 - 15 + 4 = 1, the save item.
            switch (index - entries + fixedPresetEntries) {
            case 0: {
                // Sent through valueChanged under the load tag, so the menu item takes the same
                // road as a control with that tag.
                CTagUpdate load(kGUILoad, 1.0f);
                valueChanged(&load);
                break;
            }
            case 1: {
                CTagUpdate save(kGUISave, 1.0f);
                valueChanged(&save);
                break;
            }
            case 2: {
                const char* path = plug ? plug->getDefaultPresetPath() : nullptr;
                void* data = nullptr;
                const VstInt32 size = plug ? plug->getChunk(&data, false) : 0;
                if (path && *path && data && size > 0)
                    if (FILE* file = plugcore::openFile(path, "wb")) {
                        std::fwrite(data, 1, size_t(size), file);
                        std::fclose(file);
                    }
                break;
            }
            case 3: {
                const char* path = plug ? plug->getDefaultPresetPath() : nullptr;
                loadingPreset = true;
                // A default preset that is missing or unreadable is passed over without an alert.
                // A non-null path implies a plug, so plug can be used below.
                if (path && *path && loadPresetFile(path, false, false)) {
                    plug->setProgramName("Default");
                    onPresetChanged();
                    finishPresetLoad();
                }
                loadingPreset = false;
                break;
            }
            default: // the "Default Preset Folder" submenu itself
                break;
            }
            // The fixed items leave the current preset menu and index as they were.
            return;
        }
    }
    // A control that is no preset submenu gives null here, and loadPresetFromMenu then starts from
    // the first entry of the top menu.
    currentPresetMenu = dynamic_cast<CPresetSubMenu*>(control);
    currentPresetIndex = index;
    loadPresetFromMenu();
}

// ---- loading and saving ----------------------------------------------------------------------

bool ZebEd::loadPresetFile(const std::string& path, bool snapshotIsPreset, bool alertOnFailure)
{
    if (!plug)
        return false;
    FILE* file = alertOnFailure ? plugcore::openFileOrAlert(path.c_str(), "rb", true)
                                : plugcore::openFile(path.c_str(), "rb");
    if (!file)
        return false;
    std::vector<unsigned char> bytes;
    const bool read = readCapped(file, bytes);
    std::fclose(file);
    if (!read)
        return false;
    // The state must be captured before setChunk replaces it, but it becomes an undo step only
    // once the load has succeeded.
    PresetSnapshot before = takeSnapshot(snapshotIsPreset, -1, "");
    // A file the plug cannot read changes nothing and leaves nothing to undo.
    if (plug->setChunk(bytes.data(), VstInt32(bytes.size()), false) == 0)
        return false;
    pushUndoSnapshot(std::move(before));
    return true;
}

// Loads the entry at currentPresetIndex of the current menu. An index outside the presets is
// pulled back into range and nothing is loaded, so stepping past either end does not wrap around.
void ZebEd::loadPresetFromMenu()
{
    if (!currentPresetMenu) {
        if (!presetMenu)
            return;
        currentPresetMenu = presetMenu;
        currentPresetIndex = 0;
    }
    if (currentPresetIndex < 0) {
        currentPresetIndex = 0;
        return;
    }
    const int32_t entries = currentPresetMenu->getNbEntries();
    if (currentPresetMenu == presetMenu) {
        // Index of the separator before the fixed items: 15 entries with 4 fixed give 10, so
        // presets and folders occupy 0 to 9. The lower bound of 0 covers a menu that has not been
        // filled.
        const int32_t separator = std::max(entries - fixedPresetEntries - 1, 0);
        if (currentPresetIndex >= separator) {
            currentPresetIndex = separator;
            return;
        }
    }
    if (currentPresetIndex >= entries) {
        currentPresetIndex = std::max(entries - 1, 0);
        return;
    }
    CMenuItem* item = currentPresetMenu->getEntry(currentPresetIndex);
    // Folder submenus and the separator between the two trees also occupy indexes; landing on one
    // loads nothing and keeps the index.
    if (!item || item->getSubmenu() || item->isSeparator())
        return;
    const std::string title = item->getTitle();
    const std::string path = currentPresetMenu->getFolderPath() + title + "." + getPresetExtension();
    loadingPreset = true;
    if (loadPresetFile(path, false, true)) {
        plug->setProgramName(title.c_str());
        onPresetChanged();
        finishPresetLoad();
    }
    loadingPreset = false;
}

void ZebEd::loadPresetWithDialog(const std::string& extension, const std::string& typeName, bool isPreset)
{
    char path[kDialogPathSize] = {};
    if (!fileDialogWithType(this, frame, true, "Select preset file", getPresetFolder().c_str(), path,
            extension.c_str(), typeName.c_str()))
        return;
    // Remembered even when the load then fails, so the next dialog opens in the same folder. A
    // cancelled dialog leaves it unchanged.
    setPresetFolder(presetfiles::folderOf(path));
    loadingPreset = true;
    if (loadPresetFile(path, isPreset, true)) {
        setProgramNameFromPath(path, extension);
        finishPresetLoad();
    }
    loadingPreset = false;
}

void ZebEd::savePresetWithDialog(const std::string& extension, const std::string& typeName, bool isPreset)
{
    if (!plug)
        return;
    char program[kVstMaxProgNameLen + 1] = {};
    plug->getProgramName(program);
    program[kVstMaxProgNameLen] = 0;
    // The save dialog gets a complete file name to propose, unlike the load dialog, which gets
    // only the folder.
    const std::string proposed = getPresetFolder() + program + "." + extension;
    char path[kDialogPathSize] = {};
    if (!fileDialogWithType(this, frame, false, "Choose destination filename", proposed.c_str(), path,
            extension.c_str(), typeName.c_str()))
        return;
    setPresetFolder(presetfiles::folderOf(path));
    // The rebuild requested below replaces the submenus, so the current one is remembered by its
    // folder for buildPresetMenu to find again.
    currentPresetFolder = currentPresetMenu ? currentPresetMenu->getFolderPath() : "";
    // Done before the chunk is taken, so that a chunk which holds the program name gets the new
    // one.
    setProgramNameFromPath(path, extension);
    void* data = nullptr;
    const VstInt32 size = plug->getChunk(&data, isPreset);
    if (FILE* file = plugcore::openFileOrAlert(path, "wb", true)) {
        if (data && size > 0)
            std::fwrite(data, 1, size_t(size), file);
        std::fclose(file);
    }
    // Makes the new file appear in the menu at the next rebuild.
    presetMenuRebuild = true;
}
