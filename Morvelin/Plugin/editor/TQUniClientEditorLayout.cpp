// The editor window's build sequence after the frame exists: the containers, the class blocks,
// and the closing phase that attaches the queued views layer by layer and wires the movers.
#include <cxxabi.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>

#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "Plugin/editor/TQUniClientEditorLayout.h"
#include "gui/TQColours.h"
#include "gui/TQControl.h"
#include "gui/TQControlMover.h"
#include "gui/TQFrame.h"
#include "gui/TQOptionMenu.h"
#include "gui/TQViewContainer.h"
#include "vstgui/CBitmap.h"

using VSTGUI::CRect;
using VSTGUI::CView;

namespace {

// clang-format off
constexpr unsigned char kPalette[TQEditorBuild::kPaletteSize][4] = {
    {230, 230, 230, 255}, {136, 136, 138, 255}, {160, 173, 169, 255}, {84, 118, 218, 255},
    {80, 174, 204, 255},  {192, 154, 94, 255},  {209, 94, 118, 255},  {187, 100, 182, 255},
    {0, 0, 0, 255},       {131, 131, 133, 255}, {30, 30, 33, 255},    {125, 125, 126, 255},
    {127, 150, 152, 255}, {162, 162, 162, 255}, {143, 144, 142, 255}, {199, 199, 198, 255},
    {222, 135, 98, 255},  {209, 217, 123, 255}, {73, 179, 142, 255},  {131, 131, 136, 255},
};
// clang-format on

}  // namespace

// The builders call this instead of attaching views themselves: each view waits in a queue for its
// layer, and attachQueued empties the queues at the end. Creation order is kept within a layer,
// while the layer decides between views built by different builders. Parent 0 stands for the
// frame.
void TQUniClientEditor::queue(TQEditorBuild& build, CView* view, int parent, int layer) {
    // A null view or a layer outside 0 to kLayers - 1 is ignored, which keeps the queue index
    // below in range.
    if (!view || layer < 0 || layer >= TQEditorBuild::kLayers)
        return;
    // Kept beyond the build so that describeViews can print each view's layer.
    viewLayers[view] = layer;
    if (parent == 0) {
        build.frameQueues[layer].push_back(view);
        return;
    }
    // The container is looked up now, not when the queues are emptied, so it must already exist;
    // without it the view is not queued.
    if (TQViewContainer* owner = container(parent))
        build.containerQueues[layer].push_back({owner, view});
}

// The key is the number of the mask bit that the control's visibility depends on. Controls with
// the same key are shown and hidden together.
void TQUniClientEditor::commonSetup(TQControl* control, int key) {
    if (!control)
        return;
    control->visibilityMask = visibleKeyMask;
    control->visibilityBit = key;
}

// Bypasses the queues, for views added once the build's local queues are gone.
void TQUniClientEditor::addToFrameNow(CView* view) {
    if (tqFrame && view)
        tqFrame->addView(view, false);
}

void TQUniClientEditor::buildViews() {
    // The queues, palette and learn list live only for this call, so everything queued has to be
    // attached before it returns.
    TQEditorBuild build;
    // The map is keyed by view pointers, and those of an earlier window no longer name living
    // views.
    viewLayers.clear();
    // Movers registered by an earlier open still name the views that close deleted.
    clearCtrlManager();
    for (int i = 0; i < TQEditorBuild::kPaletteSize; ++i)
        build.palette[i] = charToCol(kPalette[i][0], kPalette[i][1], kPalette[i][2], kPalette[i][3]);
    // Set before any view is created, so that the builders work with the frame's default font in
    // place.
    tqFrame->defaultFont = fonts[0];

    // Has to come first: the other builders name their parents by number, and queue resolves that
    // number at once.
    buildContainers(build);
    buildImages(build);
    buildKnobs(build);
    buildDisplays(build);
    buildButtons(build);
    buildMenuRun(build);
    buildMouseAreas(build);
    buildLinkSpritesXY(build);
    buildPresetMenu(build);
    buildLabels(build);

    // Runs after both the buttons and the preset menu have been built, since it connects views
    // from different builders.
    rewirePresetButtons(build);
    // Waits until the builders are done, because the setters reach into the editor's views.
    pushPanelParameters();
    tqFrame->infoShowDelay = 2;
    tqFrame->infoHideDelay = 5;
    wireTouchCells(build);
    // Has to come before attachQueued, while the containers still have the positions they were
    // constructed with.
    registerMovers();
    // Containers' layers first, then the frame's; the movers re-apply their stored state; only
    // then may later frame additions go below the top layer.
    CView* anchor = attachQueued(build);
    forceUpdateCtrlManager();
    tqFrame->setTopView(anchor);
    // Comes after all the builders, which fill the learn list it works through.
    attachLearnMenu(build);
}

// A parent's row must stand before the rows of its children, because each box is stored under its
// number and then queued at once against its parent.
void TQUniClientEditor::buildContainers(TQEditorBuild& build) {
    for (const TQEditorContainerRow& row : kTQEditorContainerRows) {
        const CRect rect{row.rect.left, row.rect.top, row.rect.right, row.rect.bottom};
        auto* box = new TQViewContainer(rect, this, row.tag, tqFrame);
        containers[row.number] = box;
        // A row without a background leaves the box's style as constructed. The bitmap id is 1000
        // plus the background's row in the bitmap table.
        if (row.background) {
            VSTGUI::CBitmap* bitmap = getBmp(1000 + tqbitmaps::rowOf(row.background));
            box->setBackground(bitmap);
            box->style = kTQStyleBitmap;
        }
        queue(build, box, row.parent, row.layer);
    }
}

// Goes through the layers from low to high, first for all the containers and then for the frame,
// so containers already hold their contents when they join the window.
CView* TQUniClientEditor::attachQueued(TQEditorBuild& build) {
    for (auto& layer : build.containerQueues)
        for (const TQEditorBuild::Record& record : layer) {
            // Container children are placed by the left and top of their own rectangle, which is
            // relative to the container. Only views that are TQControls can be added this way;
            // others are passed over.
            const CRect& r = record.view->getViewSize();
            auto* control = dynamic_cast<TQControl*>(record.view);
            if (control)
                record.parent->addControl(control, static_cast<int32_t>(r.left), static_cast<int32_t>(r.top));
        }
    // Remembers the first view of the highest layer. It becomes the frame's anchor for later
    // additions and stays null when that layer is empty.
    CView* firstOfTop = nullptr;
    for (int layer = 0; layer < TQEditorBuild::kLayers; ++layer)
        for (CView* view : build.frameQueues[layer]) {
            if (layer == TQEditorBuild::kLayers - 1 && !firstOfTop)
                firstOfTop = view;
            tqFrame->addView(view, false);
        }
    return firstOfTop;
}

// The engine values whose set-up reaches the editor: the window shapes, Enhance, the filter
// radio and the panel switch (which also sets bit 1 of the visible-key mask).
void TQUniClientEditor::pushPanelParameters() {
    if (!engine)
        return;
    // Writes each stored value back to itself. The values do not change, but the setters run again
    // and bring the new views into line with the engine.
    for (int id : {327, 328, 329, 63, 330, 331, 332})
        engine->setParameter(id, engine->storedValue(id));
}

// Pairs a container number with the engine's mover for it, or null if that container does not
// move. The movers belong to the engine, so their state outlasts the window.
TQControlMover* TQUniClientEditor::containerMover(TQUniClient& e, int n) {
    TQUniClientState& st = e.state;
    TQModMatrixBlock& mm = st.modMatrix;
    // The 24 containers map to display movers 3 to 26: container 12 gives 3 and container 35 gives
    // 26. Movers 0 to 2 of the same array serve containers 99, 103 and 106 below.
    if (n >= 12 && n <= 35)
        return &st.display.movers[3 + n - 12];  // orbit labels, then orbit values
    if (n >= 38 && n <= 49)
        return &mm.switchMovers[n - 38];
    // The containers of the Mod Amount knobs; container 58, for example, gives amount mover 6.
    if (n >= 52 && n <= 63)
        return &mm.amountMovers[n - 52];
    if (n >= 66 && n <= 77)
        return &mm.sourceMovers[n - 66];
    switch (n) {
    case 5: return &st.output.mover;
    case 7: return &mm.pageMovers[0];
    case 9: return &st.flight.movers[1];
    case 10: return &st.flight.movers[0];
    case 11: return &st.flight.movers[2];
    case 37: return &mm.pageMovers[1];
    case 64: return &st.grainParams.movers[3];
    case 79: return &mm.randomAssignMover;
    case 80: return &mm.pageMovers[2];
    case 83: return &mm.pageMovers[3];
    case 84: return &st.grainParams.movers[0];
    case 85: return &st.grainParams.movers[1];
    case 86: return &st.grainParams.movers[2];
    case 87: return &mm.pageMovers[4];
    case 88: return &st.sequencers.panelMover;
    case 90: return &st.sequencers.stepLengthMover;
    case 92: return &mm.warpMovers[0];
    case 93: return &mm.warpMovers[1];
    case 94: return &mm.pageMovers[5];
    case 95: return &mm.pageMovers[6];
    case 98: return &st.recorder.mover;
    case 99: return &st.display.movers[0];
    case 103: return &st.display.movers[1];
    case 106: return &st.display.movers[2];
    case 109: return &mm.aboutMover;
    default: return nullptr;
    }
}

// Each mover takes its container's constructor left and top as the rest position (no container
// is in its parent yet) and hides it at once when its stored visibility is 0.
void TQUniClientEditor::registerMovers() {
    if (!engine)
        return;
    // The order comes from its own table and also fixes the indices that describeViews prints. A
    // number without a mover or a container is skipped.
    for (int n : kTQEditorMoverOrder) {
        TQControlMover* mover = containerMover(*engine, n);
        TQViewContainer* box = container(n);
        if (!mover || !box)
            continue;
        // The mover goes on the list first, and at most once, before it is given its box.
        addCtrlManagerIfNotThere(mover);
        mover->addControl(box);
    }
}

void TQUniClientEditor::attachLearnMenu(TQEditorBuild& build) {
    if (!learnMenu)
        return;
    // One menu object is shared by every control on the list. It is hidden as a view of its own
    // and is reached through the controls.
    for (TQControl* control : build.learnList)
        control->addMenu(learnMenu);
    learnMenu->setVisible(false);
}

namespace {

// Uses the object's actual class, not the static type. The demangled name is allocated with
// malloc, hence the release through free; if demangling fails, the raw name is returned.
std::string className(const CView& view) {
    const char* raw = typeid(view).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(raw, nullptr, nullptr, &status), std::free);
    return status == 0 && name ? name.get() : raw;
}

}  // namespace

// Writes one line per view as text, with children indented below their parent. Without a frame the
// result is empty.
std::string TQUniClientEditor::describeViews() const {
    if (!tqFrame)
        return {};
    std::ostringstream out;
    // Searches by pointer, as a view does not carry its container number. 0 means the view is not
    // a numbered container.
    const auto containerOf = [&](const CView* view) {
        for (int n = 1; n <= kTQEditorContainers; ++n)
            if (containers[n] == view)
                return n;
        return 0;
    };
    // Returns the position in the manager's list, where 0 is a valid index, so -1 stands for no
    // mover.
    const auto moverOf = [&](const CView* view) {
        for (std::size_t i = 0; i < movers.size(); ++i)
            for (const TQCtrlPos& entry : movers[i]->controls)
                if (entry.control == view)
                    return static_cast<long>(i);
        return -1L;
    };
    // A lambda cannot call itself by name, so it receives itself as the first argument and passes
    // that on for the children.
    const auto describe = [&](const auto& self, const CView* view, const CView* parent, bool parentShown,
                              int depth) -> void {
        const bool visible = view->isVisible();
        // A view can be visible itself and still not be seen because something above it is hidden.
        // Both facts are printed: "visible" is the view's own flag, "shown" includes all its
        // ancestors.
        const bool shown = parentShown && visible;
        out << std::string(2 * depth, ' ') << className(*view);
        if (const int n = containerOf(view))
            out << " container=" << n;
        const auto* control = dynamic_cast<const VSTGUI::CControl*>(view);
        out << " tag=";
        if (control)
            out << control->getTag();
        else
            out << '-';
        out << " parent=";
        if (parent == tqFrame)
            out << "frame";
        else if (const int n = containerOf(parent))
            out << "container" << n;
        else
            out << '?';
        out << " layer=";
        if (auto it = viewLayers.find(view); it != viewLayers.end())
            out << it->second;
        else
            out << '-';
        const CRect& r = view->getViewSize();
        out << " rect=" << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom;
        out << " visible=" << visible << " shown=" << shown;
        const auto* tq = dynamic_cast<const TQControl*>(view);
        out << " key=";
        if (tq && tq->hasVisibilityMask())
            out << tq->visibilityBit;
        else
            out << '-';
        out << " bitmap=";
        const VSTGUI::CBitmap* bitmap = view->getBackground();
        // The resource description holds a union, and its name member is valid only for type 1, so
        // the type is tested before the name is read.
        if (bitmap && bitmap->getResourceDescription().type == 1 && bitmap->getResourceDescription().u.name)
            out << '"' << bitmap->getResourceDescription().u.name << '"';
        else if (bitmap)
            out << "(unnamed)";
        else
            out << '-';
        out << " mover=";
        if (const long m = moverOf(view); m >= 0)
            out << m;
        else
            out << '-';
        // TQ containers are left out, as their control value says nothing about a setting.
        if (control && !dynamic_cast<const TQViewContainer*>(view))
            out << " value=" << control->getValue();
        out << '\n';
        // A TQ container keeps its children in its own list of records, while other containers are
        // walked through the library's view index. Null entries are skipped in both.
        if (const auto* box = dynamic_cast<const TQViewContainer*>(view)) {
            for (const TQCtrlPos* record : box->children)
                if (record && record->control)
                    self(self, record->control, view, shown, depth + 1);
        } else if (const auto* group = dynamic_cast<const VSTGUI::CViewContainer*>(view)) {
            for (long i = 0; i < group->getNbViews(); ++i)
                if (const CView* child = group->getView(i))
                    self(self, child, view, shown, depth + 1);
        }
    };
    out << "frame rect=0,0," << tqFrame->getViewSize().right << ',' << tqFrame->getViewSize().bottom << '\n';
    // The frame has its own line above, so its children start at depth 1 and count as having a
    // shown parent.
    for (long i = 0; i < tqFrame->getNbViews(); ++i)
        if (const CView* child = tqFrame->getView(i))
            describe(describe, child, tqFrame, true, 1);
    return out.str();
}
