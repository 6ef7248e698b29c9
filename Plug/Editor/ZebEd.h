#pragma once
// The maker's editor base, between the framework editor and the program's window. It gives every
// editor of the maker the same furniture: a per-tag value cache that the plug writes from any
// thread and the editor applies at its own pace, a paced refresh with the tooltip bar, mouse-over
// and slider tooltips, the editor's GUI tags from 500 on, presets with undoable loads, the
// MIDI-learn menu, zoom to the screen and the editor's part of the saved state.
//
// Threads. setParameter runs wherever the plug changes a value (the audio thread too): it only
// stores into atomic cache words and raises an atomic dirty bit. The refresh (doIdleStuff) runs on
// the display thread under the frame's view-tree lock with OpenGL, else from idle on the main
// thread; it only applies cached values to controls. Everything that changes the view tree or the
// editor's own lists (relayout, UI mode, preset menu rebuild, tooltips, MIDI-learn marks, wheel and
// hide-mouse settings, undo buttons) runs on the main thread in idle, holding the view-tree lock so
// that no frame is drawn meanwhile. Control events, dialogs, presets and undo are main thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AtomicFloat.h"
#include "PlugEditorLink.h"
#include "StrokedButtons.h"
#include "VGEditor.h"

class CPresetSubMenu;
class COptionMenu;
class LineFader;
class Plug;
class nCanMIDILearn;
class nCanMouseoverTooltip;
class nTable;
class nTableRow;

// The editor is the drag data source of the layout's drag buttons; it offers nothing to drag.
class ZebEd : public VGEditor, public PlugEditorLink, public DropDataSource {
public:
    // The editor's GUI tags (the tag-name registry names them the same).
    enum GuiTag : int32_t {
        kGUISetup = 500,
        kGUIMode,
        kGUIAbout,
        kGUISetupPage,
        kGUIPrefsChange,
        kGUIUIPrefsChange,
        kGUIResize,
        kGUIResizeY,
        kGUIUndo,
        kGUIRedo,
        kGUIMIDILearn,
        kGUIPresetPage,
        kGUIABMenu,
        kGUIABMenuAlt,
        kGUICopyTo,
        kGUIPresetMenu,
        kDefaultPresetFolderMenu,
        kGUIPresetPrev,
        kGUIPresetNext,
        kGUIPresetName,
        kGUISave,
        kGUILoad,
        kGUIDisableTooltips,
        kGUITooltips,
        kHideTooltips,
        kGUIFrame = 535,
    };

    // Zoom stays in this range whatever the saved state or a resize drag asks for.
    static constexpr float kMinZoom = 1.0f;
    static constexpr float kMaxZoom = 8.0f;
    // Preset-load snapshots kept for undo; the oldest goes first (with its marker in the plug).
    static constexpr size_t kMaxUndoSnapshots = 64;
    // Mouse-over tooltips wait longer than this on one control.
    static constexpr uint64_t kHoverDelayMs = 1000;
    // The slider tooltip's inner margin (the tooltip view's own).
    static constexpr float kSliderTooltipMargin = 4.0f;
    // Controls with a tag up to this one take part in MIDI learn (and below the plug's count).
    static constexpr int32_t kMaxLearnTag = 4;

    // One preset-load snapshot: the plug's chunk before the load (or before an undo or redo step)
    // and which preset-menu entry was current.
    struct PresetSnapshot {
        std::vector<unsigned char> chunk;
        int32_t menuIndex = -1;
        bool isPreset = false;
        std::string folderPath;
    };

    // tagCacheSize: the tags 0 .. tagCacheSize - 1 are cached. The program's window passes (its plug,
    // 480, 370, 750, 48). Sets the process-wide font sizes (15, 14, 13) and layer clear pixel, and
    // installs the OpenGL frame hooks. The editor does not open here.
    ZebEd(Plug* plug, int32_t width, int32_t height, int32_t tagCacheSize, float tooltipBarHeight);
    ~ZebEd() override;

    // ---- AEffGUIEditor / VGEditor ----------------------------------------------------------
    // Closes first, then opens the layout "ui" and arms the first relayout, preset-menu build and
    // push of the wheel and hide-mouse settings.
    bool open(void* systemWindow) override;
    // Drops every remembered control and any learn in progress.
    void close() override;
    // The 10 ms timer (main thread): alerts, the pending size, the main-thread refresh steps, and
    // without OpenGL the refresh itself.
    void idle() override;
    // The plug's update of a tag from any thread: the snapshot markers go to
    // restorePresetSnapshot, tags 0 .. tagCacheSize - 1 into the cache; others are dropped.
    void setParameter(VstInt32 tag, float value) override;
    // The refresh: paced, then the cached values of dirty tags and preference items.
    void doIdleStuff() override;
    void beginEdit(int32_t index) override;
    void endEdit(int32_t index) override;
    void valueChanged(CControl* control) override;
    // The deepest control's tag, else -1 (also without a frame).
    void getTagAtPoint(int32_t x, int32_t y, int32_t& tag) override;
    void setZoom(float factor) override;
    float getZoom() override;
    void getDisplayText(int32_t tag, char* text, size_t textSize, int32_t variant, int32_t precision) override;
    float getTagValue(int32_t tag) override;
    void setValueFromText(int32_t tag, const char* text) override;
    void layoutBuilt() override;
    // The maker's control factory: one control of the library (or of this editor) for each element
    // name of its table, names matched in any case; null for any other name.
    CView* createCustomView(const char* name, const CRect& rect, CControlListener* listener, int32_t tag,
        CFrame* frame, const CPoint& offset, const CPoint& handleOffset, const LayoutAttributes& attributes) override;
    int32_t controlModifierClicked(CControl* control, CButtonState buttons) override;

    // ---- PlugEditorLink --------------------------------------------------------------------
    AEffEditor* effectEditor() override { return this; }
    int getDisplayChannel() override { return 0; }
    // Milliseconds of the monotonic platform clock.
    int64_t getTicks() override;
    void setSysexErrorTime(int64_t) override {}
    void saveUIState(cJSON* root, bool isPreset) override;
    void loadUIState(cJSON* root, bool isPreset) override;
    void applyUIPreferences() override;

    // ---- the maker's editor operations ------------------------------------------------------
    // Preference rows and their stores (the preferences panel builds on these). A row for the
    // item's control type ("textvalue", "onofftextbutton", "menu", "selector"), else null.
    virtual CView* createPreferenceControl(int32_t item, const CRect& rowRect, CControlListener* listener,
        int32_t tag, CViewContainer* parent, float colonPosition);
    // The number of items on the page x 22.
    virtual float getPreferencePageHeight(int32_t page);
    virtual void onIdle() {}
    // A preference control changed: stores its value by the item's datatype, then queues it.
    virtual void preferenceValueChanged(CControl* control);
    // Cached for the item and shown on every control with its tag at the next refresh; items
    // outside the schema are ignored.
    virtual void queuePreferenceValue(int32_t item, float value);
    // The preferences panel calls it once after its rows, with the row area below its last heading.
    virtual void addPreferencePanelExtras(CViewContainer* panel, const CRect& rowArea) {}
    virtual bool isClosed() const { return closed.load(std::memory_order_acquire); }
    virtual bool isEditing() const { return editing.load(std::memory_order_acquire); }
    // The folder presets are loaded from and saved to by the dialogs (ends in "/").
    virtual std::string getPresetFolder();
    // The program's name without white space, then "Preset".
    virtual std::string getPresetExtension();
    virtual std::string getPresetTypeName();
    // Main thread (idle): fits the zoom, sizes the editor and its furniture, pushes every value.
    virtual void refreshLayout();
    virtual void applyUIMode();
    virtual void editParameterPlain(int32_t index, float plain);
    virtual void editParameterPlainGrouped(int32_t index, float plain);
    virtual void editParameter(int32_t index, float normalized);
    virtual void editParameterGrouped(int32_t index, float normalized);
    // A cached value reaches its controls (the refresh; display thread with OpenGL).
    virtual void applyParameter(int32_t tag, float value);
    virtual void clearParameterCache();
    virtual void addPresetRoots(CPresetSubMenu* menu, int32_t tag, const std::vector<std::string>& extensions,
        const std::string& subfolder);
    // None here.
    virtual std::string getPresetSubfolder() { return {}; }
    virtual void buildPresetMenu(CPresetSubMenu* menu);
    // The tooltip bar's text for the tag under the mouse; nothing here.
    virtual void showTooltipForTag(int32_t tag, int32_t deepTag) {}
    virtual void loadPresetFromMenu();
    virtual void loadPresetWithDialog(const std::string& extension, const std::string& typeName, bool isPreset);
    virtual void savePresetWithDialog(const std::string& extension, const std::string& typeName, bool isPreset);
    // Undo (redo false) or redo of a preset-load snapshot.
    virtual void restorePresetSnapshot(bool isPreset, bool redo);
    virtual void onPresetChanged() {}
    virtual void updateUndoRedoButtons();
    // The zoom limited to what fits on the editor's screen (less 100 points each way), at least 1.
    virtual float fitZoomToScreen();
    virtual void collectMidiLearnControls(int32_t tag);
    virtual void setMidiLearnBlink(bool on);
    virtual void updateMidiLearnIndicators();
    virtual void fillMidiLearnMenu(COptionMenu* menu, nCanMIDILearn* control, int32_t tag);
    virtual void popupMenuAtMouse(COptionMenu* menu);

    // ---- read access (tests, the program window) --------------------------------------------
    Plug* getPlug() const { return plug; }
    int32_t getTagCacheSize() const { return int32_t(tagValues.size()); }
    float getCachedValue(int32_t tag) const;
    bool isTagDirty(int32_t tag) const;
    float getZoomValue() const { return zoom.load(); }
    int32_t getFreeWidth() const { return freeWidth; }
    int32_t getFreeHeight() const { return freeHeight; }
    int64_t getUiMode() const { return uiMode; }
    int64_t getRequestedUiMode() const { return requestedUiMode; }
    int32_t getZoomState() const { return zoomState; }
    bool isSetupShown() const { return setupShown.load(); }
    bool isRelayoutRequested() const { return relayoutRequested.load(); }
    bool areTooltipsOn() const { return tooltipsOn; }
    bool isHideMouse() const { return hideMouse; }
    bool areSliderTooltipsOn() const { return sliderTooltipsOn; }
    float getWheelSensitivity() const { return wheelSensitivity; }
    bool isLoadingPreset() const { return loadingPreset; }
    int32_t getLearnTag() const { return learnTag; }
    int32_t getClickedTag() const { return clickedTag; }
    int32_t getLearnMenuMode() const { return learnMenuMode; }
    COptionMenu* getLearnMenu() const { return learnMenu; }
    CPresetSubMenu* getPresetMenu() const { return presetMenu; }
    CPresetSubMenu* getCurrentPresetMenu() const { return currentPresetMenu; }
    int32_t getCurrentPresetIndex() const { return currentPresetIndex; }
    const std::string& getCurrentPresetFolder() const { return currentPresetFolder; }
    int32_t getFixedPresetEntries() const { return fixedPresetEntries; }
    const std::vector<PresetSnapshot>& getUndoSnapshots() const { return undoSnapshots; }
    const std::vector<PresetSnapshot>& getRedoSnapshots() const { return redoSnapshots; }
    const std::vector<nCanMIDILearn*>& getLearningControls() const { return learningControls; }
    CControl* getHoverTooltipView() const { return mouseoverTooltipView; }
    CControl* getSliderTooltipView() const { return sliderTooltipView; }
    LineFader* getSliderTooltipFader() const { return sliderTooltipFader; }
    nCanMouseoverTooltip* getHoverControl() const { return hoverControl; }
    uint64_t getHoverStart() const { return hoverStart; }
    float getBaseWidth() const { return baseWidth; }
    float getBaseHeight() const { return baseHeight; }
    bool isOpenGLFrame() const { return isOpenGL.load(std::memory_order_acquire); }

    // The factory remembers the tooltip views it builds here.
    void setTooltipTextView(CControl* view) { tooltipTextView = view; }
    void setMouseoverTooltipView(CControl* view) { mouseoverTooltipView = view; }
    void setSliderTooltipView(CControl* view) { sliderTooltipView = view; }
    CControl* getTooltipTextView() const { return tooltipTextView; }

    // The process-wide preset folder of the dialogs; empty: taken from "PresetFolder" (or the
    // local tree) at the next getPresetFolder.
    static void setPresetFolder(const std::string& folder);

protected:
    // The root frame as the OpenGL road has it (ZebEdFrame.cpp). Without an OpenGL frame: not
    // OpenGL, zoom and scales 1, and the setters do nothing. Tests may stand in for the road.
    virtual bool frameIsOpenGL();
    virtual float frameZoom();
    virtual void setFrameZoom(float frameZoom);
    virtual void setFrameScale(float scale);
    virtual float frameContentScale();
    virtual float frameScaleFactor();
    // The size of the screen that shows the editor's window; false when unknown.
    virtual bool getScreenSize(double& width, double& height);
    // Installs the OpenGL road's frame factory and bitmap hook (when the road is built in).
    static void installFrameHooks();

    // The steps of the refresh that change the view tree or the editor's lists, on the main thread
    // with the view-tree lock held.
    void mainThreadRefresh(uint64_t ms);
    void tooltipSteps(uint64_t ms);
    void dropHoverState();
    void hideTooltipView(CControl* view);
    void applyWheelAndMouseSettings();
    void learnProgress(uint64_t ms);
    // The view under a frame point the tooltips look at; inside a table the cell (or row view)
    // under it, with row set to that row (else null).
    virtual CView* viewForTooltip(const CPoint& where, nTableRow** row = nullptr);

    // Editor tags of valueChanged.
    bool handleEditorTag(CControl* control, int32_t tag, float value);
    void resizeByDragging();
    void choosePresetMenuEntry(CControl* control, float value);
    void chooseDefaultPresetFolder(float value);
    void midiLearnMenuChoice(float value);
    void disableTooltips();

    // Snapshots and preset files.
    PresetSnapshot takeSnapshot(bool isPreset, int32_t menuIndex, const std::string& folderPath);
    void pushUndoSnapshot(PresetSnapshot snapshot);
    // Reads a preset file whole (with a size cap) and applies it as an undoable load; false when
    // it cannot be opened or read. The program name is set by the caller.
    bool loadPresetFile(const std::string& path, bool snapshotIsPreset, bool alertOnFailure);
    void finishPresetLoad();
    void setProgramNameFromPath(const std::string& path, const std::string& extension);
    // The submenu below menu (depth first, in entry order) whose folder is folderPath.
    CPresetSubMenu* findPresetSubMenu(CPresetSubMenu* menu, const std::string& folderPath);
    // The preset menu itself when folderPath is its own folder, else findPresetSubMenu on it.
    CPresetSubMenu* findPresetMenuFor(const std::string& folderPath);
    // Fills menu from one folder, recursively.
    void scanPresetFolder(CPresetSubMenu* menu, const std::string& folder, int32_t tag,
        const std::vector<std::string>& extensions);

    // The display conversion of a cached value by the tag's curve, and its inverse.
    float toDisplayValue(int32_t tag, float value);
    float fromDisplayValue(int32_t tag, float value);
    // The first collected control with the tag, or null.
    CControl* firstControlWithTag(int32_t tag);
    // The clamped zoom.
    void setZoomValue(float value);
    bool isPreferenceTag(int32_t tag) const;
    void markPlugDirty();

    Plug* plug;

    int32_t learnMenuMode = 0;
    int32_t learnTag = -1;
    int32_t clickedTag = -1;
    COptionMenu* learnMenu = nullptr;
    std::vector<nCanMIDILearn*> learningControls;

    // The value cache: one float and one dirty bit per tag, and per preference item.
    std::vector<AtomicFloat> tagValues;
    std::unique_ptr<std::atomic<uint64_t>[]> tagDirty;
    std::vector<AtomicFloat> prefValues;
    std::unique_ptr<std::atomic<uint64_t>[]> prefDirty;
    size_t prefDirtyWords = 0;

    uint64_t lastTick = ~uint64_t(0);
    float wheelSensitivity = 1.0f;
    std::atomic<bool> setupShown{false};
    std::atomic<bool> relayoutRequested{false};
    std::atomic<bool> resizePending{false};
    std::atomic<bool> undoButtonsStale{false};
    bool tooltipsOn = false;
    bool hideMouse = false;
    int64_t uiMode = 0;
    std::atomic<int64_t> requestedUiMode{0};
    int32_t zoomState = 0;
    int32_t freeWidth;
    int32_t freeHeight;
    CPresetSubMenu* presetMenu = nullptr;
    CPresetSubMenu* currentPresetMenu = nullptr;
    CControl* mouseoverTooltipView = nullptr;
    CControl* sliderTooltipView = nullptr;
    CControl* tooltipTextView = nullptr;
    std::atomic<bool> closed{true};
    std::atomic<bool> presetMenuRebuild{false};
    bool wheelChanged = false;
    bool hideMouseChanged = false;
    bool sliderTooltipsOn = false;
    int32_t currentPresetIndex = 0;
    std::string currentPresetFolder;
    std::atomic<bool> isOpenGL{false};
    float baseWidth;
    float baseHeight;
    std::atomic<float> zoom{1.0f};
    bool loadingPreset = false;
    CControl* undoButton = nullptr;
    CControl* redoButton = nullptr;
    bool undoButtonsFound = false;
    std::vector<PresetSnapshot> undoSnapshots;
    std::vector<PresetSnapshot> redoSnapshots;
    std::atomic<bool> editing{false};
    nCanMouseoverTooltip* hoverControl = nullptr;
    LineFader* sliderTooltipFader = nullptr;
    // The table whose cell sliderTooltipFader is (null: none).
    nTable* sliderTooltipTable = nullptr;
    uint64_t hoverStart = 0;
    float tooltipBarHeight;
    int32_t fixedPresetEntries = 4;

private:
    // Forwards a preference row's change to preferenceValueChanged.
    class PrefControlListener : public CControlListener {
    public:
        explicit PrefControlListener(ZebEd& editor) : editor(editor) {}
        void valueChanged(CControl* control) override { editor.preferenceValueChanged(control); }
        int32_t controlModifierClicked(CControl*, CButtonState) override { return 0; }

    private:
        ZebEd& editor;
    };

public:
    CControlListener* getPreferenceListener() { return &prefListener; }

private:
    PrefControlListener prefListener{*this};
};
