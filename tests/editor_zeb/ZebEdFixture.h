#pragma once
// The maker's editor on a real plug: scripted platform services (clock, popups, file dialogs,
// alerts, screens), a memory preference store with a small schema, a layout of test controls in
// a resources folder of the case's own, and data folders of the case's own for the presets. The
// test editor can stand in for the OpenGL road (zoom, scales, who runs the refresh).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../vst2/RecordingHost.h"
#include "Bundle.h"
#include "CButtons.h"
#include "CGFrame.h"
#include "ControlMixins.h"
#include "Faders.h"
#include "Menus.h"
#include "MidiLearnMap.h"
#include "Panels.h"
#include "ParamCurve.h"
#include "Plug.h"
#include "PreferenceStore.h"
#include "ScriptedServices.h"
#include "TableRows.h"
#include "Tables.h"
#include "ZebEd.h"
#include "ZebGlobalPreferences.h"

namespace zebtest {

// The preference schema of every case (the first plug of the process adopts it).
inline constexpr const char* kSchema = R"({
  "Mouseover Help": {"datatype": 2, "value": "Off", "values": ["Off", "On"], "controltype": "menu", "page": 0},
  "ProTools Opt/Shift": {"datatype": 2, "value": "Off", "values": ["Off", "On"], "page": 0},
  "MouseWheel Sensitivity": {"datatype": 2, "value": "Med", "values": ["Fine", "Med", "Broad"], "page": 0},
  "Hide Mouse": {"datatype": 2, "value": "Off", "values": ["Off", "On"], "page": 1},
  "Slider Tooltips": {"datatype": 2, "value": "Off", "values": ["Off", "On"], "page": 1},
  "Refresh": {"datatype": 0, "value": 30, "values": [10, 60], "unit": "Hz", "page": 1},
  "Gain": {"datatype": 1, "value": 0.5, "values": [0.0, 2.0], "precision": 2, "law": 0, "page": 1}
})";
inline constexpr int kItemMouseoverHelp = 0;
inline constexpr int kItemRefresh = 5;
inline constexpr int kItemGain = 6;

// A control that can be learned.
class LearnControl : public CControl, public nCanMIDILearn {
public:
    using CControl::CControl;
};

// A control that offers a mouse-over tooltip while `offers` is set.
class TipControl : public CControl, public nCanMouseoverTooltip {
public:
    using CControl::CControl;
    bool hasMouseoverTooltip() override { return offers; }
    int32_t getTooltipTag() override { return getTag(); }
    bool offers = true;
};

// The layout's tooltip view: remembers which row of its table was current when it got its value.
class TipView : public CControl {
public:
    TipView(const CRect& r) : CControl(r, nullptr, -1) {}
    void setValue(float value) override
    {
        rowAtValue = table ? table->getCurrentRow() : -1;
        CControl::setValue(value);
    }
    nTable* table = nullptr;
    int rowAtValue = -1;
};

// A table row whose cells are a tooltip control (tag 1 + row, x 0-50) and a horizontal line fader
// (tag 2, x 60-120), both taking the table's wheel and hide-mouse settings; beside them a tooltip
// control that is no cell (tag 3, x 125-140).
class TipRow : public nTableRow {
public:
    template <class... Args>
    explicit TipRow(Args&&... args) : nTableRow(std::forward<Args>(args)...)
    {
        addCells();
    }
    void rebuildCells(long tag) override
    {
        nTableRow::rebuildCells(tag);
        addCells();
    }
    void addCells()
    {
        const int row = getRowIndex();
        auto* tip = new TipControl(CRect(0, 0, 50, 18), nullptr, 1 + row);
        auto* fader = new SLineFader(CRect(60, 0, 120, 18), nullptr, 2, nullptr, 0xff090b0du, kLeft | kHorizontal,
            false, 0xff50a1ddu, false);
        for (CView* cell : {static_cast<CView*>(tip), static_cast<CView*>(fader)}) {
            cells.push_back({cell, nTableColumn{}});
            addView(cell);
        }
        if (extra)
            removeView(extra, true);
        extra = new TipControl(CRect(125, 0, 140, 18), nullptr, 3);
        addView(extra);
        setWheelInc(getTable()->getWheelInc());
        setHideMouse(getTable()->getHideMouse());
    }
    TipControl* extra = nullptr;
};

class TipTable : public nTable {
public:
    using nTable::nTable;
    nTableRow* createRow(const CRect& rect, long tag, int index) override
    {
        return new TipRow(rect, frame, tag, nullptr, editor, getRowHeight(), getCellGap(), this, nullptr, index);
    }
};

// A plug whose parameter 1 takes a curve chosen by the test over the plain range 0..120, and
// whose default preset lives where the test says.
class TestPlug : public Plug {
public:
    explicit TestPlug(audioMasterCallback host) : Plug(host) {}
    int64_t getParameterCurve(VstInt32 index) override
    {
        return index == 1 && curve >= 0 ? curve : Plug::getParameterCurve(index);
    }
    float normalizedToPlain(VstInt32 index, float normalized) override
    {
        return index == 1 && curve >= 0 ? denormalizeValue(curve, normalized, 0, 120)
                                        : Plug::normalizedToPlain(index, normalized);
    }
    float plainToNormalized(VstInt32 index, float plain) override
    {
        return index == 1 && curve >= 0 ? normalizeValue(curve, plain, 0, 120) : Plug::plainToNormalized(index, plain);
    }
    const char* getDefaultPresetPath() override { return defaultPreset.c_str(); }

    int64_t curve = -1;
    std::string defaultPreset;
};

// The maker's editor with the test controls as its custom elements, a plain frame, and a stand-in
// for the OpenGL road.
class TestZebEd : public ZebEd {
public:
    explicit TestZebEd(Plug* plug) : ZebEd(plug, 480, 370, 750, 48) {}

    CView* createCustomView(const char* name, const CRect& r, CControlListener* listener, int32_t tag, CFrame* f,
        const CPoint& offset, const CPoint& handleOffset, const LayoutAttributes& attributes) override;
    CFrame* createFrame(const CRect& r, void* systemWindow) override
    {
        return new CGFrame(r, systemWindow, this, false, this);
    }

    void applyParameter(int32_t tag, float value) override
    {
        applied.emplace_back(tag, value);
        ZebEd::applyParameter(tag, value);
    }
    void onIdle() override { ++refreshes; }
    void refreshLayout() override
    {
        ++relayouts;
        ZebEd::refreshLayout();
    }
    void showTooltipForTag(int32_t tag, int32_t deepTag) override { tooltipTags.emplace_back(tag, deepTag); }
    void onPresetChanged() override { ++presetChanges; }

    // The OpenGL road, as far as the editor sees it.
    bool frameIsOpenGL() override { return openGL; }
    float frameZoom() override { return glZoom; }
    void setFrameZoom(float z) override { glZoom = z; }
    void setFrameScale(float s) override { glScale = s; }
    float frameContentScale() override { return glContent; }
    float frameScaleFactor() override { return glScale / glContent; }

    using ZebEd::findPresetMenuFor;
    using ZebEd::setProgramNameFromPath;

    bool openGL = false;
    float glZoom = 1, glScale = 1, glContent = 1;
    std::vector<std::pair<int32_t, float>> applied;
    std::vector<std::pair<int32_t, int32_t>> tooltipTags;
    int refreshes = 0;
    int relayouts = 0;
    int presetChanges = 0;
};

// A folder of the case's own under the build tree, emptied first.
std::filesystem::path caseFolder(const std::string& what);

class ZebEdTest : public ::testing::Test {
protected:
    ZebEdTest();
    ~ZebEdTest() override;

    // Opens the editor on this layout (the children of a root element).
    void open(const std::string& layout);
    // Lets the paced refresh run once: the clock moves on by 40 ms, then the 10 ms timer's idle.
    void refresh();
    // The display thread's refresh of the OpenGL road, at the present clock.
    void displayRefresh() { editor->doIdleStuff(); }
    void moveMouse(double x, double y, CButtonState buttons = 0);
    CFrame* frame() const { return editor->getFrame(); }
    // The first collected control with the tag.
    CControl* control(int32_t tag);
    // The line fader of the standard layout.
    LineFader* fader();
    // The table of the standard layout, with rows rows built (rows 20 high from its top, y 250).
    TipTable* table(int rows);
    // The first collected control with the tag that is a T.
    template <class T>
    T* controlAs(int32_t tag)
    {
        for (int32_t i = editor->nextControlWithTag(tag, -1); i >= 0; i = editor->nextControlWithTag(tag, i))
            if (auto* found = dynamic_cast<T*>(editor->getControl(i)))
                return found;
        return nullptr;
    }
    void setPreference(const char* name, const char* text) { ZebGlobalPreferences::getInstance().setString(name, text); }
    // The value of parameter p as stored in the plug.
    float parameter(int p) { return plug->getParameter(p); }
    // Writes a preset file holding the plug's state with parameter 2 at value, then restores the value.
    void writePreset(const std::filesystem::path& file, float value);

    appkit::ScriptedServices services;
    cf::MemoryPreferenceStore store;
    cf::PreferenceStore* previousStore = nullptr;
    std::filesystem::path resources, userData, localData;
    RecordingHost host;
    std::unique_ptr<TestPlug> plug;
    TestZebEd* editor = nullptr;
};

// The standard layout of the cases: furniture by tag and a few test controls.
extern const char* const kLayout;

} // namespace zebtest
