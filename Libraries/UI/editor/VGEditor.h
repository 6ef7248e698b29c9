#pragma once
// The framework's editor base. It makes the root frame (through an installable factory), builds
// the view tree from the bundle's XML layout, keeps every control of the tree in a flat list with
// a parallel tag list, pushes parameter values into those controls and forwards their changes to
// the plug-in. All editors of the process share a bitmap cache (by resource number) and a font
// cache (by name) that live until the last editor object is destroyed.
//
// Main thread, except setParameter and the control-list getters, which a subclass may call from a
// drawing thread's refresh while the list is not being rebuilt (it is rebuilt only while opening).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "AEffGUIEditor.h"
#include "CControl.h"
#include "CFrame.h"
#include "LayoutDocument.h"
#include "iVSTFrameCallbackInterface.h"

class CBitmap;
class CDIB;
class CDrawContext;
class CViewContainer;
class TrueTypeFont;
class iCGinterface;
class iControlWrapper;

// Where the generic editor puts the three controls of parameter index in a frame of that width.
struct GenericEditorCell {
    CRect name, dial, text;
};
GenericEditorCell genericEditorCell(int32_t index, CCoord frameWidth);

class VGEditor : public AEffGUIEditor, public CControlListener, public iVSTFrameCallbackInterface {
public:
    // Builds the root frame in place of the default one.
    using FrameFactoryHook = CFrame* (*)(VGEditor* editor, const CRect& rect, void* systemWindow, bool isNSView);
    // May draw a bitmap in place of the toolkit; true when it drew.
    using BitmapDrawHook = bool (*)(CDIB* bitmap, CDrawContext* context, const CRect& rect, const CPoint& offset);

    // Colours of the highlight indices -1 to 3 (0xAABBGGRR): black, red, blue, green, yellow.
    static constexpr uint32_t kHighlightColours[5] = {0xff000000u, 0xff0000ffu, 0xffff0000u, 0xff00ff00u,
        0xff00ffffu};
    // Marker colours: kind bit 0 clear cyan, set magenta.
    static constexpr uint32_t kMarkerColours[2] = {0xffffff00u, 0xffff00ffu};

    // The design rectangle is (0, 0, width, height).
    VGEditor(AudioEffect* effect, int32_t width, int32_t height);
    // The subclass sets the design size (setDesignSize) before the editor opens.
    explicit VGEditor(AudioEffect* effect);
    // Reports code 2 to the host callback; an editor still open is closed first. The last editor
    // of the process releases the bitmap and font caches.
    ~VGEditor() override;

    // ---- AEffGUIEditor ------------------------------------------------------------------------
    // The reported rectangle: the design rectangle, or the frame's size after applyEditorSize.
    bool getRect(ERect** rect) override;
    // Drops the focus, deletes the frame, empties the lists, reports the design size again.
    void close() override;
    // The tab key is never taken; every other key goes to the frame.
    bool onKeyDown(VstKeyCode& keyCode) override;
    bool onKeyUp(VstKeyCode& keyCode) override;
    // Every collected control with the tag gets the value and is marked dirty; nothing without
    // a frame.
    void setParameter(VstInt32 tag, float value) override;

    // ---- the editor's own operations, in table order -------------------------------------------
    // The toolkit's open, linear knob mode, the frame, drops off, then the layout resource of
    // that name ("ui" for the maker's editor). A missing layout leaves an empty frame and says so
    // on standard error. A frame still open from an earlier open is deleted first.
    virtual bool openWithLayout(void* systemWindow, const char* layoutName);
    virtual bool openWithPlatformType(void* parent, bool isNSView);
    // The default listener of every built control: an automated parameter change.
    void valueChanged(CControl* control) override;
    // Forwarded to the host callback when one is set; otherwise code 1 sizes the host window to
    // the zoomed design size. Answers the host callback's answer, or 0.
    int32_t frameCallback(int32_t code, int32_t value) override;
    void getTagAtPoint(int32_t x, int32_t y, int32_t& tag) override;
    // Remembered per tag (replayed after every collection) and applied to every collected
    // highlightable control with the tag. colourIndex -1 to 3; any other index shows black.
    virtual void setControlHighlight(int32_t tag, bool on, int32_t colourIndex);
    // The thick highlight, not remembered.
    virtual void setControlMarker(int32_t tag, bool on, int32_t kind);
    virtual void setZoom(float zoom);
    virtual float getZoom();
    // Sizes the frame to the design size and reports the frame's size from then on.
    virtual void applyEditorSize();
    virtual void restoreHighlights();
    // The display text of a tag into text, textSize bytes (terminator included), cut on a
    // character boundary.
    virtual void getDisplayText(int32_t tag, char* text, size_t textSize, int32_t variant, int32_t precision);
    virtual void getDisplayTextDefault(int32_t tag, char* text, size_t textSize);
    virtual float getTagValue(int32_t tag);
    virtual void getTagName(int32_t tag, char* text);
    // The text read as a number (the same in every locale; 0 when it is none).
    virtual void setValueFromText(int32_t tag, const char* text);
    virtual void getTagLabel(int32_t tag, char* text);
    virtual int32_t reservedHook();
    // The editor for plug-ins without a layout, on a CGFrame of the design size without a frame
    // callback: per parameter a name, a line dial and a value text (tag = the index) in columns
    // 50 wide, as many per row as the frame's width holds (at least one), rows 100 apart; the
    // texts in the pixel font of the bundle bitmap fontBitmap. Answers true.
    virtual bool openGenericEditor(void* systemWindow, int32_t fontBitmap);
    // Nothing for a null or empty name.
    virtual void loadLayoutResource(const char* name);
    // Parses the text, builds the root element's children into the frame, then layoutBuilt and
    // collectControls. Nothing for null data or length 0.
    virtual void buildLayoutFromText(const char* data, size_t length);
    virtual void collectControls();
    virtual void collectControlsIn(iCGinterface* container);
    virtual void clearControls();
    // The collected control at index; else the frame's direct child at index when it is a
    // control; null without a frame.
    virtual CControl* getControl(int32_t index);
    // -1 outside the list.
    virtual int32_t getControlTag(int32_t index);
    // The smallest index above afterIndex whose tag equals tag, or -1; start with -1.
    virtual int32_t nextControlWithTag(int32_t tag, int32_t afterIndex);
    // The first control's value, or -1.0 when no control has the tag.
    virtual float getControlValue(int32_t tag);
    virtual int32_t getNumControls();
    virtual void rebuildTagList();
    // The installed frame factory when the hooks are enabled, else a CGFrame reporting here.
    virtual CFrame* createFrame(const CRect& rect, void* systemWindow);
    // Called after the layout is built, before the controls are collected.
    virtual void layoutBuilt();
    // Makes the view of a layout element the builder does not know; null here. The builder adds
    // what it answers to the parent and owns it from then on.
    virtual CView* createCustomView(const char* name, const CRect& rect, CControlListener* listener, int32_t tag,
        CFrame* frame, const CPoint& offset, const CPoint& handleOffset, const LayoutAttributes& attributes);

    // Attribute getters of the layout (names ignore case). Absent: null, 0, 0, false.
    virtual const char* findAttribute(const LayoutAttributes& attributes, const char* name) const;
    virtual const char* getElementString(const LayoutElement& element, const char* name) const;
    virtual int32_t getElementInt(const LayoutElement& element, const char* name) const;
    virtual uint32_t getElementColour(const LayoutElement& element, const char* name) const;
    virtual bool getElementBool(const LayoutElement& element, const char* name) const;
    virtual const char* getAttrString(const LayoutAttributes& attributes, const char* name) const;
    // Decimal, up to the first character that is no digit.
    virtual int32_t getAttrInt(const LayoutAttributes& attributes, const char* name) const;
    // Hexadecimal as written (0xRRGGBB); the caller makes the drawing colour.
    virtual uint32_t getAttrColour(const LayoutAttributes& attributes, const char* name) const;
    // "true" / "false" in any case, else the integer's truth.
    virtual bool getAttrBool(const LayoutAttributes& attributes, const char* name) const;
    // Builds first and its following siblings (with their children) into parent.
    virtual void buildLayout(LayoutElement first, CFrame* frame, CViewContainer* parent, CControlListener* listener);
    virtual CBitmap* getElementBitmap(const LayoutElement& element, const char* name);
    virtual CDIB* getElementDIB(const LayoutElement& element, const char* name);
    virtual CBitmap* getAttrBitmap(const LayoutAttributes& attributes, const char* name);
    virtual CDIB* getAttrDIB(const LayoutAttributes& attributes, const char* name);

    // ---- process-wide -------------------------------------------------------------------------
    // The cached bundle bitmap of a resource number; null for 0. The cache keeps its bitmaps
    // alive until it is released; callers that keep one take their own reference.
    static CDIB* getDIB(long resourceNumber);
    static CBitmap* getBitmap(long resourceNumber);
    // The cached TrueType font of the bundle resource name.TTF; null when it is missing, empty
    // or no font (said once per name on standard error).
    static TrueTypeFont* getFont(const char* name);
    // The whole resource file in a new buffer one byte longer, 0-terminated, which the caller
    // frees with std::free. 0 on success; non-zero (data null, length 0) when it is missing.
    static int loadBundleResource(const char* name, const char* type, char*& data, size_t& length);
    static void setFrameHooksEnabled(bool on);
    static bool getFrameHooksEnabled();
    static void setFrameFactoryHook(FrameFactoryHook hook);
    static void setBitmapDrawHook(BitmapDrawHook hook);
    // The bitmap hook while the hooks are enabled, else null.
    static BitmapDrawHook getActiveBitmapDrawHook();
    // The cache drops its references; bitmaps no one else holds are freed.
    static void releaseBitmapCache();
    static void releaseFontCache();
    static int32_t getLiveEditorCount();
    static size_t getCachedBitmapCount();
    static size_t getCachedFontCount();

    // ---- state --------------------------------------------------------------------------------
    // The VST3 editor view registers here while it is attached.
    void setHostCallback(iVSTFrameCallbackInterface* callback) { hostCallback = callback; }
    iVSTFrameCallbackInterface* getHostCallback() const { return hostCallback; }
    bool isEditorOpen() const { return editorOpen.load(); }
    bool getIsNSView() const { return isNSView; }
    int32_t getDesignWidth() const { return rect.right - rect.left; }
    int32_t getDesignHeight() const { return rect.bottom - rect.top; }

protected:
    void setDesignSize(int32_t width, int32_t height);
    // Builds one element's view (nothing for an unknown name); the toolkit rows live in the
    // layout folder.
    CView* makeToolkitView(const char* name, const LayoutAttributes& attributes, const CRect& rect,
        CControlListener* listener, int32_t tag, CFrame* frame, const CPoint& offset, const CPoint& handleOffset,
        bool& known);

    ERect reportedRect{0, 0, 0, 0};
    std::map<int32_t, int32_t> highlights;
    std::vector<CControl*> controls;
    std::vector<int32_t> tags;
    std::vector<iControlWrapper*> wrappers;
    iVSTFrameCallbackInterface* hostCallback = nullptr;
    bool isNSView = false;
    std::atomic<bool> editorOpen{false}; // read by the drawing thread's refresh
};
