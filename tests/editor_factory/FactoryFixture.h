#pragma once
// The maker's editor on a real plug, opened on a plain frame: scripted platform services, a memory
// preference store, the schema below, and a resources folder of the case's own holding the layout
// and the bundle's fonts and pixel-font strip. Texts are measured and logged by the harness's
// fixed-metrics drawer.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../vst2/RecordingHost.h"
#include "CGFrame.h"
#include "ControlHarness.h"
#include "LayoutDocument.h"
#include "Plug.h"
#include "PreferenceStore.h"
#include "ScriptedServices.h"
#include "ZebEd.h"

namespace factorytest {

// The preference schema of the test binary (the first plug of the process adopts it). Pages 0 and
// 1 hold three and two rows; "OpenGL" has no control type; "Late" sits on a page the panel does not
// list.
inline constexpr const char* kSchema = R"({
  "Mouseover Help": {"datatype": 2, "value": "Off", "values": ["Off", "On"], "controltype": "onofftextbutton", "page": 0},
  "Wheel": {"datatype": 2, "value": "Med", "values": ["Fine", "Med", "Broad"], "controltype": "Selector", "page": 0},
  "Theme": {"datatype": 2, "value": "Dark", "values": ["Dark", "Light", "Blue"], "controltype": "MENU", "page": 0},
  "Refresh": {"datatype": 0, "value": 30, "values": [10, 60], "unit": "Hz", "controltype": "textvalue",
              "inc": 2, "incfine": 1, "dragscale": 3, "page": 1},
  "Gain": {"datatype": 1, "value": 0.5, "values": [0.0, 2.0], "law": 0, "inc": 0.5, "incfine": 0.05,
           "controltype": "textvalue", "page": 1},
  "OpenGL": {"datatype": 2, "value": "On", "values": ["Off", "On"], "page": 3},
  "Late": {"datatype": 2, "value": "On", "values": ["Off", "On"], "controltype": "onofftextbutton", "page": 3}
})";
enum Item { kMouseoverHelp, kWheel, kTheme, kRefresh, kGain, kOpenGL, kLate, kNumItems };

// The editor on a plain frame; the factory is ZebEd's own.
class TestEditor : public ZebEd {
public:
    explicit TestEditor(Plug* plug) : ZebEd(plug, 480, 370, 750, 48) {}
    CFrame* createFrame(const CRect& r, void* systemWindow) override
    {
        return new CGFrame(r, systemWindow, this, false, this);
    }
    bool frameIsOpenGL() override { return false; }
    void addPreferencePanelExtras(CViewContainer* panel, const CRect& rowArea) override
    {
        extrasPanels.push_back(panel);
        extrasAreas.push_back(rowArea);
    }

    std::vector<CViewContainer*> extrasPanels;
    std::vector<CRect> extrasAreas;
};

class EditorCase : public ::testing::Test {
protected:
    EditorCase();
    ~EditorCase() override;

    // Opens the editor on a layout (the children of a root element).
    void open(const std::string& layout = "");
    CFrame* frame() const { return editor->getFrame(); }

    // One element through the factory, as the layout builder would hand it over: name as given,
    // attributes as written in XML (name="value" ...). The view joins the frame, which owns it.
    CView* build(const std::string& name, const std::string& attributes = "", int32_t tag = -1,
        const CRect& rect = CRect(0, 0, 200, 20));
    // The same, but the view is not added anywhere; the caller owns it.
    CView* buildDetached(const std::string& name, const std::string& attributes, int32_t tag, const CRect& rect);

    appkit::ScriptedServices services;
    cf::MemoryPreferenceStore store;
    cf::PreferenceStore* previousStore = nullptr;
    std::filesystem::path resources;
    RecordingHost host;
    controltest::FixedTextDrawer text;
    std::unique_ptr<controltest::ScopedTextDrawer> textScope;
    std::unique_ptr<Plug> plug;
    TestEditor* editor = nullptr;

private:
    std::unique_ptr<LayoutDocument> document;
};

// The fonts of the bundle, as the factory asks for them.
const TrueTypeFont* boldFont();
const TrueTypeFont* tooltipFont();

} // namespace factorytest
