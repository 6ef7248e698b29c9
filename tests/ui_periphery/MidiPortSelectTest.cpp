// The MIDI port menu (list, selection by name, fitted text, colours) and the labelled port row.
#include "Labels.h"
#include "MidiPortSelect.h"
#include "PeripheryFixture.h"

using namespace controltest;

namespace {

// Ports from a list; names of the indices in failing cannot be had.
class ListedPorts : public MidiPortProvider {
public:
    // The hook runs before the size is read, so a test can step in while the menu is in the middle
    // of a rebuild.
    int getNumPorts() override
    {
        if (onCount)
            onCount();
        return int(names.size());
    }
    // On failure the name is left as it was. The index is not checked against the list, so callers
    // have to stay within 0 to getNumPorts() - 1.
    bool getPortName(int index, std::string& name) override
    {
        if (std::find(failing.begin(), failing.end(), index) != failing.end())
            return false;
        name = names[size_t(index)];
        return true;
    }
    std::vector<std::string> names;
    std::vector<int> failing;
    std::function<void()> onCount;
};

// The menu keeps pointers into this object: the listener, the ports and the captured this. A bench
// therefore has to stay where it was built, as a copy or move would leave the menu looking at the
// old one.
struct MenuBench {
    explicit MenuBench(double width = 200)
    {
        // The port in use is asked for through a function, so a test can change inUse after
        // construction and the next rebuild sees it. The port list is empty at this point, which
        // leaves the menu with the none entry.
        menu = bench.attach(new MidiPortSelectMenu(CRect(0, 0, width, 20), &bench.listener, 21, fakeFont(), 0, 10,
            0xFF8BAFC6, "No Port", [this] { return inUse; }, &ports));
    }
    std::vector<std::string> titles() const
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < menu->getNbEntries(); ++i)
            out.push_back(menu->getEntry(i)->isSeparator() ? "-" : menu->getEntry(i)->getTitle());
        return out;
    }
    // Indices count all entries, so with ports listed the none entry is 0, the separator 1 and
    // port i is i + 2.
    std::vector<int32_t> checked() const
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < menu->getNbEntries(); ++i)
            if (menu->isCheckEntry(i))
                out.push_back(i);
        return out;
    }
    ControlBench bench;
    ListedPorts ports;
    std::string inUse = "No Port";
    MidiPortSelectMenu* menu = nullptr;
};

} // namespace

// The check goes to the first entry whose name equals the one in use. "Pads" is port 1, so entry 3
// is checked. If the name in use is the none text, entry 0 gets the check even when a port carries
// the same name, and a name that matches nothing leaves all entries unchecked.
TEST(MidiPortSelectMenu, ListsThePortsAndChecksTheOneInUse)
{
    struct Case {
        const char* what;
        std::vector<std::string> ports;
        std::vector<int> failing;
        std::string inUse;
        std::vector<std::string> titles;
        std::vector<int32_t> checked;
    } cases[] = {
        {"no ports", {}, {}, "No Port", {"No Port"}, {0}},
        {"a port in use", {"Keys", "Pads", "Synth"}, {}, "Pads", {"No Port", "-", "Keys", "Pads", "Synth"}, {3}},
        {"a name that fails", {"Keys", "Pads", "Synth"}, {2}, "Keys", {"No Port", "-", "Keys", "Pads", "<unknown>"},
            {2}},
        {"the first of two equal names", {"Same", "Same"}, {}, "Same", {"No Port", "-", "Same", "Same"}, {2}},
        {"none in use: no port is checked", {"No Port"}, {}, "No Port", {"No Port", "-", "No Port"}, {0}},
        {"a port no longer there", {"Keys"}, {}, "Gone", {"No Port", "-", "Keys"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MenuBench b;
        b.ports.names = c.ports;
        b.ports.failing = c.failing;
        b.inUse = c.inUse;
        EXPECT_TRUE(b.menu->rebuildList());
        EXPECT_EQ(b.titles(), c.titles);
        EXPECT_EQ(b.checked(), c.checked);
    }
    ControlBench bench;
    // Both the function for the port in use and the provider may be null.
    MidiPortSelectMenu bare(CRect(0, 0, 100, 20), nullptr, 1, fakeFont(), 0, 10, 0, "None", nullptr, nullptr);
    EXPECT_EQ(bare.getNbEntries(), 1) << "without a provider: the none entry";
}

TEST(MidiPortSelectMenu, ARebuildUnderWayRefusesAnother)
{
    MenuBench b;
    b.ports.names = {"Keys"};
    // Starts as true, so the test also fails if the hook does not run at all.
    bool inner = true;
    b.ports.onCount = [&] {
        b.ports.onCount = nullptr;
        inner = b.menu->rebuildList();
    };
    EXPECT_TRUE(b.menu->rebuildList());
    EXPECT_FALSE(inner);
    // None, separator and "Keys": the refused inner call has not disturbed the outer rebuild.
    EXPECT_EQ(b.menu->getNbEntries(), 3);
}

// The value is the entry index, so "Pads", port 1, gives 3. An unknown name, the none text and
// null all fall back to entry 0. The ports are named after construction and rebuildList is not
// called here, so selectPort has to look at the current ports by itself.
TEST(MidiPortSelectMenu, SelectsAPortByName)
{
    struct Case {
        const char* name;
        float value;
    } cases[] = {{"Pads", 3}, {"Missing", 0}, {"No Port", 0}, {nullptr, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "null");
        MenuBench b;
        b.ports.names = {"Keys", "Pads"};
        // The single V expected below also covers this call, so a plain setValue reports nothing
        // and the notification comes from selectPort.
        b.menu->setValue(2);
        EXPECT_TRUE(b.menu->selectPort(c.name));
        EXPECT_EQ(b.menu->getValue(), c.value);
        EXPECT_EQ(b.bench.listener.kinds(), "V") << "the listener is told, found or not";
    }
}

TEST(MidiPortSelectMenu, TheListIsRebuiltBeforeThePopupOpens)
{
    MenuBench b;
    EXPECT_EQ(b.menu->getNbEntries(), 1);
    b.ports.names = {"Keys", "Pads"};
    b.inUse = "Pads";
    // The choice has to be queued before the click, because the popup is answered inside the
    // mouse-down call. Item 2 is "Keys", the first port after the none entry and the separator.
    b.bench.services.popup.queueChoice({2});
    b.bench.down(10, 10, kLButton);
    ASSERT_EQ(b.bench.services.popup.opened.size(), 1u);
    const auto& items = b.bench.services.popup.opened[0].items;
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[3].title, "Pads");
    EXPECT_TRUE(items[3].checked);
    EXPECT_EQ(b.menu->getValue(), 2);
    // The shown text follows the chosen entry, although inUse still says "Pads".
    EXPECT_EQ(b.menu->getFittedText(), "Keys");
}

TEST(MidiPortSelectMenu, TheShownTextIsFittedWithAnEllipsis)
{
    // The fixed drawer measures 0.5 x 10 = 5 units a character.
    struct Case {
        const char* what;
        double width;
        const char* port;
        const char* shown;
        bool truncated;
    } cases[] = {
        {"a name that fits", 200, "Keys", "Keys", false},
        {"a name cut to the width", 30, "Keyboard Port", "Keybo\xE2\x80\xA6", true},
        {"so narrow the ellipsis alone is left", 1, "Keyboard Port", "\xE2\x80\xA6", true},
        {"no width at all", 0, "K", "\xE2\x80\xA6", true},
    };
    // Width 30 holds six characters of 5 units, so five letters and the ellipsis, counted as one
    // character, fill it exactly. When not even the ellipsis fits, it is still kept, so a cut name
    // does not turn into an empty text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MenuBench b(c.width);
        b.ports.names = {c.port};
        b.menu->rebuildList();
        // With one port the entries are none, separator and port, which puts the port at value 2.
        b.menu->setValue(2);
        EXPECT_EQ(b.menu->getFittedText(), c.shown);
        EXPECT_EQ(b.menu->wasTruncated(), c.truncated);
        b.bench.text.clear();
        b.bench.record(b.menu);
        ASSERT_FALSE(b.bench.text.calls().empty());
        EXPECT_EQ(b.bench.text.calls().back().text, c.shown);
    }
}

// The states have an order of precedence: disabled wins over learned, learned over linked, and the
// colour given to the constructor is used when none is set. The glow colour is the same in all
// four cases.
TEST(MidiPortSelectMenu, ColoursByState)
{
    MenuBench b;
    struct Case {
        bool disabled, learned, linked;
        uint32_t colour;
    } cases[] = {
        {true, true, true, 0xff481313},
        {false, true, true, 0x489660},
        {false, false, true, 0x858132},
        {false, false, false, 0xFF8BAFC6},
    };
    // One menu serves all the cases, so all three flags are set each time. The recorded texts are
    // cleared as well, since exactly one call is expected per draw.
    for (const Case& c : cases) {
        b.menu->setDisabled(c.disabled);
        b.menu->setMIDILearned(c.learned);
        b.menu->setLinked(c.linked);
        b.bench.text.clear();
        b.bench.record(b.menu);
        ASSERT_EQ(b.bench.text.calls().size(), 1u);
        const auto call = b.bench.text.calls()[0];
        EXPECT_EQ(call.colour, c.colour);
        EXPECT_EQ(call.glowColour, 0x202020u);
        EXPECT_EQ(call.text, "No Port");
        EXPECT_EQ(call.size, 10);
    }
}

// ---- the row -----------------------------------------------------------------------------------

namespace {

class NamingEditor : public FakeEditor {
public:
    // Writes up to 64 bytes including the terminator, so the caller's buffer must have that room.
    // Tag 4 becomes "midiIn4".
    void getTagName(int32_t tag, char* text) override { std::snprintf(text, 64, "midiIn%d", tag); }
};

// A view that says when it is destroyed.
class WatchedView : public CView {
public:
    // The destructor writes through this pointer, so the flag has to outlive the view.
    explicit WatchedView(bool* gone) : CView(CRect(0, 0, 10, 10)), gone(gone) {}
    ~WatchedView() override { *gone = true; }
    bool* gone;
};

std::string labelOf(MidiPortSelectControl* row)
{
    return row->getLabel()->getLabelText();
}

} // namespace

// The label's rectangle is in the row's own coordinates: it starts at (0, 0) although the row
// stands at (10, 30). A label width of 0 means half of the row's 200. Without a text, the label is
// the tag's name in capitals followed by two spaces and a colon, and without an editor the name
// part is empty.
TEST(MidiPortSelectControl, TheLabelTakesItsPartOfTheRow)
{
    struct Case {
        const char* what;
        double labelWidth;
        const char* text;
        bool editor;
        double expectedWidth;
        const char* expectedText;
    } cases[] = {
        {"no width: half the row", 0, "Input", true, 100, "Input"},
        {"a width of its own", 60, "Input", true, 60, "Input"},
        {"the tag's name upper-cased", 60, nullptr, true, 60, "MIDIIN4  :"},
        {"no editor to name the tag", 60, nullptr, false, 60, "  :"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControlBench bench;
        NamingEditor editor;
        auto* row = bench.attach(new MidiPortSelectControl(CRect(10, 30, 210, 50), 4, bench.frame,
            c.editor ? &editor : nullptr, c.labelWidth, fakeFont(), c.text, nullptr));
        EXPECT_DOUBLE_EQ(row->getLabelWidth(), c.expectedWidth);
        EXPECT_EQ(row->getLabel()->getViewRect(), CRect(0, 0, c.expectedWidth, 20));
        EXPECT_EQ(labelOf(row), c.expectedText);
        EXPECT_EQ(row->getLabel()->getColour(), 0xff808080u);
        EXPECT_TRUE(row->isChild(row->getLabel()));
        bench.text.clear();
        bench.record();
        ASSERT_FALSE(bench.text.calls().empty());
        EXPECT_EQ(bench.text.calls().back().hAlign, 2) << "right-aligned";
    }
}

TEST(MidiPortSelectControl, HoldsAMenuViewItDoesNotOwn)
{
    ControlBench bench;
    bool gone = false;
    // The test keeps the reference it gets here until its last forget, and the flag then shows who
    // really ends the view's life.
    auto* menu = new WatchedView(&gone);
    auto* row = bench.attach(new MidiPortSelectControl(CRect(0, 0, 200, 20), 4, bench.frame, nullptr, 0, fakeFont(),
        "In", nullptr));
    row->setMenuView(menu);
    EXPECT_EQ(row->getMenuView(), menu);
    // The label takes half the row, 100, and the menu starts 6 further right and runs to the row's
    // right edge.
    EXPECT_EQ(menu->getViewRect(), CRect(106, 0, 200, 20));
    CRect area;
    EXPECT_EQ(menu->getMouseableArea(area), CRect(106, 0, 200, 20));
    EXPECT_TRUE(row->isChild(menu));
    bool other = false;
    auto* second = new WatchedView(&other);
    row->setMenuView(second);
    EXPECT_EQ(row->getMenuView(), menu) << "only the first is taken";
    // The row took no hold of the refused view, so the test has to release it.
    second->forget();

    // Keeps the row alive through removeView, which drops the frame's reference. The addView below
    // passes this extra reference back to the frame.
    row->remember();
    bench.frame->removeView(row);
    EXPECT_FALSE(row->isChild(menu)) << "taken out when the row leaves";
    EXPECT_FALSE(gone);
    bench.frame->addView(row);
    EXPECT_TRUE(row->isChild(menu)) << "back with the row";

    bench.frame->removeView(row);  // the frame's reference was the last: the row goes
    EXPECT_FALSE(gone) << "the maker's view outlives the row";
    // The dying row empties both rectangles, so the surviving view no longer claims a place or
    // mouse area in a row that is gone.
    EXPECT_TRUE(menu->getViewRect().isEmpty());
    EXPECT_TRUE(menu->getMouseableArea(area).isEmpty());
    menu->forget();
    EXPECT_TRUE(gone);
}

// The row can stand in a list of controls: it has its own tag, but the value it reports is read
// from the menu it holds.
TEST(MidiPortSelectControl, StandsInTheControlListWithItsTagAndTheMenusValue)
{
    ControlBench bench;
    ListedPorts ports;
    ports.names = {"Keys"};
    auto* menu = new MidiPortSelectMenu(CRect(0, 0, 10, 10), &bench.listener, 9, fakeFont(), 0, 10, 0, "None",
        nullptr, &ports);
    menu->rebuildList();
    menu->setValue(2);
    auto* row = bench.attach(new MidiPortSelectControl(CRect(5, 5, 205, 25), 9, bench.frame, nullptr, 50, fakeFont(),
        "In", menu));
    iControl* control = row;
    EXPECT_EQ(control->getTag(), 9);
    EXPECT_EQ(control->getValue(), 2);
    control->setValue(0);
    EXPECT_EQ(menu->getValue(), 2) << "value changes do nothing here";
    EXPECT_EQ(control->getViewSize(), CRect(5, 5, 205, 25));
    // The row is now 300 wide. The menu starts after the label's 50 and the gap of 6 and again
    // ends at the row's right edge.
    control->setViewSize(CRect(5, 5, 305, 25));
    EXPECT_EQ(menu->getViewRect(), CRect(56, 0, 300, 20)) << "the menu follows the row's width";
    // The row goes first, while the menu it points to is still alive. The test then drops its own
    // reference to the menu, before ports, which the menu reads, leaves scope.
    bench.frame->removeAll();
    menu->forget();
}

TEST(MidiPortSelectCopies, MenuAndRow)
{
    MenuBench b;
    b.ports.names = {"Keys"};
    b.menu->rebuildList();
    b.menu->setValue(2);
    CView* copy = b.menu->newCopy();
    auto* menu = dynamic_cast<MidiPortSelectMenu*>(copy);
    ASSERT_NE(menu, nullptr);
    // The copy has its entries and fitted text at once, without a rebuild of its own.
    EXPECT_EQ(menu->getNbEntries(), 3);
    EXPECT_EQ(menu->getFittedText(), "Keys");
    EXPECT_EQ(menu->getNoneText(), "No Port");
    EXPECT_TRUE(menu->isTypeOf("MidiPortSelectMenu"));
    copy->forget();

    ControlBench bench;
    MidiPortSelectControl row(CRect(0, 0, 200, 20), 4, bench.frame, nullptr, 80, fakeFont(), "In", nullptr);
    CView* rowCopy = row.newCopy();
    auto* copied = dynamic_cast<MidiPortSelectControl*>(rowCopy);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->getLabelWidth(), 80);
    EXPECT_EQ(copied->getLabel()->getLabelText(), "In");
    // The label's width and text are copied, but the menu view is not. The copy needs a
    // setMenuView of its own.
    EXPECT_EQ(copied->getMenuView(), nullptr);
    rowCopy->forget();
}
