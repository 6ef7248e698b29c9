/*
 * Describes a dialog object that is set up, run and then asked for its results, plus a value type
 * for one file filter. The setters only store; runModal fills selected, and the index getters read
 * it until the next run.
 */
#pragma once
// The platform's open, save and folder dialogs (appkit::fileDialogService), run modally.
#include <string>
#include <vector>

#include "CBaseObject.h"

class CFrame;

class CFileExtension {
public:
    CFileExtension(const char* description, const char* extension, const char* mimeType = nullptr, int32_t macType = 0);
    const std::string& getDescription() const { return description; }
    const std::string& getExtension() const { return extension; }
    const std::string& getMimeType() const { return mimeType; }
    int32_t getMacType() const { return macType; }
    // Description and macType do not take part, so two filters that differ only in their label
    // compare equal.
    bool operator==(const CFileExtension& other) const { return extension == other.extension && mimeType == other.mimeType; }

private:
    std::string description, extension, mimeType;
    int32_t macType;
};

class CNewFileSelector : public CBaseObject {
public:
    enum Style { kSelectFile, kSelectSaveFile, kSelectDirectory };

    CNewFileSelector(CFrame* frame, Style style);
    static CNewFileSelector* create(CFrame* frame, Style style = kSelectFile) { return new CNewFileSelector(frame, style); }

    void setTitle(const char* title);
    void setInitialDirectory(const char* path);
    void setDefaultSaveName(const char* name);
    void setDefaultExtension(const CFileExtension& extension);
    void addFileExtension(const CFileExtension& extension);
    void setAllowMultiFileSelection(bool on);

    // Shows the dialog and waits for it; true when something was chosen. Only absolute paths
    // are kept.
    bool runModal();
    int32_t getNumSelectedFiles() const { return int32_t(selected.size()); }
    // The chosen path at index, or null.
    const char* getSelectedFile(int32_t index) const;
    Style getStyle() const { return style; }

private:
    // Not remembered here, so it must stay alive until runModal has read its window; null gives a
    // request without a parent.
    CFrame* frame;
    Style style;
    std::string title, initialDirectory, defaultSaveName;
    std::vector<CFileExtension> extensions;
    bool hasDefaultExtension = false;
    bool allowMultiple = false;
    // Owns the text behind getSelectedFile, whose pointers end with the next runModal or with this
    // object.
    std::vector<std::string> selected;
};
