#pragma once
// Drags out of the editor. A view's doDrag hands its CDropSource to startNSViewDrag, which turns
// each entry into what the desktop's drag session carries (makePasteboardWriter) and runs the
// drag through the platform drag service:
//
//   file path    the path
//   text         the UTF-8 text
//   file data    a file written into a new temporary folder, carried as its path
//   private data the bytes as they are, under kPrivatePasteboardType
//
// The desktop offers private entries only to the framework's own windows; a drop target there
// that sees private data offers its views only that (CocoaDragContainer). Temporary drop
// folders are removed when their drag dropped nothing, else at the next drag out or at the end
// of the process (a receiver may still read the file just after the drop).
//
// Main thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CDragContainer.h"
#include "Geometry.h"
#include "Services.h"

class CBitmap;
class CView;

// The desktop's type name of private drag data.
inline constexpr const char* kPrivatePasteboardType = "com.kestrune.KSTPrivatePasteboardType";

// What one drop-source entry puts on the drag, or nothing. tempFolder is the drag's folder for
// file data: empty until the first file-data entry makes one (mkdtemp in the temporary folder,
// "com.<vendor>.filedrop.XXXXXX"), then shared by the drag's later entries. A file-data entry
// gives nothing without a usable name (its base name is used: never "", "." or ".."), when the
// folder cannot be made, or when its file cannot be written whole.
std::optional<appkit::DragEntry> makePasteboardWriter(const CDropSource::DropSourceEntry& entry, std::string& tempFolder);

// Runs a drag of the source's entries from view: -1 without a view; 0 without a source, when
// the view is in no frame, when no mouse button is held, or when no entry gives anything;
// otherwise the drag's end: 0 nothing dropped, 1 moved, 2 copied or another operation. Entries
// go in their order; entries of no length are left out. The view is the frame's drag-source view for the time of the drag; the source is remembered until the
// drag ends.
int32_t startNSViewDrag(CView* view, CDropSource* source, const CPoint& offset, CBitmap* dragBitmap);

// The items the desktop offers a window of the framework for a drag of ours (one per entry).
std::vector<appkit::DropItem> dropItemsForRequest(const appkit::DragRequest& request);

// Removes the temporary folders (and the files written into them) of earlier drags.
void removeDropFolders();
// Folders made by drags and not yet removed.
std::vector<std::string> pendingDropFolders();

// Makes every view's doDrag go through startNSViewDrag (once; framework frames do it).
void installFrameworkDragAndDrop();
