/*
 * Takes one tuning file dropped on a framed area, has the area lit while such a drag is over it,
 * and redraws the frame when its stroke colour changes. Entering with a drag counts its acceptable
 * files and keeps the verdict in dragState: 0 accepted, -1 refused. Move and drop go by that
 * verdict, so an enter has to come first. A drop gathers the files again and passes the single one
 * to PlugEd for import. A new stroke colour waits in the atomic pendingStroke until the next draw
 * takes it over.
 */
#include "ScaleBox.h"

#include <cstring>

#include "CDIB.h"
#include "CDragContainer.h"
#include "ControlInterfaces.h"
#include "Plug.h"
#include "PlugEd.h"

ScaleBox::ScaleBox(const CRect& size, CFrame* frame, long tag, uint32_t strokeColour, uint32_t fillColour,
    int32_t flags, int32_t radius, Plug* plug, CControlListener* editorListener)
    : roundEdgedFrame(size, frame, tag, strokeColour, fillColour, flags, radius),
      targetPlug(plug),
      editorListener(editorListener),
      pendingStroke(strokeColour)
{
}

std::vector<std::string> ScaleBox::acceptableFiles(CDragContainer* drag)
{
    std::vector<std::string> files;
    int32_t size = 0, type = kDragTypeError;
    for (void* data = drag->first(size, type); type != kDragTypeError; data = drag->next(size, type)) {
        // Only file items name a path; a text item that looks like one is never opened.
        if (type != kDragTypeFile || !data || size <= 0)
            continue;
        std::string path(static_cast<const char*>(data), size_t(size));
        // The item's bytes may hold a terminating zero, which would spoil the extension test:
        // "a.xyz" sent as 6 bytes is cut back to 5 characters here.
        path.resize(std::strlen(path.c_str()));
        if (PlugEd::hasTuningExtension(path))
            files.push_back(std::move(path));
    }
    return files;
}

void ScaleBox::tellHighlight(float value)
{
    if (!editorListener)
        return;
    CTagUpdate update(PlugEd::kGUIScaleBoxHighlight, value);
    editorListener->valueChanged(&update);
}

int32_t ScaleBox::onDragEnter(CDragContainer* drag, const CPoint&)
{
    if (!drag)
        return -1;
    // Refused until proven otherwise, so a verdict left from an earlier drag cannot let this one
    // through.
    dragState = -1;
    if (acceptableFiles(drag).size() != 1)
        return 0;
    dragState = 0;
    tellHighlight(1.0f);
    return 2;
}

int32_t ScaleBox::onDragMove(CDragContainer* drag, const CPoint&)
{
    if (!drag)
        return -1;
    return dragState == 0 ? 2 : 0;
}

void ScaleBox::onDragLeave(CDragContainer*, const CPoint&)
{
    dragState = -1;
    tellHighlight(0.0f);
}

bool ScaleBox::onDrop(CDragContainer* drag, const CPoint&)
{
    if (!drag)
        return false;
    // A refused drag is reported as refused, not as taken.
    if (dragState != 0)
        return false;
    // Verdict and highlight are cleared before the files are checked, so the frame goes dark even
    // when the import is not made or fails.
    dragState = -1;
    tellHighlight(0.0f);
    const std::vector<std::string> files = acceptableFiles(drag);
    if (files.size() != 1 || !targetPlug)
        return false;
    return PlugEd::importFileByExtension(*targetPlug, files.front());
}

const std::vector<int32_t>& ScaleBox::getAcceptedDropTypes()
{
    static const std::vector<int32_t> types{kDropItemFile};
    return types;
}

bool ScaleBox::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "ScaleBox") == 0) || roundEdgedFrame::isTypeOf(className);
}

void ScaleBox::setStrokeColour(uint32_t colour)
{
    // Stored before invalid(), so that the draw it asks for finds the new colour.
    pendingStroke.store(colour);
    invalid();
}

void ScaleBox::drawRect(CDrawContext* context, const CRect& updateRect)
{
    const uint32_t stroke = pendingStroke.load();
    if (stroke != strokeColour) {
        // Only the frame bitmap is made again with the new stroke: the size stays as it is, so
        // nothing here moves the view while the main thread reads its size.
        strokeColour = stroke;
        if (frameBitmap) {
            frameBitmap->forget();
            frameBitmap = nullptr;
        }
    }
    roundEdgedFrame::drawRect(context, updateRect);
}
