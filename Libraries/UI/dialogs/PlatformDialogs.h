#pragma once
// Small platform services of the editor framework: the temporary folder, opening a file with
// its default application, help books, file and folder dialogs, folder listing, menus filled
// from programs or texts, and the live text of an open text field.
//
// Alerts are appkit::messageBox (one "OK") and appkit::confirmBox ("OK" and "Cancel"), shown
// through the installed alert service with their texts as given (a '%' is no format); the
// alert queue (Alerts::showPending) shows its alerts through the same road at the editor's idle.
//
// Main thread; dialogs are modal and return when the user has chosen.
#include <cstddef>
#include <string>
#include <vector>

#include "CNewFileSelector.h"
#include "MessageBox.h"
#include "Services.h"

class AEffGUIEditor;
class CFrame;
class COptionMenu;
class CTextEdit;

// Bytes of a path buffer of the dialogs, terminator included (paths of up to 1023 bytes).
inline constexpr size_t kDialogPathSize = 1024;
// Bytes of the live text of a text field, terminator included.
inline constexpr size_t kLiveTextSize = 256;

// ---- temporary folder ------------------------------------------------------------------------
// The user's temporary folder ($TMPDIR when it is an absolute path, else "/tmp/"), always ending
// in "/". False, with an empty text when size allows, when it does not fit into size bytes with
// its terminator; a null buffer or a size of 0 does nothing and answers false.
bool getTempFolderPath(char* buffer, size_t size);
bool copyTempFolderPath(char* buffer, size_t size);
// The same as a string.
std::string tempFolderPath();

// ---- desktop ---------------------------------------------------------------------------------
// Opens a file or folder with its default application. A relative path is made absolute
// against the working folder first, so the opener always gets one absolute path (never read
// as an option). False for a null or empty path or when the opener fails.
bool openWithDefaultApp(const char* path);

// Registers the help books of the bundle this module sits in (once per process); nothing when
// the module is not in a bundle.
void registerHelpBooks();
// The same for the module at modulePath (".../NAME.vst3/Contents/<architecture>/NAME.so"); false
// when it is not in a bundle or the desktop registers nothing.
bool registerHelpBooksOfModule(const std::string& modulePath);
// Opens an anchor of a help book; nothing (false) when either text is null.
bool openHelpAnchor(const char* book, const char* anchor);

// ---- file dialogs ----------------------------------------------------------------------------
// pathOut holds kDialogPathSize bytes. A dialog that is cancelled, or whose answer does not fit,
// answers false and leaves pathOut as it was.
//
// One file. Open: no start folder, every file can be chosen. Save: the initial path is split at
// its last '/' into the start folder and the proposed name; afterwards "." and the type's
// extension (its extension, else its MIME type when that holds no '/') is appended unless the
// chosen path already ends with them.
bool fileDialog(CFrame* frame, bool open, const char* title, const char* initialPath, char* pathOut,
    const CFileExtension& fileType);
// fileDialog for opening (the import dialog); the types are not used to filter. The editor's
// frame stands in for a null frame.
bool openFileDialog(AEffGUIEditor* editor, CFrame* frame, const char* title, const char* initialPath, char* pathOut,
    const std::vector<CFileExtension>& fileTypes);
// fileDialog with a type named typeName for extension; for open and save alike the chosen path
// gets "." and the extension unless it already ends with them (the preset dialogs).
bool fileDialogWithType(AEffGUIEditor* editor, CFrame* frame, bool open, const char* title, const char* initialPath,
    char* pathOut, const char* extension, const char* typeName);
// One folder, starting in initialPath.
bool chooseFolderDialog(CFrame* frame, const char* title, const char* initialPath, char* pathOut);
// Several entries: files for open; otherwise folders, starting in the initial path's folder with
// the rest as the proposed name. Every chosen path is appended to paths; true when one was.
bool multiFileDialog(CFrame* frame, bool open, const char* title, const char* initialPath,
    std::vector<std::string>& paths);

// Appends the entries of folder (a path ending in "/"; one is added when missing) whose names do
// not begin with '.', as folder + name, in name order. With includeFolders, sub-folders are
// listed too and their contents after them, recursively; without, only files of the folder
// itself. Links to folders are followed, but a folder already listed (a link loop) is not
// entered again.
void listFolderRecursive(const char* folder, std::vector<std::string>& out, bool includeFolders);

// ---- menus -----------------------------------------------------------------------------------
// Replaces the menu's entries by one per name, "%03d - " (from 1) and the name, and marks the
// menu dirty.
void fillNumberedMenu(COptionMenu* menu, const std::vector<std::string>& names);
// fillNumberedMenu with the plug-in's program names (a PlugBase: getNumPrograms and
// getProgramRecord).
template <class Plug>
void fillProgramMenu(Plug* plug, COptionMenu* menu)
{
    std::vector<std::string> names;
    if (plug)
        for (int i = 0; i < int(plug->getNumPrograms()); ++i) {
            const auto* program = plug->getProgramRecord(i);
            names.emplace_back(program ? program->name : "");
        }
    fillNumberedMenu(menu, names);
}
// One entry per segment of text, segments separated by the two characters '\' and 'n' (as
// layouts write them); each entry at most 1023 bytes, cut on a character boundary. An empty text
// gives one empty entry; a null text none.
void addMenuEntriesFromText(COptionMenu* menu, const char* text);

// ---- text field ------------------------------------------------------------------------------
// While the text edit's field is open: its text (at most kLiveTextSize bytes with the
// terminator, cut on a character boundary) and selection (byte offsets); each out may be null.
// False, outs unchanged, while no field is open.
bool getLiveEditState(const CTextEdit* edit, char* text, int* selectionStart, int* selectionEnd);
