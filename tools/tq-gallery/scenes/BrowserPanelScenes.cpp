// The whole preset browser panel over the demo preset folder, built by the panel itself, with the
// controls its owner adds around it: sort buttons, load, save and fill, view buttons, reset, the
// tag list and the markers beside the description screen's fields.
#include <algorithm>
#include <memory>

#include "foundation/TQPresetStorage.h"
#include "gui/TQButton.h"
#include "gui/TQCtrlPos.h"
#include "gui/TQDisplay.h"
#include "gui/TQFrame.h"
#include "presetbrowser/TQPresetBrowserView.h"
#include "presetbrowser/TQPresetDescriptionScreen.h"
#include "presetbrowser/TQPresetResultList.h"
#include "presetbrowser/TQPresetTagCloud.h"
#include "presetbrowser/TQPrgChangeList.h"
#include "presetbrowser/TQSmartListView.h"
#include "tools/support/PixelBitmap.h"
#include "tools/tq-gallery/Scene.h"
#include "tools/tq-gallery/Stage.h"
#include "tools/tq-gallery/scenes/ScratchPresets.h"
#include "vstgui/CFontDesc.h"

using namespace VSTGUI;

namespace gallery {

namespace {

using Tag = TQPresetBrowserView::Tag;

// x is the button's left edge in the panel. The narrow buttons are 44 wide, so Name ends at 44 and
// Author starts at 48.
struct OwnerButton {
    int tag;
    const char* text;
    int x;
};

// The owner's buttons along the top edge, in the room the panel's own children leave there.
// clang-format off
constexpr OwnerButton kButtons[] = {
    {Tag::kTagSortName, "Name", 0},       {Tag::kTagSortAuthor, "Author", 48},
    {Tag::kTagSortRating, "Rating", 96},  {Tag::kTagLoadList, "Load", 152},
    {Tag::kTagSaveList, "Save", 200},     {Tag::kTagFillList, "Fill", 248},
    {Tag::kTagReset, "Reset", 296},       {Tag::kTagCloudView, "Cloud", 620},
    {Tag::kTagTagsView, "Tags", 690},     {Tag::kTagAuthorsView, "Authors", 760},
    {Tag::kTagFoldersView, "Folders", 830},
};
// Marker tags beside the description screen's author and tag rows.
constexpr int kMarkers[] = {30, 27, 28, 25, 26};
// clang-format on
constexpr int kButtonWidth = 44, kViewButtonWidth = 64, kRowSpacing = 26, kFirstFieldRow = 40;

// The panel, its children and this scene all work on the one storage member. build() drives the
// panel through press(), the same valueChanged path a control reports on, and describe() reads the
// outcome from the panel and the storage.
class BrowserPanelScene : public Scene {
public:
    // Gives up the scene's reference to the bitmaps that keep() recorded. The selection bar is
    // among them, so selectionBar must not be released a second time.
    ~BrowserPanelScene() override {
        for (CBitmap* b : bitmaps)
            b->forget();
    }

    bool build(Stage& stage, const SceneOptions& options, std::string& error) override {
        int view = 0;
        if (!options.choice("--view", {"cloud", "tags", "authors", "folders"}, view, error))
            return false;
        // The order matters: the tags named by --tag are looked up in the storage, so the presets
        // have to be loaded before they can be selected.
        if (!scratch.make(error) || !toolpresets::loadBrowserFixture(storage, error))
            return false;
        if (!selectDemoTags(storage, options.text("--tag"), error))
            return false;

        TQFrame* frame = stage.frame();
        const long w = stage.width(), h = stage.height();
        // The final true has the panel make its own children. The code below relies on that when
        // it uses the result list, program list, tag cloud and description screen without creating
        // them.
        panel = new TQPresetBrowserView({0, 0, w, h}, stage.listener(), 0, frame, &storage, true);
        panel->color = CColor{26, 30, 38, 255};
        panel->undoManager = &stage.undo();
        panel->showDragLabel = true;
        // Has to run before the tag list is made, because it also sets selectionBar, which that
        // list borrows.
        dress();

        for (const OwnerButton& b : kButtons) {
            // This bool hides the outer int named view inside the loop; the press() after the loop
            // uses the int again. The range test needs the four view tags to be consecutive.
            const bool view = b.tag >= Tag::kTagCloudView && b.tag <= Tag::kTagFoldersView;
            // The last argument is 1 for the view buttons and for tags up to kTagSortRating, and 0
            // for the rest.
            auto* button = new TQButton({0, 0, view ? kViewButtonWidth : kButtonWidth, 15}, panel, b.tag, frame, b.text,
                                        false, view || b.tag <= Tag::kTagSortRating ? 1 : 0);
            panel->addControl(button, b.x, 2);
        }
        // Runs after the owner's buttons are added, so it sets the font of those as well as of the
        // buttons the panel and the description screen made themselves. The casts give both
        // pointers one type for the list.
        for (TQViewContainer* container :
             {static_cast<TQViewContainer*>(panel), static_cast<TQViewContainer*>(panel->descriptionScreen)})
            for (const TQCtrlPos* child : container->children)
                if (auto* button = dynamic_cast<TQButton*>(child->control)) {
                    button->font = gSystemFont;
                    button->fontSize = 11;
                    button->fontColor = kWhiteCColor;
                }
        // The tag list takes the cloud's place.
        const CRect cloud = panel->tagCloud->getViewSize();
        // Built at the origin with the cloud's width and height; addControl then moves it to the
        // cloud's corner.
        auto* tags = new TQSmartListView({0, 0, cloud.right - cloud.left, cloud.bottom - cloud.top}, panel,
                                         Tag::kTagTagList, frame, &storage, panel);
        tags->font = gSystemFont;
        tags->fontSize = 12;
        tags->fontColor = kWhiteCColor;
        tags->selectionLeft = tags->selectionMiddle = tags->selectionRight = selectionBar;
        // Starts hidden because it covers the same rectangle as the cloud.
        tags->setVisible(false);
        panel->tagList = tags;
        panel->addControl(tags, int(cloud.left), int(cloud.top));
        // The markers sit right of the description screen's author and tag fields.
        const CRect screen = panel->descriptionScreen->getViewSize();
        // The rows are 26 apart from 40 below the screen's top, so the first marker sits at 40 and
        // the fifth at 40 + 4 * 26 = 144.
        for (size_t i = 0; i < std::size(kMarkers); ++i) {
            auto* marker = new TQDisplay({0, 0, 12, 15}, panel, kMarkers[i], frame, "*", false);
            marker->fontColor = CColor{255, 196, 80, 255};
            marker->setVisible(false);
            panel->addControl(marker, int(screen.left + 180), int(screen.top + kFirstFieldRow + i * kRowSpacing));
        }
        frame->addView(panel);

        panel->setFont_Col_Sizes(gSystemFont, CColor{200, 210, 225, 255}, 11, 12, 14, 17, 22);
        // The option's index is added to the first view tag, so the choices must stay in the order
        // of the tags: "authors" is index 2 and gives kTagCloudView + 2.
        press(Tag::kTagCloudView + view);
        // The name must match exactly, and the first preset that has it is taken. An empty or
        // absent option leaves the program list in place.
        if (const std::string name = options.text("--describe"); !name.empty()) {
            auto it = std::find_if(storage.descriptions.begin(), storage.descriptions.end(),
                                   [&](const TQPresetDescription& d) { return d.name == name; });
            if (it == storage.descriptions.end()) {
                error = "no preset '" + name + "' in the demo presets";
                return false;
            }
            // The owner's choice of the two that share one place: the screen instead of the program list.
            panel->programList->setVisible(false);
            panel->descriptionScreen->setCurrentPresetID(&*it);
            panel->descriptionScreen->setVisible(true);
        }
        // Follows the view press because the program list is filled from the result, which depends
        // on the view and tags chosen before. This button reports 0 where the view button reports
        // 1.
        if (options.has("--fill"))
            press(Tag::kTagFillList, 0.0f);
        panel->rebuild();
        // Left until the children are all in place, so that their layers are included in the
        // order.
        frame->initLayerZPositions();
        return true;
    }

    // Needs a successful build, as panel is null before it. The view line prints the tag numbers
    // of the view buttons whose value is 1, not their names.
    void describe(std::ostream& out) override {
        out << "state view";
        for (int t = Tag::kTagCloudView; t <= Tag::kTagFoldersView; ++t)
            if (TQControl* c = panel->getControlByTag(t); c && c->getValue() == 1.0f)
                out << " " << t;
        out << "\nstate sort " << panel->sortMode << (panel->resultList->direction ? " up" : " down") << "\nstate tags";
        for (const TQTagEntry& e : storage.tags)
            if (e.selected)
                out << " " << e.name;
        out << "\nstate result " << storage.result.size() << "\nstate first";
        // The result holds indices into descriptions, not presets. At most three names are
        // printed, and fewer when the result is shorter.
        for (size_t i = 0; i < std::min<size_t>(3, storage.result.size()); ++i)
            out << " " << storage.descriptions[storage.result[i]].name << ";";
        out << "\nstate slots";
        for (size_t i = 0; i < storage.midiPrograms.slots.size(); ++i)
            if (storage.midiPrograms.slots[i].isFilled())
                out << " " << i << "=" << storage.midiPrograms.slots[i].name << ";";
        out << "\nstate selected " << storage.selectedPosition << "\nstate chosen";
        // The cast turns a negative record into a huge number, so one comparison rejects both ends
        // of the range. When the test fails the line ends after "chosen".
        if (panel->lastAction == 2 && size_t(panel->chosenRecord) < storage.descriptions.size())
            out << " " << storage.descriptions[size_t(panel->chosenRecord)].name;
        out << "\nstate visible " << panel->isVisible() << "\n";
    }

private:
    // The owner's button with that tag reports value to the panel.
    void press(int tag, float value = 1.0f) {
        // The value is set before the call because the panel is handed the control and not the
        // value. A tag without a control is passed over silently.
        if (TQControl* c = panel->getControlByTag(tag)) {
            c->setValue(value);
            panel->valueChanged(c);
        }
    }
    // Row stripes and a selection bar for the result and program lists.
    void dress() {
        CFrame& f = *panel->getTQFrame();
        // White at alpha 18 of 255, about 7 percent, so the panel's colour shows through the
        // stripe.
        CBitmap* stripe = keep(toolpixels::pixelBitmap(f, 8, 14, [](long, long) { return CColor{255, 255, 255, 18}; }));
        CBitmap* bar = selectionBar =
            keep(toolpixels::pixelBitmap(f, 8, 14, [](long, long) { return CColor{52, 104, 168, 230}; }));
        panel->resultList->font = gSystemFont;
        panel->resultList->fontSize = 11;
        panel->resultList->stripeBitmap = panel->programList->stripeBitmap = stripe;
        panel->resultList->selectionLeft = panel->resultList->selectionMiddle = panel->resultList->selectionRight = bar;
        panel->programList->selectionLeft = panel->programList->selectionMiddle = panel->programList->selectionRight =
            bar;
    }
    // Records the bitmap for release in the destructor and hands the same pointer back, so a
    // bitmap can be made and kept in one expression.
    CBitmap* keep(CBitmap* b) {
        bitmaps.push_back(b);
        return b;
    }

    ScratchPresets scratch;  // outlives the storage's use of the files
    TQPresetStorage storage;
    TQPresetBrowserView* panel = nullptr;
    std::vector<CBitmap*> bitmaps;
    CBitmap* selectionBar = nullptr;
};

}  // namespace

void addBrowserPanelScenes(SceneRegistry& registry) {
    registry.add({"browser",
                  "the whole preset browser panel over 40 demo presets, with its owner's buttons and tag list",
                  900,
                  560,
                  {{"--view", "cloud|tags|authors|folders", "the view button pressed first (default cloud)"},
                   {"--tag", "NAME,...", "tags selected in the database before the view filters"},
                   {"--describe", "NAME", "the description screen shows that preset in the program list's place"},
                   {"--fill", "", "the program list filled from the result"}},
                  [] { return std::make_unique<BrowserPanelScene>(); }});
}

}  // namespace gallery
