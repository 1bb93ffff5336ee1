// Box combinations x installed items -> operations carried out and check-marks shown, run on a
// temporary root.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>

#include "Platform/prefs/Prefs.h"
#include "Uninstall/Uninstall/PrivilegedRemoval.h"
#include "Uninstall/Uninstall/ViewController.h"
#include "UninstallFixture.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;
using namespace uninstall;
using uninstall_test::Tree;

namespace {

// The last two keys are neighbours that no box stands for, so they have to survive each run.
const std::vector<std::string> kFullInstall = {"au",      "midifx", "vst",     "vst3",     "aax",     "app",
                                               "presets", "nsc",    "support", "otherVst", "otherDoc"};

BoxStates boxesFrom(const std::string& letters) {  // "AVTXSP": AU VST VST3 AAX standalone presets
    BoxStates b;
    const std::string all = "AVTXSP";
    // The position of a letter is the index of its box. Only these six letters may be passed,
    // since find() gives no usable index for others.
    for (char c : letters)
        b.on[all.find(c)] = true;
    return b;
}

// Reads the visible check-marks back in the same letters as the boxes, so a row can state both
// alike: boxes "AVTXSP" with a failed VST removal give "ATXSP". The window has to be loaded, as
// its marks are dereferenced.
std::string marksOf(const MainWindow& w) {
    std::string s;
    const std::string all = "AVTXSP";
    for (int i = 0; i < kItemCount; ++i)
        if (!w.marks[i]->hidden)
            s += all[i];
    return s;
}

// Joins the step numbers in the order they were carried out. A number appears once per operation,
// not once per step: "1 1" stands for the two Audio Unit bundles and "10 10" for the two shared
// folders.
std::string stepsOf(const RunReport& r) {
    std::string s;
    for (const StepResult& st : r.steps)
        s += (s.empty() ? "" : " ") + std::to_string(st.op.step);
    return s;
}

// One row of the table. Rows are filled by position, so a row that needs a late member spells out
// the defaults of those before it.
struct Case {
    const char* name;
    const char* boxes;
    std::vector<std::string> installed;
    std::vector<std::string> removed;  // every other installed key must still be there
    // An item that was not there to begin with still earns its mark; a failed or skipped one does
    // not.
    const char* marks;
    // Steps 1 to 5 and 7 belong to the boxes, 8 and 9 come along with any chosen box, and 10 runs
    // even with none. Step 6 needs all five install boxes: "AVTXS" has it, "AVTX" and "P" do not.
    // A second 6 stands for the instruments folder.
    const char* steps;
    bool settingsRemoved;
    // Whether the run reports that all went through. A shared folder kept because of its contents
    // leaves this true, while a failed removal, a path that is too long or a link on the way makes
    // it false.
    bool complete;
    const char* instrumentsPath = nullptr;  // "~" is the home folder
    const char* failing = nullptr;          // file name whose removal is scripted to fail
    bool longHome = false;
    // Links and the like made after the install; outside is a folder beside the root.
    std::function<void(const Tree&, const fs::path& outside)> prepare = nullptr;
    const char* reported = nullptr;  // part of some step's detail
};

// Every file below a folder with its content, to see that a folder stayed as it was.
std::map<std::string, std::string> contentsOf(const fs::path& dir) {
    std::map<std::string, std::string> m;
    // The iterator does not enter linked directories by default, and keys are relative to the
    // folder, so snapshots taken before and after a run can be compared directly. Empty folders
    // leave no entry.
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            m[fs::relative(e.path(), dir).string()] = tqtest::readFile(e.path());
    return m;
}

}  // namespace

// Each case runs on a fresh tree while the environment's own settings stores (HOME,
// XDG_CONFIG_HOME and MORVELIN_PREFS_DIR of the test) hold settings of the product that name
// a folder a run would show: none of them may be read or removed.
TEST(UninstallRun, TableOfBoxesAndInstalledItems) {
    // Each row checks the tree, the marks and the step list together. Items that are missing still
    // have their steps listed, which is why the first row, with nothing installed, has the same
    // steps as a full install.
    const Case cases[] = {
        {"nothing installed, all boxes", "AVTXSP", {}, {}, "AVTXSP", "1 1 2 3 4 5 6 7 8 9 10 10", true, true},
        {"full install, all boxes",
         "AVTXSP",
         kFullInstall,
         {"au", "midifx", "vst", "vst3", "aax", "app", "presets", "nsc", "support", "appsFolder", "docsFolder"},
         "AVTXSP",
         "1 1 2 3 4 5 6 7 8 9 10 10",
         true,
         true},
        {"only presets",
         "P",
         kFullInstall,
         {"presets", "nsc", "support", "docsFolder"},
         "P",
         "7 8 9 10 10",
         false,
         true},
        {"first AU bundle missing, MidiFX present", "A", {"midifx"}, {"midifx"}, "A", "1 1 8 9 10 10", false, true},
        {"five install boxes without presets",
         "AVTXS",
         kFullInstall,
         {"au", "midifx", "vst", "vst3", "aax", "app", "nsc", "support", "appsFolder"},
         "AVTXS",
         "1 1 2 3 4 5 6 8 9 10 10",
         true,
         true},
        {"four install boxes keep the settings",
         "AVTX",
         kFullInstall,
         {"au", "midifx", "vst", "vst3", "aax", "nsc", "support"},
         "AVTX",
         "1 1 2 3 4 8 9 10 10",
         false,
         true},
        {"no box: only empty shared folders", "", {"nsc", "support"}, {}, "", "10 10", false, true},
        {"failing removal keeps its mark hidden",
         "AVTXSP",
         kFullInstall,
         {"au", "midifx", "vst3", "aax", "app", "presets", "nsc", "support", "appsFolder", "docsFolder"},
         "ATXSP",
         "1 1 2 3 4 5 6 7 8 9 10 10",
         true,
         false,
         nullptr,
         "Morvelin.vst"},
        {"shared folder with only desktop metadata",
         "S",
         {"app", "hiddenInApps", "appleDoubleInApps"},
         {"app", "hiddenInApps", "appleDoubleInApps", "appsFolder"},
         "S",
         "5 8 9 10 10",
         false,
         true},
        {"shared folder holding .git is kept and reported",
         "SP",
         {"app", "gitConfigFile", "presets", "gitConfigInDocsFile"},
         {"app", "presets"},
         "SP",
         "5 7 8 9 10 10",
         false,
         true,
         nullptr,
         nullptr,
         false,
         nullptr,
         "it holds \".git\""},
        {"shared folder that is a file is kept", "", {"appsFolderFile"}, {}, "", "10 10", false, true},
        {"shared folder with another product",
         "SP",
         {"app", "otherApp", "presets"},
         {"app", "presets", "docsFolder"},
         "SP",
         "5 7 8 9 10 10",
         false,
         true,
         nullptr,
         nullptr,
         false,
         nullptr,
         "it holds \"Other\""},
        {"home too long for the path buffer",
         "P",
         {"presets"},
         {},
         "",
         "7 8 9 10 10",
         false,
         false,
         nullptr,
         nullptr,
         true},
        {"instruments setting in a product folder",
         "AVTXS",
         {"support"},
         {"support"},
         "AVTXS",
         "1 1 2 3 4 5 6 6 8 9 10 10",
         true,
         true,
         "/Library/Application Support/Teal Quarry/Morvelin/Instruments"},
        {"instruments setting in a user folder",
         "AVTXS",
         {"myInstruments"},
         {},
         "AVTXS",
         "1 1 2 3 4 5 6 6 8 9 10 10",
         true,
         true,
         "~/Music/MyInstruments/Bank"},
        // A setting whose folder is the file-system root, the home folder itself, above it or a
        // system folder is neither removed nor shown.
        {"instruments setting \"/x\"", "AVTXS", {"outside"}, {}, "AVTXS", "1 1 2 3 4 5 6 8 9 10 10", true, true, "/x"},
        {"instruments setting \"/\"", "AVTXS", {}, {}, "AVTXS", "1 1 2 3 4 5 6 8 9 10 10", true, true, "/"},
        {"instruments setting in the home folder",
         "AVTXS",
         {},
         {},
         "AVTXS",
         "1 1 2 3 4 5 6 8 9 10 10",
         true,
         true,
         "~/Bank"},
        {"instruments setting that is the home folder",
         "AVTXS",
         {},
         {},
         "AVTXS",
         "1 1 2 3 4 5 6 8 9 10 10",
         true,
         true,
         "~"},
        {"instruments setting \"/etc\"", "AVTXS", {}, {}, "AVTXS", "1 1 2 3 4 5 6 8 9 10 10", true, true, "/etc"},
        {"instruments setting in /etc", "AVTXS", {}, {}, "AVTXS", "1 1 2 3 4 5 6 8 9 10 10", true, true, "/etc/x"},
        {"instruments setting climbing out of the home folder",
         "AVTXS",
         {},
         {},
         "AVTXS",
         "1 1 2 3 4 5 6 8 9 10 10",
         true,
         true,
         "~/../../../etc/x"},
        // Links: a plan item that is a link goes as a link; a link inside a removed folder too; a
        // link on the way to an item stops its removal.
        {"application folder that is a link out of the root",
         "S",
         {},
         {"appsFolder"},
         "S",
         "5 8 9 10 10",
         false,
         true,
         nullptr,
         nullptr,
         false,
         [](const Tree& t, const fs::path& outside) {
             // This row installs nothing, so the parent has to be made before the link can be
             // placed in it.
             fs::create_directories(t.real("app").parent_path());
             // The link takes the place of the application folder. Removing it must delete the
             // link alone, after which the shared folder is empty and goes too.
             fs::create_directory_symlink(outside, t.real("app"));
         }},
        {"preset folder holding a link out of the home folder",
         "P",
         {"presets"},
         {"presets", "docsFolder"},
         "P",
         "7 8 9 10 10",
         false,
         true,
         nullptr,
         nullptr,
         false,
         [](const Tree& t, const fs::path& outside) {
             // One link to a folder and one to a file, both inside a folder that is removed as a
             // whole. Following either would delete something outside the root.
             fs::create_directory_symlink(outside, t.real("presets") / "Contents" / "elsewhere");
             fs::create_symlink(outside / "keep.txt", t.real("presets") / "file-link");
         }},
        {"support folder reached through a link",
         "V",
         {},
         {},
         "V",
         "2 8 9 10 10",
         false,
         false,
         nullptr,
         nullptr,
         false,
         [](const Tree& t, const fs::path& outside) {
             // Gives the outside folder a subfolder named like the support folder, so following
             // the link below would find something to delete.
             tqtest::writeFile(outside / "Morvelin" / "Contents" / "file.bin", "x");
             fs::create_directories(t.root / "Library" / "Application Support");
             // Here the link is a parent of the item, not the item itself. The support folder's
             // removal is refused and the run is incomplete, but the VST box keeps its mark
             // because its own step succeeded.
             fs::create_directory_symlink(outside, t.root / "Library" / "Application Support" / "Teal Quarry");
         },
         "is a link, and links are not followed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t = uninstall_test::makeTree();
        // Replaced before the install, since the preset location is formed from home. The two
        // 120-byte names push that path over the limit of 255 bytes.
        if (c.longHome)
            t.home = t.root / std::string(120, 'h') / std::string(120, 'u');
        t.install(c.installed);
        // A replaced home does not exist yet, and a row may install nothing in it.
        fs::create_directories(t.home);
        const fs::path outside = tqtest::makeTempDir("outside");
        tqtest::writeFile(outside / "keep.txt", "keep");
        if (c.prepare)
            c.prepare(t, outside);
        // Taken after the row's preparation, which may itself write to the outside folder.
        const auto outsideBefore = contentsOf(outside);
        // The path named here would add a second 6 to the steps if a run took its settings from
        // the environment, so the step list also guards against that.
        const std::vector<fs::path> envSettings =
            uninstall_test::writeEnvironmentSettings(t.home.string() + "/Music/FromTheEnvironment/Bank");
        // One harmless value makes sure that the settings file exists in each row, so its removal
        // or survival can be checked.
        std::vector<std::pair<std::string, std::string>> settings = {{"lastPreset", "x"}};
        if (c.instrumentsPath) {
            std::string v = c.instrumentsPath;
            // Only the leading "~" is replaced: "~/Bank" becomes the tree's home plus "/Bank", and
            // "~" alone becomes the home itself.
            if (v[0] == '~')
                v = t.home.string() + v.substr(1);
            settings.push_back({kInstrumentsPathKey, v});
        }
        t.writeSettings(settings);

        ViewController vc;
        auto window = loadMainWindow(vc);
        // Sets each box both ways, because the window starts with boxes already checked.
        for (int i = 0; i < kItemCount; ++i)
            window->boxes[i]->state = boxesFrom(c.boxes).on[i] ? Button::kOn : Button::kOff;
        // Has to be set before the run: it redirects the absolute locations into the temporary
        // tree.
        vc.context.root = t.root;
        vc.context.home = t.home.string();
        int asked = 0;
        // Counts the questions and agrees to each.
        vc.context.confirm = [&](const std::string&) { return ++asked, true; };
        if (c.failing)
            vc.context.remove = [&](const fs::path& p) {
                // Only the named item fails; the others are really removed, so the row shows that
                // the run carries on after a failure.
                if (p.filename() == c.failing)
                    return std::make_error_code(std::errc::permission_denied);
                return platform::auth::removeTree(p);
            };

        const RunReport r = vc.onUninstall();
        EXPECT_TRUE(r.rightsGranted);
        // One confirmation covers the whole run, and it is asked for even when no box is on.
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(marksOf(*window), c.marks);
        EXPECT_EQ(stepsOf(r), c.steps);
        EXPECT_EQ(r.complete(), c.complete);
        EXPECT_EQ(fs::exists(t.settingsFile()), !c.settingsRemoved);
        // Checks both directions: listed keys must be gone, and installed keys that are not listed
        // must remain.
        for (const std::string& k : c.installed) {
            const bool gone = std::find(c.removed.begin(), c.removed.end(), k) != c.removed.end();
            EXPECT_EQ(t.has(k), !gone) << k;
        }
        // The shared folders come into being as parents of other items and are not among the
        // installed keys, so the loop above does not cover them.
        for (const char* k : {"appsFolder", "docsFolder"})
            if (std::find(c.removed.begin(), c.removed.end(), k) != c.removed.end()) {
                EXPECT_FALSE(t.has(k)) << k;
            }
        if (c.reported) {
            bool found = false;
            // The text may be in the detail of whichever step met the obstacle, so all steps are
            // searched.
            for (const StepResult& st : r.steps)
                found |= st.detail.find(c.reported) != std::string::npos;
            EXPECT_TRUE(found) << c.reported;
        }
        for (const StepResult& st : r.steps)
            if (st.outcome == Outcome::Shown) {
                // The slash at the end of both prefixes matters: a folder has to lie below the
                // home or the support folder, so the home itself would not pass.
                EXPECT_TRUE(st.realPath.string().starts_with(t.home.string() + "/") ||
                            st.realPath.string().starts_with("/Library/Application Support/Teal Quarry/Morvelin/"))
                    << st.realPath;
            }
        // The root has to outlast the run, even where everything installed in it was removed.
        EXPECT_TRUE(fs::is_directory(t.root));
        EXPECT_EQ(contentsOf(outside), outsideBefore) << "nothing outside the root is touched";
        for (const fs::path& f : envSettings)
            EXPECT_TRUE(fs::exists(f)) << f;
    }
}

TEST(UninstallRun, TheRunningUsersStoreIsUsedWhenItIsTheRunsStore) {
    // A run on the running user's own home (no other home given) works on the store the
    // environment names, as the plug-in does.
    const Tree t = uninstall_test::makeTree();
    t.install({"otherVst"});
    // Names a folder two levels below the tree's home; its parent is what the run is expected to
    // show.
    const std::vector<fs::path> env = uninstall_test::writeEnvironmentSettings(t.home.string() + "/Music/Mine/Bank");
    BoxStates all;
    all.on.fill(true);
    RemovalContext ctx;
    ctx.root = t.root;
    ctx.home = t.home.string();
    // Naming the store outright is what lets this run work on the environment's settings, unlike
    // the runs on the table's trees.
    ctx.settingsFolder = platform::prefs::storeFolder();
    ctx.confirm = [](const std::string&) { return true; };
    const RunReport r = runUninstall(all, ctx, {});
    const auto shown =
        std::find_if(r.steps.begin(), r.steps.end(), [](const StepResult& s) { return s.outcome == Outcome::Shown; });
    // Has to stop the test here, because the next line dereferences the iterator.
    ASSERT_NE(shown, r.steps.end());
    EXPECT_EQ(shown->realPath, t.home / "Music" / "Mine");
    // Read back through the preferences code, so the value has to be gone from the store that the
    // product itself would use.
    EXPECT_FALSE(platform::prefs::getString(kSettingsDomain, "lastPreset"));
    EXPECT_TRUE(t.has("otherVst"));
}

TEST(UninstallRun, RefusedRightsRemoveNothingAndShowNoMark) {
    const Tree t = uninstall_test::makeTree();
    t.install(kFullInstall);
    t.writeSettings({{"lastPreset", "x"}});
    ViewController vc;
    auto window = loadMainWindow(vc);
    vc.context.root = t.root;
    vc.context.home = t.home.string();
    std::string prompt;
    // Keeps the text for the checks below and then refuses. The boxes are left as loaded, and the
    // prompt shows that these include the VST and the presets.
    vc.context.confirm = [&](const std::string& p) { return prompt = p, false; };
    const RunReport r = vc.onUninstall();
    EXPECT_FALSE(r.rightsGranted);
    // A refusal comes before the first operation, so the report holds no steps at all, not a list
    // of failed ones.
    EXPECT_TRUE(r.steps.empty());
    EXPECT_EQ(marksOf(*window), "");
    for (const std::string& k : kFullInstall)
        EXPECT_TRUE(t.has(k)) << k;
    EXPECT_TRUE(fs::exists(t.settingsFile()));
    // The prompt names what would go, the settings file under the home folder included.
    EXPECT_NE(prompt.find(t.settingsFile().string()), std::string::npos) << prompt;
    EXPECT_NE(prompt.find(t.real("vst").string()), std::string::npos) << prompt;
    EXPECT_NE(prompt.find(t.real("presets").string()), std::string::npos) << prompt;
}

TEST(UninstallWindow, TitleAndInitialStateAfterTheViewLoads) {
    ViewController vc;
    auto window = loadMainWindow(vc);
    vc.viewDidLoad();
    EXPECT_EQ(window->title->stringValue, "Uninstall Morvelin");
    EXPECT_TRUE(window->titleBG->wantsLayer);
    EXPECT_EQ(window->image->image, "");  // no image named after the product: left as it was
    EXPECT_EQ(marksOf(*window), "");
    EXPECT_TRUE(vc.boxStates().allInstallBoxes());
    // The mixed state and a box that is gone count as not checked.
    window->boxes[0]->state = Button::kMixed;
    // Destroys the presets box while the controller is still in use, so boxStates() has to cope
    // with a missing control. Boxes 0 and 5 are Audio Unit and presets, and the VST box between
    // them keeps its state.
    window->boxes[5].reset();
    const BoxStates s = vc.boxStates();
    EXPECT_FALSE(s[Item::AU]);
    EXPECT_FALSE(s[Item::Presets]);
    EXPECT_TRUE(s[Item::VST]);
    vc.onQuit();
    // Quitting is recorded as a request that can be read afterwards, so the test process keeps
    // running.
    EXPECT_TRUE(vc.quitRequested());
}
