/*
 * Gives each test an editor on a live plug, with its own folders, preferences and clock, and the
 * helpers to drive it. The constructor writes the schema and layout, clears state left in
 * process-wide objects, then creates the plug and takes the editor from it. A test calls open()
 * next, since the views exist only after the layout is read; the lookups, mouse moves and
 * refreshes work on those. The destructor destroys the plug first and then undoes the process-wide
 * settings.
 */
#include "ZebEdFixture.h"

#include "OrvLibrary.h"
#include "ParamNameRegistry.h"
#include "iControlWrapper.h"

namespace zebtest {

// Several elements share a tag on purpose: kSynthVolume sits on a Learnable, a Tip and a Fader, so
// a lookup by tag alone gives only the first collected, and controlAs is needed to pick by type.
// kTestSeven is known only because the constructor registers it.
const char* const kLayout = R"(<ui>
  <Box x="0" y="0" width="480" height="370" tag="kGUIFrame"/>
  <Box x="0" y="0" width="10" height="10" tag="kGUIResize"/>
  <Overlay x="0" y="0" width="10" height="10" tag="kBypass"/>
  <Darken x="0" y="0" width="10" height="10" tag="kGUISetup"/>
  <Kick x="300" y="0" width="20" height="20" tag="kGUIUndo"/>
  <Kick x="330" y="0" width="20" height="20" tag="kGUIRedo"/>
  <PresetMenu x="100" y="0" width="100" height="20" tag="kGUIPresetMenu"/>
  <Box x="360" y="0" width="20" height="20" tag="kHideTooltips"/>
  <Learnable x="10" y="100" width="50" height="20" tag="kSynthMode"/>
  <Learnable x="70" y="100" width="50" height="20" tag="kSynthVolume"/>
  <Learnable x="130" y="100" width="50" height="20" tag="kTestSeven"/>
  <Learnable x="190" y="100" width="50" height="20" tag="kNumParams"/>
  <Tip x="10" y="150" width="50" height="20" tag="kSynthMode"/>
  <Tip x="70" y="150" width="50" height="20" tag="kSynthVolume"/>
  <Fader x="10" y="200" width="100" height="10" tag="kSynthVolume"/>
  <Table x="250" y="250" width="140" height="60"/>
  <TipView x="0" y="0" width="10" height="10"/>
  <SliderTipView x="0" y="0" width="10" height="10"/>
</ui>)";

// Handles the element names used by the test layout and passes every other name to the base
// editor, so a layout given to open() can mix both kinds.
CView* TestZebEd::createCustomView(const char* name, const CRect& r, CControlListener* listener, int32_t tag,
    CFrame* f, const CPoint& offset, const CPoint& handleOffset, const LayoutAttributes& attributes)
{
    // Copied into a string so that the comparisons below look at the text and not at the pointer.
    const std::string n = name;
    if (n == "Box")
        return new CControl(r, listener, tag);
    if (n == "Overlay")
        return new nBypassOverlay(r, tag, nullptr, 0xff481313u, "BYPASSED", false);
    if (n == "Darken")
        return new nDarken(r, tag, listener, 204, 0, true);
    if (n == "Kick")
        return new CKickButton(r, listener, tag, nullptr);
    if (n == "PresetMenu")
        return new CPresetSubMenu(r, listener, tag);
    if (n == "Learnable")
        return new LearnControl(r, listener, tag);
    if (n == "Tip")
        return new TipControl(r, listener, tag);
    if (n == "Fader")
        return new SLineFader(r, listener, tag, nullptr, 0xff090b0du, kLeft | kHorizontal, false, 0xff50a1ddu, false);
    if (n == "Table")
        return new TipTable(r, f, 0, listener, this, 20, 2, nullptr, 8, false, nTable::kSelectNone, 0x8bafc6, 0,
            0x202020);
    // Both tooltip views start hidden and are handed to the editor here. Only the mouse-over one
    // is a TipView, which records the table row at the moment it gets its value.
    if (n == "TipView" || n == "SliderTipView") {
        CControl* view = n == "TipView" ? new TipView(r) : new CControl(r, nullptr, -1);
        view->setVisible(false);
        if (n == "TipView")
            setMouseoverTooltipView(view);
        else
            setSliderTooltipView(view);
        return view;
    }
    return ZebEd::createCustomView(name, r, listener, tag, f, offset, handleOffset, attributes);
}

// Needs a running test, since the folder is named after it. A second call with the same name
// empties the folder again.
std::filesystem::path caseFolder(const std::string& what)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterised tests have slashes in their names, which would make nested folders:
    // "Set/ZebEdTest.Opens/0" becomes "Set_ZebEdTest.Opens_0".
    for (char& c : name)
        if (c == '/')
            c = '_';
    const std::filesystem::path path = std::filesystem::path(QUINTARA_TEST_OUTPUT_DIR) / "cases" / name / what;
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}

// The order matters: store, files and data folders must be in place before the plug is created
// near the end, because it may read them from then on.
ZebEdTest::ZebEdTest()
{
    services.clock.set(100000);
    previousStore = cf::installPreferenceStore(&store);
    resources = caseFolder("resources");
    userData = caseFolder("user");
    localData = caseFolder("local");
    std::ofstream(resources / "defaults.json") << kSchema;
    std::ofstream(resources / "ui.xml") << kLayout;
    cf::setResourcesFolderOverride(resources.string());
    setenv("XDG_DATA_HOME", userData.c_str(), 1);
    setenv("XDG_DATA_DIRS", localData.c_str(), 1);
    ZebEd::setPresetFolder("");
    OrvLibrary::close();

    // Process-wide state of earlier cases goes.
    ZebGlobalPreferences::getInstance().load();
    // The learn map is a singleton, so an assignment made by an earlier test would still be there
    // without this loop over all parameters.
    MidiLearnMap& map = MidiLearnMap::instance();
    map.cancelLearning();
    for (int p = 0; p < Plug::kNumParams; ++p)
        map.forgetParameter(p);
    ParamNameRegistry::addNames("kTestSeven=7");

    // This factory makes the static_cast below valid, as the editor the plug hands out is then a
    // TestZebEd.
    Plug::setEditorFactory([](Plug& p) -> PlugEditorLink* { return new TestZebEd(&p); });
    plug = std::make_unique<TestPlug>(&RecordingHost::callback);
    editor = static_cast<TestZebEd*>(plug->getEditorLink());
}

ZebEdTest::~ZebEdTest()
{
    // The plug goes while the test's store, folders and factory are still installed, so its
    // shutdown cannot touch those of the process.
    plug.reset();
    Plug::setEditorFactory(nullptr);
    cf::setResourcesFolderOverride("");
    cf::installPreferenceStore(previousStore);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_DATA_DIRS");
    ZebEd::setPresetFolder("");
}

// A window handle for the scripted screens (nothing reads through it).
void* const kWindow = reinterpret_cast<void*>(uintptr_t(0x1000));

void ZebEdTest::open(const std::string& layout)
{
    // Replaces the standard layout written by the constructor. The stream closes before the editor
    // opens, so the whole text is on disk when it is read.
    std::ofstream(resources / "ui.xml", std::ios::trunc) << layout;
    editor->open(kWindow);
}

void ZebEdTest::refresh()
{
    services.clock.advance(40);
    editor->idle();
}

// Needs an open editor, since the frame comes from it.
void ZebEdTest::moveMouse(double x, double y, CButtonState buttons)
{
    frame()->setCurrentMouseLocation(CPoint(x, y), buttons);
}

CControl* ZebEdTest::control(int32_t tag)
{
    const int32_t index = editor->nextControlWithTag(tag, -1);
    return index < 0 ? nullptr : editor->getControl(index);
}

LineFader* ZebEdTest::fader()
{
    for (int32_t i = 0; i < editor->getNumControls(); ++i)
        if (auto* f = dynamic_cast<LineFader*>(editor->getControl(i)))
            return f;
    return nullptr;
}

// The table is not itself in the editor's list of controls but is reached through the wrapper that
// holds it. The refresh after the new row count is what builds the rows, so call this before
// touching cells.
TipTable* ZebEdTest::table(int rows)
{
    for (int32_t i = 0; i < editor->getNumControls(); ++i)
        if (auto* wrapper = dynamic_cast<iControlWrapper*>(editor->getControl(i)))
            if (auto* found = dynamic_cast<TipTable*>(wrapper->getWrapped())) {
                found->setRowCount(rows);
                found->refresh(false, true);
                return found;
            }
    return nullptr;
}

void ZebEdTest::writePreset(const std::filesystem::path& file, float value)
{
    // With parameter 2 at 0.2 and a value of 0.7, the file stores 0.7 and the plug ends at 0.2
    // again. The chunk belongs to the plug, so it is written out before the parameter is put back.
    const float before = plug->getParameter(2);
    plug->setParameter(2, value);
    void* data = nullptr;
    const VstInt32 size = plug->getChunk(&data, false);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(static_cast<const char*>(data), size);
    plug->setParameter(2, before);
}

} // namespace zebtest
