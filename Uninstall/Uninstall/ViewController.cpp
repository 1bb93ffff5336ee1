/*
 * Builds the window, ties it to the controller through weak references, and turns the two button
 * actions into a removal run or a quit flag. The returned MainWindow owns the views, so it must
 * outlive their use: once it is gone the outlets lock to null and the controller skips them. Call
 * loadMainWindow before viewDidLoad, or the title and image are not set. A run reads the boxes
 * first, then its callback reveals check-marks.
 */
#include "Uninstall/Uninstall/ViewController.h"

#include <cstdio>

namespace uninstall {

namespace {
// clang-format off
constexpr const char* kBoxTitles[kItemCount] = {
    "Audio Unit plug-ins", "VST plug-in",        "VST3 plug-in",
    "AAX plug-in",         "Standalone application", "Presets"};
// clang-format on
}  // namespace

std::unique_ptr<MainWindow> loadMainWindow(ViewController& c) {
    auto w = std::make_unique<MainWindow>();
    for (int i = 0; i < kItemCount; ++i) {
        w->boxes[i] = std::make_shared<Button>(Button{kBoxTitles[i], Button::kOn});
        w->marks[i] = std::make_shared<ImageView>(ImageView{"checkmark", true});
        // box() and mark() return the outlet by reference, so these assignments connect the
        // controller's own members.
        c.box(static_cast<Item>(i)) = w->boxes[i];
        c.mark(static_cast<Item>(i)) = w->marks[i];
    }
    w->uninstallButton->title = "Uninstall";
    w->quitButton->title = "Quit";
    c.uninstallTitleBG = w->titleBG;
    c.uninstallImage = w->image;
    c.uninstallTitle = w->title;
    return w;
}

std::weak_ptr<Button>& ViewController::box(Item i) {
    switch (i) {
    case Item::AU: return pluginAU;
    case Item::VST: return pluginVST;
    case Item::VST3: return pluginVST3;
    case Item::AAX: return pluginAAX;
    case Item::Standalone: return standalone;
    // Presets leaves the switch for the final return, so the function returns a valid reference on
    // each path.
    case Item::Presets: break;
    }
    return presets;
}

std::weak_ptr<ImageView>& ViewController::mark(Item i) {
    switch (i) {
    case Item::AU: return pluginAUIcon;
    case Item::VST: return pluginVSTIcon;
    case Item::VST3: return pluginVST3Icon;
    case Item::AAX: return pluginAAXIcon;
    case Item::Standalone: return standaloneIcon;
    case Item::Presets: break;
    }
    return presetsIcon;
}

void ViewController::viewDidLoad() {
    if (auto bg = uninstallTitleBG.lock()) {
        bg->wantsLayer = true;
        bg->layerBackground = "white";
    }
    if (imageNamed) {
        if (std::optional<std::string> img = imageNamed(kProductName))
            if (auto view = uninstallImage.lock())
                view->image = *img;
    }
    // Holds 63 characters and the terminator. "Uninstall " takes 10, leaving 53 for the product
    // name; snprintf cuts a longer one.
    char title[64];
    std::snprintf(title, sizeof title, "Uninstall %s", kProductName);
    if (auto t = uninstallTitle.lock())
        t->stringValue = title;
}

BoxStates ViewController::boxStates() {
    BoxStates s;
    for (int i = 0; i < kItemCount; ++i) {
        auto b = box(static_cast<Item>(i)).lock();
        s.on[i] = b && b->state == Button::kOn;
    }
    return s;
}

void ViewController::showMark(Item i) {
    if (auto m = mark(i).lock())
        m->hidden = false;
}

RunReport ViewController::onUninstall(const void*) {
    // The states are taken by value before the run starts, so toggling a box later does not change
    // what this run was given.
    return runUninstall(boxStates(), context, [this](Item i) { showMark(i); });
}

void ViewController::onQuit(const void*) { quit_ = true; }

}  // namespace uninstall
