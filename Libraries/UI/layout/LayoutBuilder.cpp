// The layout builder of the editor: attribute getters and the walk that makes one view per
// element.
#include <cstdio>

#include "CDIB.h"
#include "CViewContainer.h"
#include "LayoutDocument.h"
#include "ParamNameRegistry.h"
#include "VGEditor.h"

namespace {

// Null and the empty string count alike.
bool emptyValue(const LayoutAttributes::Pair& pair)
{
    return !pair.value || !*pair.value;
}

// The reader may report x=10 as an attribute "x" with an empty value followed by one named "10"
// with an empty value; such a pair reads as one attribute. present tells whether the name was
// found at all.
const char* lookUp(const LayoutAttributes& attributes, const char* name, bool& present)
{
    present = false;
    if (!name)
        return nullptr;
    LayoutAttributes::Cursor cursor = attributes.begin();
    while (cursor) {
        const LayoutAttributes::Pair pair = *cursor;
        const LayoutAttributes::Cursor following = cursor.next();
        // Both values must be empty: x="" followed by 10="" reads as x with the value "10", while
        // x="5" followed by any attribute keeps its own value.
        const bool joined = emptyValue(pair) && following && emptyValue(*following);
        // The first match wins, and the case of ASCII letters does not matter.
        if (layoutNamesEqual(pair.name, name)) {
            present = true;
            return joined ? (*following).name : pair.value;
        }
        // A joined pair is passed over whole, so its second half is never taken for an attribute
        // name.
        cursor = joined ? following.next() : following;
    }
    return nullptr;
}

// Asks for presence, not content: an empty _x still counts as present and reads as a distance of
// 0.
bool hasAttribute(const LayoutAttributes& attributes, const char* name)
{
    bool present = false;
    lookUp(attributes, name, present);
    return present;
}

bool equalsIgnoringCase(const char* text, const char* word)
{
    return layoutNamesEqual(text, word);
}

} // namespace

// Null means the attribute is absent. Any other answer points into the layout document, so it must
// not be kept longer than the document.
const char* VGEditor::findAttribute(const LayoutAttributes& attributes, const char* name) const
{
    bool present = false;
    return lookUp(attributes, name, present);
}

const char* VGEditor::getElementString(const LayoutElement& element, const char* name) const
{
    return getAttrString(element.attributes(), name);
}

int32_t VGEditor::getElementInt(const LayoutElement& element, const char* name) const
{
    return getAttrInt(element.attributes(), name);
}

uint32_t VGEditor::getElementColour(const LayoutElement& element, const char* name) const
{
    return getAttrColour(element.attributes(), name);
}

bool VGEditor::getElementBool(const LayoutElement& element, const char* name) const
{
    return getAttrBool(element.attributes(), name);
}

const char* VGEditor::getAttrString(const LayoutAttributes& attributes, const char* name) const
{
    return findAttribute(attributes, name);
}

// An absent attribute gives 0, just like one that says "0". Where the difference matters,
// hasAttribute has to be asked as well, as buildLayout does for _x and _y.
int32_t VGEditor::getAttrInt(const LayoutAttributes& attributes, const char* name) const
{
    return parseLayoutInt(findAttribute(attributes, name));
}

uint32_t VGEditor::getAttrColour(const LayoutAttributes& attributes, const char* name) const
{
    return parseLayoutHex(findAttribute(attributes, name));
}

bool VGEditor::getAttrBool(const LayoutAttributes& attributes, const char* name) const
{
    const char* text = findAttribute(attributes, name);
    if (!text)
        return false;
    if (equalsIgnoringCase(text, "true"))
        return true;
    if (equalsIgnoringCase(text, "false"))
        return false;
    // Any other text is read as a number: "1" and "-2" are true, while "0", "yes" and an empty
    // value are false.
    return parseLayoutInt(text) != 0;
}

CBitmap* VGEditor::getElementBitmap(const LayoutElement& element, const char* name)
{
    return getAttrBitmap(element.attributes(), name);
}

CDIB* VGEditor::getElementDIB(const LayoutElement& element, const char* name)
{
    return getAttrDIB(element.attributes(), name);
}

// The attribute holds a bitmap number, and an absent one asks for number 0.
CBitmap* VGEditor::getAttrBitmap(const LayoutAttributes& attributes, const char* name)
{
    return getBitmap(getAttrInt(attributes, name));
}

CDIB* VGEditor::getAttrDIB(const LayoutAttributes& attributes, const char* name)
{
    return getDIB(getAttrInt(attributes, name));
}

// Walks one level of siblings in document order and calls itself for the children of each
// container. A view is added to its parent before its children are built. Each level starts with
// its own previous rectangle at zero, so relative positions refer to siblings only, never to the
// parent.
void VGEditor::buildLayout(LayoutElement first, CFrame* frameForViews, CViewContainer* parent,
    CControlListener* listener)
{
    CCoord previousLeft = 0, previousTop = 0, previousWidth = 0, previousHeight = 0;
    for (LayoutElement element = first; element; element = element.nextSibling()) {
        const LayoutAttributes attributes = element.attributes();
        const char* name = element.name();

        // _x is the gap to the right edge of the previous sibling and wins over x when both are
        // given. After an element with x 10 and width 50, an _x of 5 gives 65; for the first
        // element it counts from 0. _y does the same from the bottom edge.
        const CCoord left = hasAttribute(attributes, "_x")
            ? previousLeft + previousWidth + getAttrInt(attributes, "_x")
            : CCoord(getAttrInt(attributes, "x"));
        const CCoord top = hasAttribute(attributes, "_y")
            ? previousTop + previousHeight + getAttrInt(attributes, "_y")
            : CCoord(getAttrInt(attributes, "y"));
        const CCoord width = getAttrInt(attributes, "width");
        const CCoord height = getAttrInt(attributes, "height");
        // Remembered before the view is made, so an element that yields no view still shifts a
        // relative one after it.
        previousLeft = left;
        previousTop = top;
        previousWidth = width;
        previousHeight = height;
        const CRect viewRect(left, top, left + width, top + height);

        const char* tagName = findAttribute(attributes, "tag");
        // Without a tag attribute the view gets -1, the value CGFrame treats as no tag.
        const int32_t tag = tagName ? ParamNameRegistry::idForName(tagName) : -1;
        const CPoint offset(getAttrInt(attributes, "xoff"), getAttrInt(attributes, "yoff"));
        const CPoint handleOffset(getAttrInt(attributes, "offsetx"), getAttrInt(attributes, "offsety"));

        // Set when the toolkit builder recognises the element name. Only unrecognised names go on
        // to createCustomView, so a recognised element that yields no view is not tried a second
        // time.
        bool known = false;
        CView* view =
            makeToolkitView(name, attributes, viewRect, listener, tag, frameForViews, offset, handleOffset, known);
        if (!known)
            view = createCustomView(name, viewRect, listener, tag, frameForViews, offset, handleOffset, attributes);
        // An element without a view is skipped together with its children.
        if (!view)
            continue;
        if (!parent) {
            std::fprintf(stderr, "Something very odd happened. name=%s, tag=%d\n", name, tag);
            // Nobody holds the view: it goes now, and its children are not built.
            view->forget();
            continue;
        }
        parent->addView(view);

        // Children need a real container. Under any other view they are reported and left out,
        // while the view itself stays in its parent.
        if (LayoutElement child = element.firstChild()) {
            if (auto* container = dynamic_cast<CViewContainer*>(view))
                buildLayout(child, frameForViews, container, listener);
            else
                std::fprintf(stderr,
                    "XML is wrong! Trying to add child controls to a non ViewContainer class. Did you forget a /?\n");
        }
    }
}
