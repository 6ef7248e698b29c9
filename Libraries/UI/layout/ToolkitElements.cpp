// The layout elements the builder makes itself: the toolkit's standard controls and the
// framework container. Every other element name goes to the editor's createCustomView.
#include <algorithm>

#include "CButtons.h"
#include "CGViewContainer.h"
#include "CKnob.h"
#include "COptionMenu.h"
#include "CParamDisplay.h"
#include "CSlider.h"
#include "CSplashScreen.h"
#include "CTextEdit.h"
#include "LayoutDocument.h"
#include "VGEditor.h"

namespace {

// What one element hands to the maker of its view.
struct ElementContext {
    // The references point at the caller's objects, so a context is good only for the duration of
    // one make call; a maker must copy what its view needs and never keep the context.
    VGEditor& editor;
    const LayoutAttributes& attributes;
    const CRect& rect;
    CControlListener* listener;
    int32_t tag;
    CFrame* frame;
    const CPoint& offset;
    const CPoint& handleOffset;

    // These helpers bind the editor's attribute readers to this element's list, so a row of the
    // table gives just the attribute name. How a missing or unreadable attribute is answered is
    // decided in those readers, not here.
    int32_t integer(const char* name) const { return editor.getAttrInt(attributes, name); }
    bool flag(const char* name) const { return editor.getAttrBool(attributes, name); }
    const char* text(const char* name) const { return editor.getAttrString(attributes, name); }
    CBitmap* bitmap(const char* name) const { return editor.getAttrBitmap(attributes, name); }
};

// The maker is a plain function pointer. The lambdas in the table convert to it because they
// capture nothing; one with a capture would not compile here, so whatever a maker needs has to
// come through the context.
struct ToolkitElement {
    const char* name;
    CView* (*make)(const ElementContext& e);
};

// The two slider forms: end positions ("minpos", "maxpos") or a handle offset and range.
template <class Slider>
CView* slider(const ElementContext& e)
{
    // C++ does not fix the order in which these arguments are evaluated, so no attribute read may
    // rely on another having run before it.
    return new Slider(e.rect, e.listener, e.tag, e.integer("minpos"), e.integer("maxpos"), e.bitmap("handle"),
        e.bitmap("background"), e.offset, e.integer("style"));
}

template <class Slider>
CView* slider2(const ElementContext& e)
{
    // The point in fourth place, where the other form has an integer, is what selects this
    // constructor of the same slider class. The handle offset arrives ready-made from the caller;
    // just the range is read here.
    return new Slider(e.rect, e.listener, e.tag, e.handleOffset, e.integer("rangehandle"), e.bitmap("handle"),
        e.bitmap("background"), e.offset, e.integer("style"));
}

template <class Switch>
CView* switch1(const ElementContext& e)
{
    // No image measurements are passed in this form; switch2 reads them from the layout for the
    // same class.
    return new Switch(e.rect, e.listener, e.tag, e.bitmap("background"), e.offset);
}

template <class Switch>
CView* switch2(const ElementContext& e)
{
    // The three integers share a type, so swapping two of them still compiles. Keep them as
    // sub-image count, height of one image, then number of positions.
    return new Switch(e.rect, e.listener, e.tag, e.integer("subpixmaps"), e.integer("heightofoneimage"),
        e.integer("maxpositions"), e.bitmap("background"), e.offset);
}

// The display rectangle of a splash screen, its corners in either order.
CRect splashRect(const ElementContext& e)
{
    // With dleft=200 and dright=50 the rectangle runs from 50 to 200, and likewise for top and
    // bottom, so its width and height are never negative.
    const int32_t l = e.integer("dleft"), r = e.integer("dright"), t = e.integer("dtop"), b = e.integer("dbottom");
    return CRect(std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b));
}

// The search runs from the top and stops at the first match, so two names differing only in case
// would leave the lower one unreachable. A name ending in 2 builds the same class as the name
// without it, through another constructor. Adding a control takes one more row and its include.
const ToolkitElement kToolkitElements[] = {
    {"CGViewContainer",
        [](const ElementContext& e) -> CView* {
            // This is the one row that uses the frame, and it passes neither listener nor tag. A
            // bare hide reaches the flag reader as an empty value, because the pre-pass has
            // completed it.
            return new CGViewContainer(e.rect, e.frame, e.bitmap("background"), e.flag("hide"));
        }},
    {"COnOffButton",
        [](const ElementContext& e) -> CView* {
            return new COnOffButton(e.rect, e.listener, e.tag, e.bitmap("background"), e.integer("style"));
        }},
    {"CParamDisplay",
        [](const ElementContext& e) -> CView* {
            return new CParamDisplay(e.rect, e.bitmap("background"), e.integer("style"));
        }},
    {"CTextLabel",
        [](const ElementContext& e) -> CView* {
            return new CTextLabel(e.rect, e.text("txt"), e.bitmap("background"), e.integer("style"));
        }},
    {"CTextEdit",
        [](const ElementContext& e) -> CView* {
            return new CTextEdit(e.rect, e.listener, e.tag, e.text("txt"), e.bitmap("background"), e.integer("style"));
        }},
    {"COptionMenu",
        [](const ElementContext& e) -> CView* {
            // Both pictures have the same type, so their order matters: the normal background
            // first, the clicked one second.
            return new COptionMenu(e.rect, e.listener, e.tag, e.bitmap("background"), e.bitmap("bgclicked"),
                e.integer("style"));
        }},
    {"CKnob",
        [](const ElementContext& e) -> CView* {
            // The background comes before the handle here, while the slider makers pass the handle
            // first; the compiler cannot tell them apart.
            return new CKnob(e.rect, e.listener, e.tag, e.bitmap("background"), e.bitmap("handle"), e.offset);
        }},
    {"CAnimKnob",
        [](const ElementContext& e) -> CView* {
            return new CAnimKnob(e.rect, e.listener, e.tag, e.bitmap("background"), e.offset);
        }},
    {"CAnimKnob2",
        [](const ElementContext& e) -> CView* {
            return new CAnimKnob(e.rect, e.listener, e.tag, e.integer("subpixmaps"), e.integer("heightofoneimage"),
                e.bitmap("background"), e.offset);
        }},
    {"CVerticalSwitch", switch1<CVerticalSwitch>},
    {"CVerticalSwitch2", switch2<CVerticalSwitch>},
    {"CHorizontalSwitch", switch1<CHorizontalSwitch>},
    {"CHorizontalSwitch2", switch2<CHorizontalSwitch>},
    {"CRockerSwitch",
        [](const ElementContext& e) -> CView* {
            return new CRockerSwitch(e.rect, e.listener, e.tag, e.bitmap("background"), e.offset, e.integer("style"));
        }},
    {"CRockerSwitch2",
        [](const ElementContext& e) -> CView* {
            return new CRockerSwitch(e.rect, e.listener, e.tag, e.integer("heightofoneimage"), e.bitmap("background"),
                e.offset, e.integer("style"));
        }},
    {"CMovieBitmap",
        [](const ElementContext& e) -> CView* {
            return new CMovieBitmap(e.rect, e.listener, e.tag, e.bitmap("background"), e.offset);
        }},
    {"CMovieBitmap2",
        [](const ElementContext& e) -> CView* {
            return new CMovieBitmap(e.rect, e.listener, e.tag, e.integer("subpixmaps"), e.integer("heightofoneimage"),
                e.bitmap("background"), e.offset);
        }},
    {"CMovieButton",
        [](const ElementContext& e) -> CView* {
            return new CMovieButton(e.rect, e.listener, e.tag, e.bitmap("background"), e.offset);
        }},
    {"CMovieButton2",
        [](const ElementContext& e) -> CView* {
            return new CMovieButton(e.rect, e.listener, e.tag, e.integer("heightofoneimage"), e.bitmap("background"),
                e.offset);
        }},
    {"CAutoAnimation",
        [](const ElementContext& e) -> CView* {
            return new CAutoAnimation(e.rect, e.listener, e.tag, e.bitmap("background"), e.offset);
        }},
    {"CAutoAnimation2",
        [](const ElementContext& e) -> CView* {
            return new CAutoAnimation(e.rect, e.listener, e.tag, e.integer("subpixmaps"), e.integer("heightofoneimage"),
                e.bitmap("background"), e.offset);
        }},
    {"CSlider", slider<CSlider>},
    {"CSlider2", slider2<CSlider>},
    {"CVerticalSlider", slider<CVerticalSlider>},
    {"CVerticalSlider2", slider2<CVerticalSlider>},
    {"CHorizontalSlider", slider<CHorizontalSlider>},
    {"CHorizontalSlider2", slider2<CHorizontalSlider>},
    {"CKickButton",
        [](const ElementContext& e) -> CView* {
            return new CKickButton(e.rect, e.listener, e.tag, e.bitmap("background"), e.offset);
        }},
    {"CKickButton2",
        [](const ElementContext& e) -> CView* {
            return new CKickButton(e.rect, e.listener, e.tag, e.integer("heightofoneimage"), e.bitmap("background"),
                e.offset);
        }},
    {"CSplashScreen",
        [](const ElementContext& e) -> CView* {
            // Two rectangles are involved: the element's own place in the layout, and the separate
            // display area read from the d-prefixed attributes.
            return new CSplashScreen(e.rect, e.listener, e.tag, e.bitmap("background"), splashRect(e), e.offset);
        }},
    {"CVuMeter",
        [](const ElementContext& e) -> CView* {
            return new CVuMeter(e.rect, e.bitmap("on"), e.bitmap("off"), e.integer("nbled"), e.integer("style"));
        }},
};

} // namespace

// The result is a newly made view that the caller takes over. Whether the name was recognised is
// reported apart from the pointer, through known, so the caller can tell a foreign element name
// from a toolkit one without judging by the pointer.
CView* VGEditor::makeToolkitView(const char* name, const LayoutAttributes& attributes, const CRect& viewRect,
    CControlListener* listener, int32_t tag, CFrame* frameForViews, const CPoint& offset, const CPoint& handleOffset,
    bool& known)
{
    known = false;
    for (const ToolkitElement& element : kToolkitElements) {
        // Whole names are compared without regard to case: "cknob" finds CKnob, while "CKnob2"
        // matches no row and falls through to the null result.
        if (!layoutNamesEqual(name, element.name))
            continue;
        known = true;
        // The values are assigned by position, so this list must follow the field order of
        // ElementContext. The two points at the end have one type and would swap unnoticed.
        const ElementContext context{*this, attributes, viewRect, listener, tag, frameForViews, offset, handleOffset};
        return element.make(context);
    }
    return nullptr;
}
