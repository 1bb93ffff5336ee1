#pragma once
// The engine's editor window. The engine creates exactly one with itself and keeps it for its
// whole life; the host opens and closes it any number of times. While open it owns a frame with
// the view tree and holds a reference on the shared bitmap set. Every control reports its changes
// to valueChanged, which routes them by tag to the engine (host parameters, internal parameters,
// commands, settings, MIDI learn, zoom, preset files).
//
// Threads: everything runs on the main thread except update(), which the engine calls from host
// threads, the program-change worker and the audio thread; it only raises an atomic request that
// the next refresh carries out.
#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Plugin/editor/TQMouseAreaState.h"
#include "gui/TQEditorBase.h"
#include "gui/TQGuiTimer.h"
#include "vstgui/CControlListener.h"

namespace VSTGUI {
class CFontDesc;
class CView;
}  // namespace VSTGUI

class TQControl;
class TQControlMover;
class TQDisplay;
class TQOptionMenu;
class TQPictureFont;
class TQUniClient;
class TQViewContainer;
struct TQEditorBuild;

// The engine movers the refresh drives, by what they show, hide or slide.
struct TQUniClientEditorMovers {
    TQControlMover* flightHint = nullptr;  // hint while no flight point is set
    TQControlMover* flightView = nullptr;
    TQControlMover* flightButton = nullptr;  // shown while the flight view is off
    TQControlMover* slotSources[12] = {};
    TQControlMover* slotSwitches[12] = {};
    TQControlMover* slotAmounts[12] = {};
    TQControlMover* randomAssign = nullptr;
    TQControlMover* slide1[3] = {};  // modulation sources page, FX page, Orbiter footer
    TQControlMover* slide2[5] = {};  // grain readouts, Orbiter page, grain page, its knob images, overlay
    TQControlMover* modulationPage = nullptr;
    TQControlMover* settings = nullptr;
    TQControlMover* moonLabels[12] = {};  // orbit page
    TQControlMover* moonValues[12] = {};  // flight page
};

class TQUniClientEditor : public TQEditorBase, public VSTGUI::CControlListener, public TQTimerReceiver {
public:
    TQUniClientEditor(AudioEffect* effect, bool ownTimer);
    ~TQUniClientEditor() override;
    TQUniClientEditor(const TQUniClientEditor&) = delete;
    TQUniClientEditor& operator=(const TQUniClientEditor&) = delete;

    // Builds the frame in the host's view (does nothing while open). Opening and closing also
    // raise and lower the flag given to setOpenFlag.
    bool open(void* parentView, void* windowController) override;
    // Takes the view tree down and releases the bitmap set; nothing while closed.
    void close() override;
    bool isOpen() override { return opened; }
    // The periodic refresh (TQUniClientEditorRefresh.cpp): elapsed time on the run-loop clock,
    // the slides, the movers, a pending redraw, the frame's idle and the random-preset request.
    void idle() override;
    static TQUniClientEditorMovers refreshMovers(TQUniClient& engine);
    // The engine mover that serves container n (1..109), or null for a container without one.
    static TQControlMover* containerMover(TQUniClient& engine, int n);
    // One line per view of the open window, depth first in drawing order: class, tag, parent,
    // build layer, frame rectangle, visible flag (with the key mask), shown (with its parents),
    // key, background bitmap and the index of the mover that registered it. Empty while closed.
    std::string describeViews() const override;
    void setOpenFlag(std::atomic<bool>* flag) { openFlag = flag; }

    VSTGUI::CBitmap* getBmp(int id) const override;
    // Requests a full redraw of the open editor at the next refresh; counts every call. Any
    // thread may call it; it touches no view.
    void update() override;
    TQPictureFont** getTQPictureFontArray() override { return pictureFonts; }

    // Every control change arrives here.
    void valueChanged(VSTGUI::CControl* control) override;
    bool onTimer() override;

    // Movers into which the open editor registered controls.
    void addCtrlManagerIfNotThere(TQControlMover* mover);
    void clearCtrlManager();
    void forceUpdateCtrlManager();

    // Copies a mouse area's state into the engine's input cells of command tag (464..523)
    // (`TQUniClient::copyMouseArea`).
    void copyMouseArea(int tag, const TQMouseAreaState& state);

    // Keys from the host. F2 randomises even while every key is grabbed; the arrows are taken on
    // the press and step the program on the release after a whole-state undo step; Insert and
    // Page Down run the preset re-save tools behind the "resaveallpresets" setting and a question.
    bool onKeyDown(VstKeyCode& key) override;
    bool onKeyUp(VstKeyCode& key) override;
    bool grabsAllKeys() const { return allKeysGrabbed; }
    // Opens the folder "Manual/" under the "installpath" setting; false when the setting or the
    // folder is missing or the opener could not start.
    bool openHelp();
    void hostUndo();
    void hostRedo();
    void openAbout();
    void checkForUpdates() {}
    // Rescans the preset menus of a preset layer (only layer 0 has menus).
    void rescanSnapLayer(unsigned layer, const char* extension);
    void rescanSnapShare() {}
    void saveAudioRecorderFile() {}

    // Offline export (TQUniClientEditorExport.cpp), main thread only. The engine's processing is
    // driven from here with its own transport while the host's calls give silence. The audio
    // export renders four beats into a 16-bit stereo WAV at path, fading out over the 34 frames
    // before the fourth beat, then ends the offline state; true when the file was written. The
    // MIDI export only puts the engine offline (a later audio export ends that state); true when
    // it did. Both give up, leaving the engine running and writing nothing, when a block of the
    // audio thread does not end within kExportWaitTries ms.
    bool doAudioExport(const char* path);
    bool doMidiExport();
    static constexpr int kExportWaitTries = 500;

    static constexpr unsigned char kVirtLeft = 11;
    static constexpr unsigned char kVirtUp = 12;
    static constexpr unsigned char kVirtRight = 13;
    static constexpr unsigned char kVirtDown = 14;
    static constexpr unsigned char kVirtPageDown = 16;
    static constexpr unsigned char kVirtInsert = 21;
    static constexpr unsigned char kVirtF2 = 41;

    int updateCount() const { return updates.load(std::memory_order_relaxed); }
    bool ownTimer() const { return ownTimerRequested; }
    bool refreshPending() const { return redrawRequested.load(std::memory_order_acquire); }
    const TQGuiTimer& getGuiTimer() const { return guiTimer; }
    VSTGUI::CFontDesc* getFont(int index) const { return index >= 0 && index < kFonts ? fonts[index] : nullptr; }

    static constexpr int kDesignWidth = 2002;
    static constexpr int kDesignHeight = 1362;
    static constexpr int kFonts = 13;
    static constexpr int kPictureFonts = 36;
    static constexpr int kFirstMouseArea = 464;
    static constexpr int kMouseAreas = 60;
    static constexpr long kPresetMenuTag = 558;
    static constexpr long kLearnPopupTag = 1000000;

    TQUniClient* engine;
    TQOptionMenu* learnMenu = nullptr;
    TQOptionMenu* remoteMenus[2] = {nullptr, nullptr};
    int32_t learnMenuFirstItem = 0;
    TQPictureFont* pictureFonts[kPictureFonts] = {};
    TQControl* aboutView = nullptr;
    float* aboutFlag = nullptr;
    VSTGUI::CView* popups[2] = {nullptr, nullptr};
    TQOptionMenu* learnPopup = nullptr;
    // The 60 mouse areas of tags 464..523 in tag order, as the layout records them.
    TQControl* mouseAreas[kMouseAreas] = {};
    TQOptionMenu* presetMenu = nullptr;
    std::vector<TQOptionMenu*> presetMenus;
    // The name the preset menus show: the engine's posted preset name, taken on this thread by the
    // refresh and right after the editor's own loads (other threads load and name presets too).
    std::string presetCaption = "default";
    void takePresetCaption();
    std::vector<TQControlMover*> movers;
    int32_t exportRestartParameter = -1;
    int64_t lastMilliseconds = 0;
    int32_t cursorResetCount = 0;
    bool randomPresetRequest = false;
    bool ownTimerRequested;

    float scale = 1.0f;

    // The build layer of every queued view of the open window.
    std::unordered_map<const VSTGUI::CView*, int> viewLayers;
    // The window's containers while open: containers[n] is container n (1..109); [0] is unused.
    TQViewContainer* containers[110] = {};
    TQViewContainer* container(int n) const { return n >= 1 && n <= 109 ? containers[n] : nullptr; }

    // Views of the class blocks, each block in its own section (TQUniClientEditor<Block>.cpp).
    // -- images
    // Writes the image cells the refresh owns (TQUniClientEditorImageCells.cpp).
    void refreshImageCells();

    // -- knobs
    // The 59 knobs in creation order while open (TQUniClientEditorKnobs.cpp).
    static constexpr int kKnobs = 59;
    static constexpr int kKnobTouchHoldMs = 500;
    class TQKnob* knobs[kKnobs] = {};

    // -- displays
    // The name/value displays and the parameter of their knob, from their creation until the
    // closing phase gives them the knob's touch cell.
    std::vector<std::pair<TQDisplay*, int>> pendingTouchCells;

    // -- buttons
    // The window's buttons in table order while open (TQUniClientEditorButtons.cpp); the view
    // tree owns them. presetStepButtons are 230 (next) and 231 (previous), which the preset menu
    // takes over at the end of the build.
    static constexpr int kButtons = 109;
    class TQButton* buttons[kButtons] = {};
    class TQButton* presetStepButtons[2] = {};
    // The button of a tag, null for a tag without one or while it is not built.
    class TQButton* button(int tag) const;
    // The float a button of tag shows: its parameter's step value, a settings float, or null.
    const float* buttonValueCell(int tag) const;

    // -- option menus and the preset menu
    // Menus 301..330 by tag (the learn menu 326 too); the radio matrices 320 and 321 stay null.
    // The preset menu is presetMenu; every one of them belongs to the view tree.
    static constexpr long kFirstOptionMenu = 301;
    static constexpr int kOptionMenus = 30;
    TQOptionMenu* optionMenus[kOptionMenus] = {};
    TQOptionMenu* optionMenu(long tag) const {
        return tag >= kFirstOptionMenu && tag < kFirstOptionMenu + kOptionMenus ? optionMenus[tag - kFirstOptionMenu]
                                                                                : nullptr;
    }

    // -- radio matrices
    // 320 (filter assignment), 321 (detector band), 331 (filter type) while open; the view tree
    // owns them.
    class TQRadioMatrix* radioMatrices[3] = {};
    class TQRadioMatrix* radioMatrix(int tag) const;

    // -- mouse areas
    // (the areas are mouseAreas[] above)

    // -- manual link, sprite views, XY view
    static constexpr int kFirstSpriteView = 526;
    static constexpr int kSpriteViews = 31;
    TQControl* manualLink = nullptr;            // tag 524
    TQControl* spriteViews[kSpriteViews] = {};  // tags 526..556 in tag order
    TQControl* xyView = nullptr;                // tag 557

    // -- labels

    // -- end of the class blocks' views

    // Layout helpers of the class blocks (TQUniClientEditorLayout.cpp).
    // Queues view for the layer passes: parent 0 is the frame, else container n.
    void queue(TQEditorBuild& build, VSTGUI::CView* view, int parent, int layer);
    // The visible-key mask and key every control gets after its own set-up.
    void commonSetup(TQControl* control, int key = 0);
    // Adds view to the frame at once (the four direct frame children).
    void addToFrameNow(VSTGUI::CView* view);
    // Attaches the queued views, the containers' layers first, then the frame's, each layer in
    // queue order; returns the first view of the frame's top layer (or null).
    VSTGUI::CView* attachQueued(TQEditorBuild& build);

private:
    // The layout's build sequence: containers, controls, menus, bindings, movers.
    void buildViews();
    void buildContainers(TQEditorBuild& build);
    void pushPanelParameters();
    void registerMovers();
    void attachLearnMenu(TQEditorBuild& build);
    // The class blocks in build order, each in its own file.
    void buildImages(TQEditorBuild& build);    // TQUniClientEditorImages.cpp
    void buildKnobs(TQEditorBuild& build);     // TQUniClientEditorKnobs.cpp
    void buildDisplays(TQEditorBuild& build);  // TQUniClientEditorDisplays.cpp
    void buildButtons(TQEditorBuild& build);   // TQUniClientEditorButtons.cpp (all but 63 and 332)
    // Option menus 301..330 in tag order with the radio matrices 320, 321, 331 and the buttons 63
    // and 332 at their places (TQUniClientEditorMenus.cpp).
    void buildMenuRun(TQEditorBuild& build);
    void buildRadioMatrix(TQEditorBuild& build, int tag);  // TQUniClientEditorRadio.cpp
    void buildButton(TQEditorBuild& build, int tag);       // one button by tag (63, 332)
    void buildMouseAreas(TQEditorBuild& build);            // TQUniClientEditorMouseAreas.cpp
    void buildLinkSpritesXY(TQEditorBuild& build);         // TQUniClientEditorSprites.cpp
    void buildPresetMenu(TQEditorBuild& build);            // TQUniClientEditorMenus.cpp
    void buildLabels(TQEditorBuild& build);                // TQUniClientEditorLabels.cpp
    // Closing-phase steps of the class blocks.
    void rewirePresetButtons(TQEditorBuild& build);  // step 19, TQUniClientEditorMenus.cpp
    void wireTouchCells(TQEditorBuild& build);       // step 22, TQUniClientEditorDisplays.cpp
    void routeTableAction(VSTGUI::CControl* control, int tag, float value);
    void routeLearnMenu(TQOptionMenu* menu, float value);
    void routeLearnPopup(VSTGUI::CControl* control, float value);
    void routeRemote(VSTGUI::CControl* control, float value);
    void routeSetting(int tag, float value);
    void routeZoom(float value);
    void routePresetMenu(VSTGUI::CControl* control);
    void undoStep(int tag);
    void stepProgram(int by);
    // The refresh and its parts (TQUniClientEditorRefresh.cpp).
    void startRefreshClock();
    void refresh();
    void refreshPageDisplays();
    void refreshDecorations();
    void refreshPageReadouts();
    void serveRandomPresetRequest();

    VSTGUI::CFontDesc* fonts[kFonts] = {};
    TQGuiTimer guiTimer;
    std::atomic<bool>* openFlag = nullptr;
    std::atomic<int> updates{0};
    std::atomic<bool> redrawRequested{false};
    std::atomic<bool> shown{false};  // open, as update() on other threads sees it
};

// A numbered folder "User<n>" (n = 1..31) under the folder of the settings key that is new or
// holds fewer than 32 files, created when missing; out = that folder + name + "." + extension.
// A folder that cannot be created is passed over. False when the setting is missing or empty
// or no folder can be taken.
bool getDestinationPath(std::string& out, const char* extension, std::string name, const char* key);
void checkForUpdatesOld();
