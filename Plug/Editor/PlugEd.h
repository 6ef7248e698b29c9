#pragma once
// The program's window on the maker's editor base: the scale box, the tuning-file import, the
// display-channel selector, the status line (connected clients, or a failed SysEx parse for 3 s),
// the texts of the shown scale (tags 528-533, from Plug::getValueText) and its part of the state.
//
// Threads. The plug stamps the SysEx error time from the audio thread: it is atomic. The status
// line is written by the refresh (display thread with OpenGL), control events, the import and the
// alerts run on the main thread. The scale texts are fetched from the plug under its tuning lock,
// so the window only ever sees a finished copy of a name or description.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "CNewFileSelector.h"
#include "ZebEd.h"

class COptionMenu;
class nToolTips;
class ScaleBox;
struct cJSON;

class PlugEd : public ZebEd {
public:
    enum ProgramTag : int32_t {
        kGUIScaleBoxHighlight = 525,
        kGUIDisplayChannelMenu = 526,
        kDisplayChannelMenu = 527,
        kScaleName,
        kScaleDescription,
        kScaleSteps,
        kMapSize,
        kMapStart,
        kRefNote,
        kRenitializeOrvane,
    };

    // Stroke colours of the scale box (0xAABBGGRR), plain and while a drag is over it.
    static constexpr uint32_t kScaleBoxStroke = 0xff402e16u;
    static constexpr uint32_t kScaleBoxHighlight = 0xffc6af8bu;
    // Status line colours (0xAARRGGBB; the error's alpha 0 is drawn opaque by the text images).
    static constexpr uint32_t kStatusColour = 0xffbe8f57u;
    static constexpr uint32_t kErrorColour = 0x008b3a0fu;
    static constexpr int64_t kErrorShowMs = 3000;
    static constexpr const char* kErrorText = "ERROR: MTS SYSEX PARSE FAILED";
    static constexpr const char* kAlertTitle = "Quintara";

    explicit PlugEd(Plug* plug);
    ~PlugEd() override;

    // The five importable types (name, extension), filled by the first window.
    static const std::vector<CFileExtension>& tuningFileTypes();
    // True when path's text after its last '.' is one of the five extensions, in any case.
    static bool hasTuningExtension(const std::string& path);
    // Imports one tuning file by its extension: ".syx" to the SysEx parser, ".kbm" to the
    // keyboard-map import, ".tun", ".msf" and ".scl" to the tuning-file import; a failure raises
    // its alert. True when the file was taken.
    static bool importFileByExtension(Plug& plug, const std::string& path);

    bool open(void* systemWindow) override;
    void close() override;
    void doIdleStuff() override;
    void valueChanged(CControl* control) override;
    void setValueFromText(int32_t tag, const char* text) override;
    void layoutBuilt() override;
    CView* createCustomView(const char* name, const CRect& rect, CControlListener* listener, int32_t tag,
        CFrame* frame, const CPoint& offset, const CPoint& handleOffset, const LayoutAttributes& attributes) override;
    void saveUIState(cJSON* root, bool isPreset) override;
    void loadUIState(cJSON* root, bool isPreset) override;
    void refreshLayout() override;
    void applyParameter(int32_t tag, float value) override;
    void showTooltipForTag(int32_t tag, int32_t deepTag) override;

    void getDisplayText(int32_t tag, char* text, size_t textSize, int32_t variant, int32_t precision) override;

    // Told each text the window fetches for tags 527-533, each status line text as tag -1 and
    // each tooltip bar text as tag -2.
    // Only the tests' module sets it (to follow the window from outside the process).
    using ShownTextTrace = void (*)(int32_t tag, const char* text);
    static std::atomic<ShownTextTrace> shownTextTrace;

    int getDisplayChannel() override { return displayChannel.load(std::memory_order_relaxed); }
    void setSysexErrorTime(int64_t milliseconds) override { sysexErrorTime.store(milliseconds); }

    // An integer "value" of uiPrefs[group][item]; 0 when absent.
    int getUIPrefValue(const char* group, const char* item) const;

    // ---- read access (tests) ----------------------------------------------------------------
    nToolTips* getConnectionInfoText() const { return connectionInfoText; }
    COptionMenu* getDisplayChannelMenu() const { return displayChannelMenu; }
    const cJSON* getUIPrefs() const { return uiPrefs; }
    ScaleBox* getScaleBox() const { return scaleBox; }
    bool isShowingError() const { return showingError; }
    int64_t getSysexErrorTime() const { return sysexErrorTime.load(); }
    // The status line's text now ("" without one).
    std::string getStatusText() const;

    // The status line from the client counts and the SysEx error stamp (each refresh of a master).
    void updateConnectionInfo();

protected:
    // The tuning-file import of the import button.
    void importWithDialog();
    void buildDisplayChannelMenu();
    void stepDisplayChannel(float value);
    // The channel as the mask allows it: 0 unless 1..16 with its bit set.
    int allowedChannel(int channel) const;
    void colourChannelSelector();

    nToolTips* connectionInfoText = nullptr;
    cJSON* uiPrefs = nullptr;
    int lastLibraryClients = -1;
    int lastMidiClients = -1;
    std::atomic<int64_t> sysexErrorTime{0};
    bool showingError = false;
    COptionMenu* displayChannelMenu = nullptr;
    ScaleBox* scaleBox = nullptr;
    std::atomic<int> displayChannel{0};
    std::atomic<bool> masterNow{false};
};

// The factory the program's module installs so that every Plug gets its window.
PlugEditorLink* makePlugEd(Plug& plug);
