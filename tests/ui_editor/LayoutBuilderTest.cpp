// The XML layout builder: placement, tags, attribute reading, tolerant input and bad input.
#include <climits>
#include <clocale>

#include "EditorFixture.h"

using namespace editortest;

namespace {

// Runs short XML layouts through a TestEditor and checks which elements it was asked to make, with
// what placement and tags, and what view tree came out. The fixture fills the tag registry before
// each test, because tag names resolve through it, and closes the editor afterwards. A test opens
// a layout, then reads the requests in editor.asked, the controls the editor collected, or the
// frame's children. Tests that open several layouts close the editor between them. Some tests skip
// the view tree: they parse a document and call the attribute readers directly, or check the text
// pre-pass and the number parsers as plain functions.
class LayoutBuilder : public ::testing::Test {
protected:
    void SetUp() override { registerTestTags(); }
    void TearDown() override { editor.close(); }

    // The editor works on the effect through the pointer it gets here. Members are destroyed in
    // reverse order, so the effect and the services, declared first, outlive the editor.
    RecordingEffect effect;
    appkit::ScriptedServices services;
    TestEditor editor{&effect};
};

// One layout and the rectangle expected for each request. Elements that end up making no view are
// counted too, so the list can be longer than the view tree.
struct PlacementCase {
    const char* xml;
    std::vector<CRect> rects;  // of the elements asked for, in order
};

TEST_F(LayoutBuilder, PlacesElementsFromAbsoluteAndRelativeAttributes)
{
    // Rectangles read left, top, right, bottom. A relative attribute counts from the previous
    // element's far edge: in the first layout 0+5 gives 5 to 25, then 25+5 gives 30 to 50, then 55
    // to 75. In the third, Nothing runs from 20+1=21 to 28, so the last Probe starts at 28+2=30. A
    // position that is absent falls back to 0 and is not inherited, which is why Nothing has top 0
    // after an element at y 2.
    const PlacementCase cases[] = {
        // Each starts 5 after the previous right edge; the first after 0.
        {R"(<ui><Probe _x="5" width="20"/><Probe _x="5" width="20"/><Probe _x="5" width="20"/></ui>)",
            {{5, 0, 25, 0}, {30, 0, 50, 0}, {55, 0, 75, 0}}},
        // "_x" wins over "x".
        {R"(<ui><Probe x="100" _x="0" width="10" height="4"/></ui>)", {{0, 0, 10, 4}}},
        // An element that makes no view still moves the chain on.
        {R"(<ui><Probe x="10" y="2" width="10" height="3"/><Nothing _x="1" width="7"/><Probe _x="2" _y="1" width="5"/></ui>)",
            {{10, 2, 20, 5}, {21, 0, 28, 0}, {30, 1, 35, 1}}},
        // "_y" adds the previous height.
        {R"(<ui><Probe y="10" height="20"/><Probe _y="4" height="6"/></ui>)", {{0, 10, 0, 30}, {0, 34, 0, 40}}},
        // Written without quotes, attributes read as if quoted.
        {R"(<ui><Probe x=12 y=3 width=30 height=4/></ui>)", {{12, 3, 42, 7}}},
        // Bad numbers read up to the first character that is no digit, 0 when there is none.
        {R"(<ui><Probe x="12px" y="-5" width="abc" height=" 7.9"/></ui>)", {{12, -5, 12, 2}}},
        // Attribute names ignore case.
        {R"(<ui><Probe X="3" Y="4" WIDTH="5" Height="6"/></ui>)", {{3, 4, 8, 10}}},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.xml);
        // The requests of the previous layout are dropped, so the count and the indexes below
        // belong to this layout alone.
        editor.asked.clear();
        editor.openWith(c.xml);
        // The count is asserted first because the loop indexes both lists by the same i.
        ASSERT_EQ(editor.asked.size(), c.rects.size());
        for (size_t i = 0; i < c.rects.size(); ++i)
            EXPECT_EQ(editor.asked[i].rect, c.rects[i]) << "element " << i;
        editor.close();
    }
}

TEST_F(LayoutBuilder, TagNamesComeFromTheRegistryExactly)
{
    // The five tags cover a registered name, the same name in the wrong case, digits, no attribute
    // at all and a registered name with a large id. Digits are looked up as a name and not taken
    // as an id, so "2" gives -1 although 2 is the id of kSynthVolume.
    editor.openWith(R"(<ui><Probe tag="kSynthVolume"/><Probe tag="ksynthvolume"/><Probe tag="2"/><Probe/>
        <Probe tag="kGUISetup"/></ui>)");
    ASSERT_EQ(editor.asked.size(), 5u);
    EXPECT_EQ(editor.asked[0].tag, ParamNameRegistry::idForName("kSynthVolume"));
    // Comparing with the registry alone would also pass if both sides were -1. The literal pins
    // down that the name was really found.
    EXPECT_EQ(editor.asked[0].tag, 2);
    EXPECT_EQ(editor.asked[1].tag, -1);
    EXPECT_EQ(editor.asked[2].tag, -1);
    EXPECT_EQ(editor.asked[3].tag, -1);
    EXPECT_EQ(editor.asked[4].tag, 500);
}

TEST_F(LayoutBuilder, PassesOffsetsAndTheWholeAttributeList)
{
    // Four different numbers are used so that a swapped axis or a swapped pair shows. xoff and
    // yoff land in offset, offsetx and offsety in handleOffset; label has no part in placement and
    // arrives through the attribute list.
    editor.openWith(R"(<ui><Probe xoff="3" yoff="4" offsetx="5" offsety="6" label="Level"/></ui>)");
    ASSERT_EQ(editor.asked.size(), 1u);
    EXPECT_EQ(editor.asked[0].offset, CPoint(3, 4));
    EXPECT_EQ(editor.asked[0].handleOffset, CPoint(5, 6));
    EXPECT_EQ(editor.asked[0].label, "Level");
}

TEST_F(LayoutBuilder, HideFlagOfContainers)
{
    struct Case {
        const char* hide;  // null: no attribute
        bool hidden;
    };
    // The word true counts in any case, and so does text that reads as a number other than 0.
    // "yes" is neither, so the container stays shown, as it does for an empty or absent attribute.
    const Case cases[] = {{"true", true}, {"TRUE", true}, {"True", true}, {"1", true}, {"7", true},
        {"false", false}, {"FALSE", false}, {"0", false}, {"yes", false}, {"", false}, {nullptr, false}};
    for (const Case& c : cases) {
        // The markup is put together by hand so that a null case leaves the attribute out, which
        // is a different input from hide="".
        std::string xml = "<ui><CGViewContainer width=\"10\" height=\"10\"";
        if (c.hide)
            xml += std::string(" hide=\"") + c.hide + "\"";
        xml += "/></ui>";
        SCOPED_TRACE(xml);
        editor.openWith(xml);
        auto* container = dynamic_cast<CGViewContainer*>(editor.getFrame()->getView(0));
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(container->isHidden(), c.hidden);
        // Hiding has to change both flags: a container that is hidden but still reports itself
        // visible fails here.
        EXPECT_EQ(container->isVisible(), !c.hidden);
        editor.close();
    }
}

TEST_F(LayoutBuilder, BuildsChildrenIntoContainersAtEveryDepth)
{
    // The inner container is spelled in lower case on purpose: framework element names match
    // whatever their case, unlike tag names. ProbeBox is a container of the test editor, so
    // children have to be built into that kind as well.
    editor.openWith(R"(<ui>
        <CGViewContainer x="10" y="10" width="100" height="100">
            <Probe x="1" tag="kBypass"/>
            <cgviewcontainer x="20" width="50" height="50"><Probe tag="kSynthMode"/></cgviewcontainer>
        </CGViewContainer>
        <ProbeBox width="20" height="20"><Probe tag="kSysexRcv"/></ProbeBox>
    </ui>)");
    CFrame* frame = editor.getFrame();
    // Only the two top-level elements hang on the frame. The nested container belongs to the outer
    // one, next to its Probe.
    ASSERT_EQ(frame->getNbViews(), 2);
    auto* outer = dynamic_cast<CGViewContainer*>(frame->getView(0));
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->getNbViews(), 2);
    EXPECT_NE(dynamic_cast<CGViewContainer*>(outer->getView(1)), nullptr);
    // Collected in document order through the framework containers.
    ASSERT_EQ(editor.getNumControls(), 3);
    // The three tags are the ids of kBypass, kSynthMode and kSysexRcv. The control two levels down
    // comes second, so the walk finishes a container before it goes on to the next sibling.
    EXPECT_EQ(editor.getControlTag(0), 0);
    EXPECT_EQ(editor.getControlTag(1), 1);
    EXPECT_EQ(editor.getControlTag(2), 3);
    // Every control listens to the editor.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(editor.getControl(i)->getListener(), &editor);
    // Building descends through several levels, yet the end of the layout is reported once for the
    // whole tree.
    EXPECT_EQ(editor.layoutsBuilt, 1);
}

TEST_F(LayoutBuilder, ChildrenOfAControlAreSkippedWithAMessage)
{
    ::testing::internal::CaptureStderr();
    // The outer Probe is a plain control and cannot hold the inner one. Only the inner one is
    // dropped: its parent and the sibling after it must still be built.
    editor.openWith(R"(<ui><Probe tag="kBypass"><Probe tag="kSynthMode"/></Probe><Probe tag="kSysexRcv"/></ui>)");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("XML is wrong! Trying to add child controls to a non ViewContainer class. Did you forget a /?\n"),
        std::string::npos);
    // Tags 0 and 3 remain; 1, the tag of the nested kSynthMode, must not appear.
    ASSERT_EQ(editor.getNumControls(), 2);
    EXPECT_EQ(editor.getControlTag(0), 0);
    EXPECT_EQ(editor.getControlTag(1), 3);
}

TEST_F(LayoutBuilder, UnknownElementsAndTheirChildrenAreSkippedQuietly)
{
    ::testing::internal::CaptureStderr();
    // Two kinds of unknown input at once: an element nobody makes, with a child inside, and an
    // attribute nobody reads on a known element. Neither may write anything to stderr.
    editor.openWith(R"(<ui><Mystery x="1" frobnicate="yes"><Probe tag="kBypass"/></Mystery><Probe tag="kSysexRcv" colour="12"/></ui>)");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // The child of the unknown element was never asked for.
    ASSERT_EQ(editor.asked.size(), 2u);
    // The unknown element itself is still offered to the editor, which is how a subclass can
    // supply its own views. Since no view results, its subtree is passed over.
    EXPECT_EQ(editor.asked[0].name, "Mystery");
    ASSERT_EQ(editor.getNumControls(), 1);
    EXPECT_EQ(editor.getControlTag(0), 3);
}

TEST_F(LayoutBuilder, ViewsMadeWithoutAParentAreFreed)
{
    // An empty layout is opened first so that a frame exists, and the live count is taken after
    // that as the baseline for the last check.
    editor.openWith("<ui/>");
    const int before = liveProbes();
    const std::string xml = R"(<ui><Probe tag="kSynthMode"/><ProbeBox><Probe/></ProbeBox></ui>)";
    auto document = LayoutDocument::parse(xml.data(), xml.size());
    ::testing::internal::CaptureStderr();
    // buildLayout is called directly with a frame but a null parent. Views do get made, then have
    // nowhere to go, so each needs a message and a release.
    editor.buildLayout(document->root().firstChild(), editor.getFrame(), nullptr, &editor);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Something very odd happened. name=Probe, tag=1\n"), std::string::npos);
    EXPECT_NE(err.find("Something very odd happened. name=ProbeBox, tag=-1\n"), std::string::npos);
    // Back at the baseline, so neither the lone Probe nor anything made for the ProbeBox is still
    // alive.
    EXPECT_EQ(liveProbes(), before);
}

TEST_F(LayoutBuilder, EmptyAndBrokenLayouts)
{
    struct Case {
        std::string xml;
        int controls;
    };
    // In the mismatched case the first two Probes are read before </Wrong> stops the parser, so
    // both are built and the third is never seen. Plain text yields no controls, but it still
    // counts as a built layout.
    const Case cases[] = {
        {"", 0},
        {"<ui/>", 0},
        {"<ui></ui>", 0},
        {"not xml at all", 0},
        // The root's own name and attributes are not read; its children are.
        {R"(<Probe tag="kBypass"><Probe tag="kSynthMode"/></Probe>)", 1},
        // What was read before a parse error is built.
        {R"(<ui><Probe tag="kBypass"/><Probe tag="kSynthMode"></Wrong><Probe tag="kSysexRcv"/></ui>)", 2},
        // Text, comments and declarations around elements change nothing.
        {R"(<?xml version="1.0"?><!-- a layout --><ui>text<!-- <Probe/> --><Probe tag="kBypass"/>more</ui>)", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        editor.openWith(c.xml);
        EXPECT_EQ(editor.getNumControls(), c.controls);
        editor.close();
    }
    // Every text but the empty one was built (layoutBuilt ran); no data at all builds nothing.
    EXPECT_EQ(editor.layoutsBuilt, 6);
    // Without a layout name, and with a null pointer that claims 10 bytes, building has to stop
    // before any data is read. The counter therefore stays at 6, which is the seven texts less the
    // empty one.
    editor.openWithLayout(nullptr, nullptr);
    editor.buildLayoutFromText(nullptr, 10);
    EXPECT_EQ(editor.layoutsBuilt, 6);
}

TEST_F(LayoutBuilder, AttributeGettersOnOneElement)
{
    // One element holds every kind of value, so each getter meets good, malformed, oversized,
    // empty and absent text.
    const std::string xml = R"(<ui><E s="text" i=" -42x" c="0xFF8800" c2="ff8800" c3="zz" big="99999999999"
        neg="-99999999999" b1="TRUE" b2="false" b3="3" b4="x" hex="0X1A" empty="" /></ui>)";
    auto document = LayoutDocument::parse(xml.data(), xml.size());
    const LayoutElement e = document->root().firstChild();
    ASSERT_TRUE(e);
    EXPECT_STREQ(editor.getElementString(e, "S"), "text");
    // A missing attribute gives null, while an empty one gives "" in the check further down.
    // Callers can tell the two apart.
    EXPECT_EQ(editor.getElementString(e, "missing"), nullptr);
    EXPECT_EQ(editor.getElementInt(e, "i"), -42);
    EXPECT_EQ(editor.getElementInt(e, "missing"), 0);
    // 99999999999 does not fit in 32 bits. It is held at the limit and does not wrap; the negative
    // value likewise stops at INT32_MIN.
    EXPECT_EQ(editor.getElementInt(e, "big"), INT32_MAX);
    EXPECT_EQ(editor.getElementInt(e, "neg"), INT32_MIN);
    // The 0x prefix is optional and may have either case, so c, c2 and hex all read as
    // hexadecimal.
    EXPECT_EQ(editor.getElementColour(e, "c"), 0xFF8800u);
    EXPECT_EQ(editor.getElementColour(e, "c2"), 0xFF8800u);
    EXPECT_EQ(editor.getElementColour(e, "c3"), 0u);
    EXPECT_EQ(editor.getElementColour(e, "hex"), 0x1Au);
    // The same attribute read as hexadecimal is eleven digits long, again more than 32 bits, so it
    // is held at the largest unsigned value.
    EXPECT_EQ(editor.getElementColour(e, "big"), 0xFFFFFFFFu);
    EXPECT_TRUE(editor.getElementBool(e, "b1"));
    EXPECT_FALSE(editor.getElementBool(e, "b2"));
    EXPECT_TRUE(editor.getElementBool(e, "b3"));
    EXPECT_FALSE(editor.getElementBool(e, "b4"));
    EXPECT_FALSE(editor.getElementBool(e, "missing"));
    EXPECT_STREQ(editor.getElementString(e, "empty"), "");
    // Bitmap number 0 is no bitmap.
    EXPECT_EQ(editor.getElementDIB(e, "missing"), nullptr);
}

TEST_F(LayoutBuilder, AnEmptyValueFollowedByAnotherReadsAsOnePair)
{
    // The reader's form of an unquoted value: a name with an empty value, then the value as a
    // name with an empty value.
    const std::string xml = R"(<ui><E a="" v10="" b="2" c=""/></ui>)";
    auto document = LayoutDocument::parse(xml.data(), xml.size());
    const LayoutAttributes attributes = document->root().firstChild().attributes();
    // The lookup finds a with an empty value, sees that the next attribute is empty as well, and
    // returns that one's name as the value. b has a value of its own and is returned as it stands.
    EXPECT_STREQ(editor.findAttribute(attributes, "a"), "v10");
    // The pair is skipped as a whole: its second half is no attribute of its own.
    EXPECT_EQ(editor.findAttribute(attributes, "v10"), nullptr);
    EXPECT_STREQ(editor.findAttribute(attributes, "b"), "2");
    // The last empty value has nothing after it.
    EXPECT_STREQ(editor.findAttribute(attributes, "c"), "");
}

TEST_F(LayoutBuilder, NumbersIgnoreTheProcessLocale)
{
    // Calling setlocale with null only asks for the current name. The text it points to may be
    // overwritten by the next setlocale call, so it is copied into a string before the locale
    // changes.
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale to test with";
    editor.openWith(R"(<ui><Probe x="1,5" y="2.5" width="+7" height=" 9"/></ui>)");
    ASSERT_EQ(editor.asked.size(), 1u);
    // Reading stops at the comma and at the dot alike, giving x 1 and y 2. The plus sign and the
    // leading space are accepted, so right is 1+7=8 and bottom is 2+9=11.
    EXPECT_EQ(editor.asked[0].rect, CRect(1, 2, 8, 11));
    // Typed values too: "0.5" is one half, "0,5" is 0.
    editor.setValueFromText(1, "0.5");
    editor.setValueFromText(1, "0,5");
    std::setlocale(LC_ALL, saved.c_str());
    ASSERT_EQ(effect.set.size(), 2u);
    EXPECT_FLOAT_EQ(effect.set[0].second, 0.5f);
    EXPECT_FLOAT_EQ(effect.set[1].second, 0.0f);
}

TEST(LayoutPrePass, MakesTolerantStartTagsWellFormed)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // A bare value runs to white space, to > or to the / of a closing />, so a/b stays whole;
    // quotes and < inside it are escaped. A name without a value gets an empty one. Stray pieces
    // such as 10 or a lone / are dropped, but the spaces around them stay, hence the double space
    // in the output. Comments, CDATA, declarations, end tags and text pass through untouched.
    const Case cases[] = {
        {"<a x=10/>", R"(<a x="10"/>)"},
        {"<a x=10 y=-2>", R"(<a x="10" y="-2">)"},
        {"<a x = 10 >", R"(<a x="10" >)"},
        {"<a hide>", R"(<a hide="">)"},
        {"<a hide/>", R"(<a hide=""/>)"},
        {"<a x=a/b>", R"(<a x="a/b">)"},
        {R"(<a x=say"hi">)", R"(<a x="say&quot;hi&quot;">)"},
        {"<a x=1<2>", R"(<a x="1&lt;2">)"},
        {R"(<a x="1" y='2'>)", R"(<a x="1" y='2'>)"},
        {R"(<a x="a>b">)", R"(<a x="a>b">)"},
        {"<a 10 x=1>", R"(<a  x="1">)"},
        {"<a x=>", R"(<a x="">)"},
        {"<a / x=1>", R"(<a  x="1">)"},
        {"<!-- x=1 <b y=2> -->", "<!-- x=1 <b y=2> -->"},
        {"<![CDATA[<b y=2>]]>", "<![CDATA[<b y=2>]]>"},
        {"<?xml version=1.0?>", "<?xml version=1.0?>"},
        {"<!DOCTYPE a [<!ENTITY e 'v'>]><a>", "<!DOCTYPE a [<!ENTITY e 'v'>]><a>"},
        {"text x=1 </a >", "text x=1 </a >"},
        {"<a x=\"unterminated", "<a x=\"unterminated\""},
        {"a < b", "a < b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(prepareLayoutText(c.in), c.out) << c.in;
}

TEST(LayoutNumbers, ReadTheSameInEveryLocale)
{
    struct IntCase {
        const char* text;
        int32_t value;
    };
    // A sign counts only when a digit follows directly, so "- 4" is 0. 2147483648 is one past the
    // maximum and is held there, while -2147483648 still fits exactly.
    const IntCase ints[] = {{"12", 12}, {"  -7", -7}, {"+3", 3}, {"12.5", 12}, {"1,5", 1}, {"abc", 0}, {"", 0},
        {"- 4", 0}, {"\t\n8", 8}, {"2147483647", INT32_MAX}, {"2147483648", INT32_MAX}, {"-2147483648", INT32_MIN},
        {"-99999999999999999999", INT32_MIN}, {nullptr, 0}};
    for (const IntCase& c : ints)
        EXPECT_EQ(parseLayoutInt(c.text), c.value) << (c.text ? c.text : "(null)");
    struct HexCase {
        const char* text;
        uint32_t value;
    };
    // A prefix without digits is 0, and "12g" keeps the digits before the g. "1FFFFFFFF" needs 33
    // bits, so it becomes the largest value and does not lose its top digit.
    const HexCase hexes[] = {{"0xFF8800", 0xFF8800u}, {"ff8800", 0xFF8800u}, {" 0x1f", 0x1Fu}, {"0x", 0u},
        {"zz", 0u}, {"12g", 0x12u}, {"1FFFFFFFF", 0xFFFFFFFFu}, {"", 0u}, {nullptr, 0u}};
    for (const HexCase& c : hexes)
        EXPECT_EQ(parseLayoutHex(c.text), c.value) << (c.text ? c.text : "(null)");
}

} // namespace
