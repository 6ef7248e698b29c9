#pragma once
// The root of the view tree, inside the editor's window. Its rectangle starts at (0, 0); frame
// coordinates are layout units from its top-left. It routes mouse, wheel, keys and drops, keeps
// the focus view and the modal view, and collects the areas that need redrawing.
//
// A drawing thread (the OpenGL road) draws the tree while it holds the view-tree lock; the main
// thread takes the same lock for every change of the tree (adding, removing, resizing views).
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CViewContainer.h"
#include "VSTGUIEditorInterface.h"

class CFrame : public CViewContainer {
public:
    // The lock a drawing thread holds while it draws; installed by the frame's drawing road.
    class ViewTreeLock {
    public:
        virtual ~ViewTreeLock() = default;
        virtual void lock() = 0;
        virtual void unlock() = 0;
    };

    CFrame(const CRect& size, void* systemWindow, VSTGUIEditorInterface* editor);
    ~CFrame() override;

    // Virtual operations added to CViewContainer's, in this order.
    virtual bool isOpen() const;
    // Invalidates the dirty views (the toolkit's periodic redraw).
    virtual void idle();
    // Ticks of 1/60 s on the platform clock.
    virtual uint32_t getTicks() const;
    virtual int32_t getKnobMode() const;
    virtual bool setPosition(CCoord x, CCoord y);
    virtual bool getPosition(CCoord& x, CCoord& y) const;
    virtual bool setSize(CCoord width, CCoord height);
    virtual bool getSize(CRect& rect) const;
    // Layout units to window points (1 here; the OpenGL frame answers its scale).
    virtual double getScaleFactor() const;
    // A point of the frame's window (as its events carry it) in frame coordinates: the same
    // here; a frame that draws scaled divides its scales out.
    virtual CPoint windowToFrame(const CPoint& windowPoint) const { return windowPoint; }
    // Events go to the modal view alone while one is set. The view must be in the tree; false
    // when another modal view is set.
    virtual bool setModalView(CView* view);
    virtual CView* getModalView() const;
    virtual void beginEdit(int32_t index);
    virtual void endEdit(int32_t index);
    // The last mouse position the frame saw, frame coordinates, and the buttons then held.
    virtual CPoint& getCurrentMouseLocation(CPoint& where) const;
    virtual CButtonState getCurrentMouseButtons() const;
    virtual void setCursor(CCursorType type);
    // The old focus view (when another) gets looseFocus after the new one is set; the new one
    // is not told (takeFocus is its owner's call).
    virtual void setFocusView(CView* view);
    virtual CView* getFocusView() const;
    virtual void setDragSourceView(CView* view);
    virtual CView* getDragSourceView() const;
    virtual const std::vector<std::string>& getAcceptedExtensions() const;
    // Appends a copy; null is ignored, a repeated text is appended again.
    virtual void addAcceptedExtension(const char* extension);
    virtual void setAcceptedExtensions(const std::vector<std::string>& extensions);
    virtual void setDropActive(bool active);
    virtual bool isDropActive() const;
    // Marks every child over rect dirty and asks for a redraw of rect.
    virtual void invalidate(const CRect& rect);
    // The editor's periodic refresh (VSTGUIEditorInterface::doIdleStuff).
    virtual void doIdleStuff();
    // A wheel turn at the current mouse location with the current buttons.
    virtual bool onWheel(const float& distance);

    // CViewContainer.
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    using CViewContainer::onWheel;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
        const CButtonState& buttons) override;
    int32_t onKeyDown(VstKeyCode& keyCode) override;
    int32_t onKeyUp(VstKeyCode& keyCode) override;
    void invalidRect(const CRect& rect) override;
    CBitmap* getDragImage() override;
    const std::vector<int32_t>& getAcceptedDropTypes() override;
    bool removeView(CView* view, bool withForget = true) override;
    bool removeAll(bool withForget = true) override;
    VSTGUIEditorInterface* getEditor() const override;
    bool attached(CView* parent) override;
    bool removed(CView* parent) override;
    long notify(CBaseObject* sender, const char* message) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override { return nullptr; }

    // Non-virtual.
    void* getSystemWindow() const { return systemWindow; }
    // The area asked to be redrawn since the last call (frame coordinates); false when none.
    bool takeInvalidRect(CRect& rect);

    // View-tree lock. lockViewTree may be taken again by the thread holding it; without an
    // installed lock both do nothing. Install before a drawing thread starts.
    void setViewTreeLock(ViewTreeLock* lock);
    void lockViewTree();
    void unlockViewTree();
    bool holdsViewTree() const;

    // A view leaves the tree: the frame forgets it as focus, modal, drag-source view.
    void viewRemoved(CView* view);

    // The platform reports the mouse here when it moves outside mouse events (enter, leave).
    void setCurrentMouseLocation(const CPoint& where, CButtonState buttons);

protected:
    // Where a point in frame coordinates lies in the parent space of view.
    static CPoint toViewSpace(const CView* view, const CPoint& where);

    void* systemWindow;
    VSTGUIEditorInterface* editor;
    CCoord positionX = 0, positionY = 0;
    std::atomic<CView*> focusView{nullptr};
    std::atomic<CView*> modalView{nullptr};
    CView* dragSourceView = nullptr;
    std::vector<std::string> acceptedExtensions;
    std::atomic<bool> dropActive{true};
    CCursorType cursor = kCursorDefault;

    mutable std::mutex mouseMutex;
    CPoint mouseLocation;
    CButtonState mouseButtons = 0;

    std::mutex invalidMutex;
    CRect invalidArea;
    bool hasInvalidArea = false;

    ViewTreeLock* treeLock = nullptr;
    std::atomic<std::thread::id> treeOwner{};
    int treeDepth = 0;
};

// Holds a frame's view-tree lock for a scope; a null frame holds nothing.
class CViewTreeGuard {
public:
    explicit CViewTreeGuard(CFrame* frame) : frame(frame)
    {
        if (frame)
            frame->lockViewTree();
    }
    ~CViewTreeGuard()
    {
        if (frame)
            frame->unlockViewTree();
    }
    CViewTreeGuard(const CViewTreeGuard&) = delete;
    CViewTreeGuard& operator=(const CViewTreeGuard&) = delete;

private:
    CFrame* frame;
};
