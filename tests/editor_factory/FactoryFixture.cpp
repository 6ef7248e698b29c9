/*
 * Sets up a live editor for each test and takes it down again. The constructor installs
 * process-wide overrides, such as the preference store and the resources folder, and creates the
 * plug that supplies the editor; the destructor reverses them. open() writes a layout and opens
 * the editor on it, while build() sends one element straight through createCustomView() and adds
 * the result to the frame, opening the editor first if there is no frame yet.
 */
#include "FactoryFixture.h"

#include <fstream>

#include "Bundle.h"
#include "MidiLearnMap.h"
#include "OrvLibrary.h"
#include "VGEditor.h"
#include "ZebGlobalPreferences.h"

namespace factorytest {

namespace {

std::filesystem::path caseFolder(const std::string& what)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/')
            c = '_';
    const std::filesystem::path path = std::filesystem::path(QUINTARA_TEST_OUTPUT_DIR) / "cases" / name / what;
    // copy_file() in the constructor fails on an existing target, so leftovers of an earlier run
    // go first.
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}

} // namespace

const TrueTypeFont* boldFont()
{
    return VGEditor::getFont("Montserrat-Bold");
}

const TrueTypeFont* tooltipFont()
{
    return VGEditor::getFont("OpenSans-Regular");
}

EditorCase::EditorCase()
{
    services.clock.set(100000);
    previousStore = cf::installPreferenceStore(&store);
    resources = caseFolder("resources");
    std::ofstream(resources / "defaults.json") << kSchema;
    std::ofstream(resources / "ui.xml") << "<ui/>";
    const std::filesystem::path generated(QUINTARA_GENERATED_RESOURCES);
    for (const char* file : {"Montserrat-Bold.TTF", "OpenSans-Regular.TTF", "101.png"})
        std::filesystem::copy_file(generated / file, resources / file);
    cf::setResourcesFolderOverride(resources.string());
    OrvLibrary::close();
    ZebGlobalPreferences::getInstance().load();
    MidiLearnMap::instance().cancelLearning();

    // The factory goes in before the plug is made, because the static_cast below relies on
    // getEditorLink() returning a TestEditor.
    Plug::setEditorFactory([](Plug& p) -> PlugEditorLink* { return new TestEditor(&p); });
    plug = std::make_unique<Plug>(&RecordingHost::callback);
    editor = static_cast<TestEditor*>(plug->getEditorLink());
    textScope = std::make_unique<controltest::ScopedTextDrawer>(&text);
}

EditorCase::~EditorCase()
{
    textScope.reset();
    CControl::finishDeferredEdit();
    plug.reset();
    Plug::setEditorFactory(nullptr);
    cf::setResourcesFolderOverride("");
    // The memory store is a member and dies after this body, so the previous one must be back in
    // place by then.
    cf::installPreferenceStore(previousStore);
}

void EditorCase::open(const std::string& layout)
{
    std::ofstream(resources / "ui.xml", std::ios::trunc) << "<ui>" << layout << "</ui>";
    editor->open(nullptr);
}

CView* EditorCase::buildDetached(const std::string& name, const std::string& attributes, int32_t tag,
    const CRect& rect)
{
    const std::string xml = "<ui><e " + attributes + "/></ui>";
    // Kept in a member so the parsed document outlives this call; the next call replaces it.
    document = LayoutDocument::parse(xml.data(), xml.size());
    const LayoutAttributes list = document->root().firstChild().attributes();
    return editor->createCustomView(name.c_str(), rect, editor, tag, frame(), CPoint(), CPoint(), list);
}

CView* EditorCase::build(const std::string& name, const std::string& attributes, int32_t tag, const CRect& rect)
{
    if (!frame())
        open();
    CView* view = buildDetached(name, attributes, tag, rect);
    if (view)
        frame()->addView(view);
    return view;
}

} // namespace factorytest
