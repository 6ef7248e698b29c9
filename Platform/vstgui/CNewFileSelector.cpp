/*
 * Gathers the settings of a file dialog through setters, turns them into one request for the
 * platform's dialog service in runModal, and keeps the returned paths. Setters must come before
 * runModal, because the request is built there. getSelectedFile reads what the latest run left
 * behind.
 */
#include "CNewFileSelector.h"

#include "CFrame.h"
#include "Services.h"

CFileExtension::CFileExtension(const char* d, const char* e, const char* m, int32_t t)
    : description(d ? d : ""), extension(e ? e : ""), mimeType(m ? m : ""), macType(t)
{
}

CNewFileSelector::CNewFileSelector(CFrame* frame, Style style) : frame(frame), style(style) {}

void CNewFileSelector::setTitle(const char* t) { title = t ? t : ""; }
void CNewFileSelector::setInitialDirectory(const char* p) { initialDirectory = p ? p : ""; }
void CNewFileSelector::setDefaultSaveName(const char* n) { defaultSaveName = n ? n : ""; }

// The default sits at the front of the filter list, ahead of what addFileExtension appends. A
// first call inserts it, even after other extensions were added; a later call overwrites that
// front entry.
void CNewFileSelector::setDefaultExtension(const CFileExtension& extension)
{
    if (hasDefaultExtension && !extensions.empty())
        extensions.front() = extension;
    else
        extensions.insert(extensions.begin(), extension);
    hasDefaultExtension = true;
}

void CNewFileSelector::addFileExtension(const CFileExtension& extension)
{
    extensions.push_back(extension);
}

void CNewFileSelector::setAllowMultiFileSelection(bool on) { allowMultiple = on; }

bool CNewFileSelector::runModal()
{
    // Cleared first, so a cancelled dialog leaves no paths from an earlier run.
    selected.clear();
    appkit::FileDialogRequest request;
    request.style = style == kSelectFile       ? appkit::FileDialogStyle::OpenFile
                    : style == kSelectSaveFile ? appkit::FileDialogStyle::SaveFile
                                               : appkit::FileDialogStyle::SelectDirectory;
    request.title = title;
    request.initialDirectory = initialDirectory;
    request.defaultName = defaultSaveName;
    request.allowMultiple = allowMultiple && style != kSelectSaveFile;
    for (const CFileExtension& e : extensions)
        if (!e.getExtension().empty())
            request.filters.push_back({e.getDescription(), {e.getExtension()}});
    if (frame)
        request.parentWindow = frame->getSystemWindow();
    appkit::FileDialogResult result = appkit::fileDialogService().run(request);
    if (!result.accepted)
        return false;
    for (std::string& path : result.paths)
        if (!path.empty() && path[0] == '/')
            selected.push_back(std::move(path));
    // Holds a save or single-file dialog to one path, whatever the service returned.
    if (!request.allowMultiple && selected.size() > 1)
        selected.resize(1);
    return !selected.empty();
}

const char* CNewFileSelector::getSelectedFile(int32_t index) const
{
    return index >= 0 && index < int32_t(selected.size()) ? selected[size_t(index)].c_str() : nullptr;
}
