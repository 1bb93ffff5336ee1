/*
 * Connects a frame to the native view that hosts it: the class turns platform events into button
 * bits, key codes and whole-number points and passes them to the frame or its editor, and the free
 * functions create, scale, scroll and destroy that view. The pointer handed out is the inner view,
 * even when a scroll view around it does the magnifying, so zooming and destroying look for that
 * scroll view. One drag container lives from the drag's entry until it leaves or drops.
 * initBackground can end in the destruction of the view it runs on.
 */
#include "vstgui/TQCocoaViewMorvelin.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "Platform/view/Cursor.h"
#include "Platform/view/HostView.h"
#include "Platform/view/Screen.h"
#include "Platform/view/ScrollView.h"
#include "Platform/view/Workspace.h"
#include "foundation/TQRegistry.h"
#include "vstgui/AEffGUIEditor.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CFrame.h"

namespace VSTGUI {

namespace pv = platform::view;

namespace {

constexpr long kControlClickMask = kMouseLeft | kMouseRight | kKeyControl;  // 0x8A

CCoord truncated(double v) { return static_cast<CCoord>(std::trunc(v)); }

bool g_isAudioUnit = false;

// The editor base behind a frame's editor interface, or null.
AEffGUIEditor* guiEditorOf(const CFrame* frame) {
    return frame ? dynamic_cast<AEffGUIEditor*>(frame->getEditor()) : nullptr;
}

// A URL as the workspace takes it: a scheme (a letter, then letters, digits, "+", "-" or "."),
// a colon and a non-empty rest of printable ASCII without the characters URLs never hold.
bool isValidURL(const std::string& url) {
    const std::size_t colon = url.find(':');
    // Neither side of the colon may be empty: "http:" fails, "mailto:a" passes.
    if (colon == std::string::npos || colon == 0 || colon + 1 == url.size())
        return false;
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (!letter(url[0]))
        return false;
    for (std::size_t i = 1; i < colon; ++i)
        if (!letter(url[i]) && !digit(url[i]) && url[i] != '+' && url[i] != '-' && url[i] != '.')
            return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c >= 0x7F || std::string("\"<>\\^`{|}").find(char(c)) != std::string::npos)
            return false;
    return true;
}

// The file URL of an absolute path, with every byte outside the unreserved set and "/" escaped.
std::string fileURL(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    // The bytes are unsigned so that the shift below gives a table index from 0 to 15. A space,
    // 0x20, picks entries 2 and 0 and becomes %20.
    for (unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            url += char(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

}  // namespace

long buttonBitOfEvent(const pv::Event& e) {
    // A move has no button of its own; without this test its button number could be read as the
    // left button.
    if (e.type == pv::EventType::kMouseMoved)
        return 0;
    static const long bits[5] = {kMouseLeft, kMouseRight, kMouseMiddle, kMouseButton4, kMouseButton5};
    return e.buttonNumber >= 0 && e.buttonNumber <= 4 ? bits[e.buttonNumber] : 0;
}

long modifierBitsOf(unsigned long flags) {
    long bits = 0;
    if (flags & pv::kShiftKeyMask)
        bits |= kKeyShift;
    if (flags & pv::kCommandKeyMask)
        bits |= kKeyCommand;
    if (flags & pv::kOptionKeyMask)
        bits |= kKeyOption;
    if (flags & pv::kControlKeyMask)
        bits |= kKeyControl;
    return bits;
}

// Works in three steps and stops at the first that matches: the character against the function-key
// ranges and control characters, then the key code, then the plain character. The result holds
// either virt or character, next to modifier bits of 1 for Shift, 2 for Option, 4 for Command and
// 8 for Control.
VstKeyCode translateKeyEvent(const pv::Event& e) {
    VstKeyCode key{};
    if (e.modifierFlags & pv::kShiftKeyMask)
        key.modifier |= 1;
    if (e.modifierFlags & pv::kOptionKeyMask)
        key.modifier |= 2;
    if (e.modifierFlags & pv::kCommandKeyMask)
        key.modifier |= 4;
    if (e.modifierFlags & pv::kControlKeyMask)
        key.modifier |= 8;
    // An event with no character or with several returns the modifiers alone, with virt and
    // character zero.
    if (e.charactersIgnoringModifiers.size() != 1)
        return key;
    const char32_t c = e.charactersIgnoringModifiers[0];
    static const int arrows[4] = {12, 14, 11, 13};
    static const int insertDeleteHome[3] = {21, 22, 10};
    static const int endPages[3] = {9, 15, 16};
    int virt = -1;
    // Each range maps by its distance from the first character: 0xF702 is entry 2 of arrows and
    // gives 11, 0xF706 gives 40 + 2 = 42.
    if (c >= 0xF700 && c <= 0xF703)
        virt = arrows[c - 0xF700];
    else if (c >= 0xF704 && c <= 0xF70F)
        virt = 40 + int(c - 0xF704);
    else if (c >= 0xF727 && c <= 0xF729)
        virt = insertDeleteHome[c - 0xF727];
    else if (c >= 0xF72B && c <= 0xF72D)
        virt = endPages[c - 0xF72B];
    else if (c == 0xF730)
        virt = 5;
    else if (c == 0xF738)
        virt = 18;
    else if (c == 0xF739)
        virt = 3;
    else if (c == 0xF740)
        virt = 8;
    else if (c == 0xF741)
        virt = 17;
    else if (c == 0xF746)
        virt = 23;
    else if (c == 8 || c == 127)
        virt = 1;
    else if (c == 9 || c == 25)
        virt = 2;
    else if (c == 13)
        virt = 4;
    else if (c == 27)
        virt = 6;
    else if (c == 32)
        virt = 7;
    if (virt >= 0) {
        key.virt = static_cast<unsigned char>(virt);
        return key;
    }
    // The key code separates keys whose character alone would not tell them apart. It is asked
    // second, so a character 13 gives 4 whatever the key code; key code 85 gives 25 + 2 = 27.
    switch (e.keyCode) {
    case 30: virt = 35; break;
    case 44: virt = 37; break;
    case 65: virt = 38; break;
    case 67: virt = 34; break;
    case 75: virt = 39; break;
    case 76: virt = 19; break;
    case 82: virt = 24; break;
    case 91: virt = 32; break;
    case 92: virt = 33; break;
    default:
        if (e.keyCode >= 83 && e.keyCode <= 89)
            virt = 25 + (e.keyCode - 83);
    }
    if (virt >= 0) {
        key.virt = static_cast<unsigned char>(virt);
        return key;
    }
    key.character = static_cast<int>(c);
    return key;
}

TQCocoaViewMorvelin::TQCocoaViewMorvelin(CFrame* frame, const CRect& rect)
    : pv::View({double(rect.left), double(rect.top), double(rect.right - rect.left), double(rect.bottom - rect.top)}),
      vstFrame(frame) {
    registerForDraggedTypes({"public.utf8-plain-text", "public.file-url"});
    // The layer must be asked for before layer() is used below. Flipped geometry puts the origin
    // at the top, as in the frame's rectangles, where top is the smaller value.
    setWantsLayer(true);
    layer()->setGeometryFlipped(true);
    layer()->setBackgroundColor(platform::graphics::Color{0, 0, 0, 1});
}

TQCocoaViewMorvelin::~TQCocoaViewMorvelin() { releaseDragContainer(); }

// Clearing the pointer makes a second call do nothing and lets the drag handlers see that no drag
// is on.
void TQCocoaViewMorvelin::releaseDragContainer() {
    if (dragContainer)
        dragContainer->forget();
    dragContainer = nullptr;
}

CPoint TQCocoaViewMorvelin::pointOf(const pv::Point& windowLocation) const {
    const pv::Point p = convertPointFromWindow(windowLocation);
    return {truncated(p.x), truncated(p.y)};
}

void TQCocoaViewMorvelin::mouseDown(const pv::Event& e) {
    long buttons = buttonBitOfEvent(e);
    if (pv::HostView* host = hostView())
        host->makeFirstResponder(this);
    buttons |= modifierBitsOf(e.modifierFlags);
    if (e.clickCount >= 2)
        buttons |= kMouseDoubleClick;
    // A left click with Control held becomes a right click: left, right and Control are cleared
    // together and right is set, while other bits such as Shift stay. The modifiers have to be
    // merged in before this test.
    if ((buttons & kMouseLeft) && (buttons & kKeyControl))
        buttons = (buttons & ~kControlClickMask) | kMouseRight;
    const CPoint click = pointOf(e.locationInWindow);
    if (!vstFrame)
        return;
    // The frame gets a copy it may change, so the drag below still starts at the point that was
    // clicked.
    CPoint where = click;
    vstFrame->onMouseDown(where, buttons, 0);
    // A view asked for its file to be dragged out.
    if (!vstFrame->dragOutFilePath.empty()) {
        // The path is taken out and cleared before the drag starts, so one request leads to one
        // drag.
        const std::string path = vstFrame->dragOutFilePath;
        vstFrame->dragOutFilePath.clear();
        dragFile(path, {double(click.x), double(click.y), 0, 0}, true, e);
    }
}

void TQCocoaViewMorvelin::mouseUp(const pv::Event& e) {
    const long buttons = buttonBitOfEvent(e) | modifierBitsOf(e.modifierFlags);
    CPoint where = pointOf(e.locationInWindow);
    if (vstFrame)
        vstFrame->onMouseUp(where, buttons, 0);
}

void TQCocoaViewMorvelin::mouseMoved(const pv::Event& e) {
    const long buttons = buttonBitOfEvent(e) | modifierBitsOf(e.modifierFlags);
    CPoint where = pointOf(e.locationInWindow);
    if (vstFrame)
        vstFrame->onMouseMoved(where, buttons, 0);
}

void TQCocoaViewMorvelin::mouseExited(const pv::Event& e) {
    const long buttons = buttonBitOfEvent(e) | modifierBitsOf(e.modifierFlags);
    CPoint where = pointOf(e.locationInWindow);
    if (vstFrame)
        vstFrame->onMouseExited(where, buttons);
}

void TQCocoaViewMorvelin::scrollWheel(const pv::Event& e) {
    if (!vstFrame)
        return;
    const long buttons = modifierBitsOf(e.modifierFlags);
    CPoint where = pointOf(e.locationInWindow);
    // One event can move both axes and then makes two calls, the horizontal one first. The button
    // bits hold modifiers alone.
    if (e.deltaX != 0) {
        const float distance = static_cast<float>(e.deltaX);
        vstFrame->onWheel(where, kWheelAxisX, distance, buttons);
    }
    if (e.deltaY != 0) {
        const float distance = static_cast<float>(e.deltaY);
        vstFrame->onWheel(where, kWheelAxisY, distance, buttons);
    }
}

unsigned TQCocoaViewMorvelin::draggingEntered(const pv::DraggingInfo& info) {
    releaseDragContainer();
    dragContainer = new CocoaDragContainer(info.pasteboard);
    // Starts as refused, so the copy cursor appears once accept has been set during the drag. The
    // operation returned is a move either way.
    dragContainer->accept = false;
    if (vstFrame)
        vstFrame->onDragEnter(dragContainer, pointOf(info.locationInWindow));
    return pv::kDragOperationMove;
}

unsigned TQCocoaViewMorvelin::draggingUpdated(const pv::DraggingInfo& info) {
    if (vstFrame && dragContainer)
        vstFrame->onDragMove(dragContainer, pointOf(info.locationInWindow));
    pv::setCursor(dragContainer && dragContainer->accept ? pv::CursorType::kDragCopy : pv::CursorType::kArrow);
    return pv::kDragOperationMove;
}

void TQCocoaViewMorvelin::draggingExited(const pv::DraggingInfo& info) {
    // The view under the drag gives up its drag state before the drag goes.
    if (vstFrame && dragContainer)
        vstFrame->onDragLeave(dragContainer, pointOf(info.locationInWindow));
    releaseDragContainer();
}

void TQCocoaViewMorvelin::keyDown(const pv::Event& e) {
    VstKeyCode key = translateKeyEvent(e);
    AEffGUIEditor* editor = guiEditorOf(vstFrame);
    // The editor has the first say, then Tab moves the focus between key views, and the rest goes
    // to the base class. Tab is used up even without a host view.
    if (editor && editor->onKeyDown(key))
        return;
    if (key.virt == 2) {
        if (pv::HostView* host = hostView()) {
            if (key.modifier & 1)
                host->selectKeyViewPrecedingView(this);
            else
                host->selectKeyViewFollowingView(this);
        }
        return;
    }
    pv::View::keyDown(e);
}

void TQCocoaViewMorvelin::keyUp(const pv::Event& e) {
    VstKeyCode key = translateKeyEvent(e);
    AEffGUIEditor* editor = guiEditorOf(vstFrame);
    if (editor && editor->onKeyUp(key))
        return;
    pv::View::keyUp(e);
}

std::string TQCocoaViewMorvelin::debugDescription() const {
    VSTGUIEditorInterface* editor = vstFrame ? vstFrame->getEditor() : nullptr;
    return editor ? editor->describeViews() : std::string();
}

bool TQCocoaViewMorvelin::isOpaque() const {
    // A transparent frame is not opaque whatever it draws; otherwise a background bitmap decides
    // before the colour does.
    if (!vstFrame || vstFrame->getTransparency())
        return false;
    if (CBitmap* bitmap = vstFrame->getBackground())
        return bitmap->getNoAlpha();
    return vstFrame->getBackgroundColor().alpha == 255;
}

void TQCocoaViewMorvelin::initBackground() {
    CFrame* frame = vstFrame;
    AEffGUIEditor* editor = guiEditorOf(frame);
    if (editor && editor->getResizeHelper().adaptToHost) {
        TQResizeHelper& zoom = editor->getResizeHelper();
        // Cleared before the scale is set, so the fitting is done once even if setScaleFactor
        // leads back here.
        zoom.adaptToHost = false;
        int windowWidth = 0;
        pv::Rect window;
        if (pv::HostView* host = hostView(); host && host->windowFrame(window))
            windowWidth = int(std::trunc(window.width));
        // Differences up to 20 are accepted: at a scaled width of 800 a window of 820 changes
        // nothing and one of 821 does. Without a window the width stays 0 here.
        if (std::abs(windowWidth - zoom.getScaledWidth()) > 20) {
            float factor = zoom.getFactorForWidth(windowWidth, 20);
            // Written so that a NaN falls back as well. The fallback is the present scale relative
            // to the default: 3 over 2 gives 1.5.
            if (!(factor > 0))
                factor = zoom.getScaleFactor() / zoom.getDefaultScaleFactor();
            const std::weak_ptr<const int> alive = lifeToken();
            editor->setScaleFactor(factor, false);
            // A switch between scaled and unscaled has destroyed this view (its successor may
            // have its address); the new one shows the background when it is first invalidated.
            if (alive.expired())
                return;
        }
    }
    if (frame)
        if (CBitmap* bitmap = frame->getBackground())
            layer()->setContents(bitmap->createCGImage(false));
}

bool TQCocoaViewMorvelin::performDragOperation(const pv::DraggingInfo& info) {
    pv::setCursor(pv::CursorType::kArrow);
    bool result = false;
    if (vstFrame && dragContainer)
        result = vstFrame->onDrop(dragContainer, pointOf(info.locationInWindow));
    // Released after onDrop, which still reads the container.
    releaseDragContainer();
    return result;
}

// Returns null without a frame or a parent. The view is made with new and lives until
// destroyNSView deletes it.
void* createNSView(CFrame* frame, const CRect& rect) {
    if (!frame || !frame->getSystemWindow())
        return nullptr;
    auto* parent = static_cast<pv::View*>(frame->getSystemWindow());
    auto* view = new TQCocoaViewMorvelin(frame, rect);
    pv::View* added = view;
    // When scaled, the scroll view takes the scaled size and magnifies the view, which keeps its
    // unscaled rectangle. The caller still gets the inner view.
    if (AEffGUIEditor* editor = guiEditorOf(frame); editor && editor->getResizeHelper().isScaled()) {
        const TQResizeHelper& zoom = editor->getResizeHelper();
        auto* scroll = new pv::ScrollView({0, 0, double(zoom.getScaledWidth()), double(zoom.getScaledHeight())});
        scroll->setMagnification(zoom.getScaleFactor());
        scroll->setDocumentView(view);
        added = scroll;
    }
    parent->addSubview(added);
    return view;
}

void zoomNSView(void* nativeView, float factor, int widthDelta, int heightDelta) {
    auto* view = static_cast<TQCocoaViewMorvelin*>(nativeView);
    CFrame* frame = view ? view->getVstFrame() : nullptr;
    if (!frame || !frame->getSystemWindow())
        return;
    auto* parent = static_cast<pv::View*>(frame->getSystemWindow());
    AEffGUIEditor* editor = guiEditorOf(frame);
    const double scaledWidth = editor ? editor->getResizeHelper().getScaledWidth() : view->frame().width;
    const double scaledHeight = editor ? editor->getResizeHelper().getScaledHeight() : view->frame().height;
    pv::HostView* host = parent->hostView();
    pv::Rect window;
    const bool hasWindow = host && host->windowFrame(window);
    // The window grows by the deltas just when both are nonzero; the parent gets its new size
    // first.
    if (widthDelta != 0 && heightDelta != 0 && hasWindow) {
        parent->setFrame({0, 0, scaledWidth, scaledHeight});
        window.width += widthDelta;
        window.height += heightDelta;
        host->setWindowFrame(window);
    }
    if (pv::ScrollView* scroll = view->enclosingScrollView()) {
        scroll->setFrame({0, 0, scaledWidth, scaledHeight});
        // Magnifies about the centre: a size of 800 by 600 is anchored at 400, 300.
        scroll->setMagnification(factor, {scaledWidth / 2, scaledHeight / 2});
    }
}

void destroyNSView(void* nativeView, bool) {
    auto* view = static_cast<pv::View*>(nativeView);
    if (!view)
        return;
    // The scroll view is looked up while the view is still inside it. The view is removed and
    // deleted first, then the emptied scroll view.
    if (pv::ScrollView* scroll = view->enclosingScrollView()) {
        view->removeFromSuperview();
        delete view;
        scroll->removeFromSuperview();
        delete scroll;
        return;
    }
    view->removeFromSuperview();
    delete view;
}

void resizeNSView(void* nativeView, const CRect& r) {
    if (auto* view = static_cast<pv::View*>(nativeView))
        view->setFrame({double(r.left), double(r.top), double(r.right - r.left), double(r.bottom - r.top)});
}

void getSizeOfNSView(void* nativeView, CRect* rect) {
    if (!rect)
        return;
    auto* view = static_cast<pv::View*>(nativeView);
    if (!view) {
        *rect = {0, 0, 0, 0};
        return;
    }
    // The right edge is truncated from the sum and not built from a truncated width: x 0.6 with
    // width 10.6 gives 0 to 11, not 0 to 10.
    const auto& f = view->frame();
    *rect = {truncated(f.x), truncated(f.y), truncated(f.x + f.width), truncated(f.y + f.height)};
}

void nsViewScrollRect(void* nativeView, const CRect& r, const CPoint& d) {
    auto* view = static_cast<pv::View*>(nativeView);
    if (!view)
        return;
    const double L = double(r.left), T = double(r.top), W = double(r.right - r.left), H = double(r.bottom - r.top);
    view->scrollRect({L, T, W, H}, {double(d.x), double(d.y)});
    // Moving the contents uncovers a strip on the side they come from, which has to be drawn anew.
    // For a rectangle from 0 to 100, a d.x of 10 uncovers 0 to 10 and one of -10 uncovers 90 to
    // 100. A diagonal move marks one strip per axis.
    if (d.x > 0)
        view->setNeedsDisplayInRect({L, T, double(d.x), H});
    else if (d.x < 0)
        view->setNeedsDisplayInRect({L + W + double(d.x), T, double(-d.x), H});
    if (d.y > 0)
        view->setNeedsDisplayInRect({L, T, W, double(d.y)});
    else if (d.y < 0)
        view->setNeedsDisplayInRect({L, T + H + double(d.y), W, double(-d.y)});
}

bool nsViewGetCurrentMouseLocation(void* nativeView, CPoint& where) {
    auto* view = static_cast<pv::View*>(nativeView);
    pv::HostView* host = view ? view->hostView() : nullptr;
    // Without a host the window point is 0, 0; the result is true in that case too.
    const pv::Point window = host ? host->mouseLocation() : pv::Point{};
    const pv::Point p = view ? view->convertPointFromWindow(window) : window;
    where = {truncated(p.x), truncated(p.y)};
    return true;
}

void nsViewSetMouseCursor(CCursorType type) {
    pv::CursorType cursor = pv::CursorType::kArrow;
    switch (static_cast<int>(type)) {
    case 2: cursor = pv::CursorType::kResizeLeftRight; break;
    case 3: cursor = pv::CursorType::kResizeUpDown; break;
    case 4: cursor = pv::CursorType::kCrosshair; break;
    case 7: cursor = pv::CursorType::kDragCopy; break;
    case 8: cursor = pv::CursorType::kOperationNotAllowed; break;
    case 9: cursor = pv::CursorType::kOpenHand; break;
    default: break;
    }
    pv::setCursor(cursor);
}

long getMouseButtons() {
    const unsigned pressed = pv::currentPressedMouseButtons();
    // The platform's mask of held buttons (bit 0 left, bit 1 right, bit 2 others) read as a
    // number: both left and right held answer the middle bit.
    long value = pressed == 1   ? long(kMouseLeft)
                 : pressed == 2 ? long(kMouseRight)
                 : pressed >= 3 ? long(kMouseMiddle)
                                : 0L;
    value |= modifierBitsOf(pv::currentEventModifierFlags());
    // Same rule as in mouseDown, so polling and events agree on a Control click. It needs the
    // modifiers merged in first.
    if ((value & kMouseLeft) && (value & kKeyControl))
        value = (value & ~kControlClickMask) | kMouseRight;
    return value;
}

void getSizeOfScreen(int* width, int* height) {
    int w = 0, h = 0;
    // On failure both outputs keep their old values. Either pointer may be null.
    if (!pv::mainScreenSize(w, h))
        return;
    if (width)
        *width = w;
    if (height)
        *height = h;
}

bool needsDownloadFromiCloud(const char* path) {
    if (!path || !*path)
        return false;
    return pv::cloudStatus(path) == pv::CloudStatus::kNotDownloaded;
}

bool startiCloudDownloadIfNeeded(const char* path) {
    if (!path || !*path)
        return false;
    return pv::startCloudDownload(path);
}

bool openMacManual(const char* name) {
    if (!name || !*name)
        return false;
    char installPath[512] = "";
    if (!TQRegistry(name).getkeyvalue("installpath", installPath, sizeof installPath))
        return false;
    std::string folder = installPath;
    // A relative path is refused, since fileURL needs one that starts at the root.
    if (folder.empty() || folder[0] != '/')
        return false;
    if (folder.back() != '/')
        folder += '/';
    folder += "Manual/";
    struct stat st{};
    // The folder must exist, so a missing manual gives false and no request to the workspace.
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return pv::openURL(fileURL(folder));
}

bool openMacURL(const char* url) {
    // Null is tested first, since building the std::string from it would be undefined.
    if (!url || !isValidURL(url))
        return false;
    return pv::openURL(url);
}

// The second argument is ignored. Until this is called, isAudioUnitConfiguration answers false.
void setTQConfiguration(bool isAudioUnit, bool) { g_isAudioUnit = isAudioUnit; }

bool isAudioUnitConfiguration() { return g_isAudioUnit; }

}  // namespace VSTGUI
