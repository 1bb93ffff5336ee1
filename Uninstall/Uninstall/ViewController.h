#pragma once
// The uninstaller's window: its views (made by the main window's layout), the controller with
// its outlets, what happens when the view loads, and the two button actions.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Uninstall/Uninstall/PrivilegedRemoval.h"
#include "Uninstall/Uninstall/UninstallPlan.h"

namespace uninstall {

struct View {
    bool wantsLayer = false;
    std::string layerBackground;  // colour name of the layer, e.g. "white"
};

struct ImageView {
    std::string image;  // name of the image shown; empty for none
    bool hidden = false;
};

struct TextField {
    std::string stringValue;
};

// A check box or push button. A check box counts as checked only when its state is on (1); the
// mixed state (-1) counts as not checked.
struct Button {
    static constexpr int kOff = 0, kOn = 1, kMixed = -1;
    std::string title;
    int state = kOff;
};

// What the layout creates: the views the controller's outlets point to. It owns them.
struct MainWindow {
    std::shared_ptr<View> titleBG = std::make_shared<View>();
    std::shared_ptr<ImageView> image = std::make_shared<ImageView>();
    std::shared_ptr<TextField> title = std::make_shared<TextField>();
    std::shared_ptr<Button> boxes[kItemCount];
    std::shared_ptr<ImageView> marks[kItemCount];
    std::shared_ptr<Button> uninstallButton = std::make_shared<Button>();
    std::shared_ptr<Button> quitButton = std::make_shared<Button>();
};

class ViewController;

// Creates the window with all six boxes checked and all check-marks hidden, and connects the
// controller's outlets to it.
std::unique_ptr<MainWindow> loadMainWindow(ViewController& controller);

class ViewController {
public:
    // Outlets: weak references to views the window owns.
    std::weak_ptr<View> uninstallTitleBG;
    std::weak_ptr<ImageView> uninstallImage;
    std::weak_ptr<TextField> uninstallTitle;
    std::weak_ptr<Button> pluginAU, pluginVST, pluginVST3, pluginAAX, standalone, presets;
    std::weak_ptr<ImageView> pluginAUIcon, pluginVSTIcon, pluginVST3Icon, pluginAAXIcon, standaloneIcon, presetsIcon;

    // Looks up an image by name; the terminal has none.
    std::function<std::optional<std::string>(const std::string&)> imageNamed;
    // Where and how a run removes.
    RemovalContext context;

    void viewDidLoad();
    // Runs the removal with the boxes' current states; returns when it has finished.
    RunReport onUninstall(const void* sender = nullptr);
    void onQuit(const void* sender = nullptr);
    bool quitRequested() const { return quit_; }

    std::weak_ptr<Button>& box(Item i);
    std::weak_ptr<ImageView>& mark(Item i);
    BoxStates boxStates();
    void showMark(Item i);

private:
    bool quit_ = false;
};

}  // namespace uninstall
