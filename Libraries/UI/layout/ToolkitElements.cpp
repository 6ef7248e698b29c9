// The layout elements the builder makes itself: the toolkit's standard controls and the
// framework container. Every other element name goes to the editor's createCustomView.
#include "CGViewContainer.h"
#include "LayoutDocument.h"
#include "VGEditor.h"

namespace {

// What one element hands to the maker of its view.
struct ElementContext {
    VGEditor& editor;
    const LayoutAttributes& attributes;
    const CRect& rect;
    CControlListener* listener;
    int32_t tag;
    CFrame* frame;
    const CPoint& offset;
    const CPoint& handleOffset;

    int32_t integer(const char* name) const { return editor.getAttrInt(attributes, name); }
    bool flag(const char* name) const { return editor.getAttrBool(attributes, name); }
    const char* text(const char* name) const { return editor.getAttrString(attributes, name); }
    CBitmap* bitmap(const char* name) const { return editor.getAttrBitmap(attributes, name); }
};

struct ToolkitElement {
    const char* name;
    CView* (*make)(const ElementContext& e);
};

const ToolkitElement kToolkitElements[] = {
    {"CGViewContainer",
        [](const ElementContext& e) -> CView* {
            return new CGViewContainer(e.rect, e.frame, e.bitmap("background"), e.flag("hide"));
        }},
};

} // namespace

CView* VGEditor::makeToolkitView(const char* name, const LayoutAttributes& attributes, const CRect& viewRect,
    CControlListener* listener, int32_t tag, CFrame* frameForViews, const CPoint& offset, const CPoint& handleOffset,
    bool& known)
{
    known = false;
    for (const ToolkitElement& element : kToolkitElements) {
        if (!layoutNamesEqual(name, element.name))
            continue;
        known = true;
        const ElementContext context{*this, attributes, viewRect, listener, tag, frameForViews, offset, handleOffset};
        return element.make(context);
    }
    return nullptr;
}
