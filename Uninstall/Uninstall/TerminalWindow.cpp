/*
 * Runs the uninstaller as a terminal program, from the command line to the exit code. parseOptions
 * turns the arguments into Options, which runTerminal copies into the window's boxes and the
 * controller's context before it calls onUninstall. The question to the user is a callback in that
 * context, reading from the given input stream. Afterwards the window is drawn again with its
 * check-marks, and the report is turned into messages and an exit code.
 */
#include "Uninstall/Uninstall/TerminalWindow.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>

#include "Platform/prefs/Prefs.h"

namespace fs = std::filesystem;

namespace uninstall {

namespace {

constexpr const char* kUsage =
    "Usage: Uninstall Morvelin [--au] [--vst] [--vst3] [--aax] [--standalone] [--presets] [--all]\n"
    "                          [--root DIR] [--home DIR] [--yes]\n"
    "  Box options choose what to remove (without any, all six boxes are on).\n"
    "  --root DIR  folder under which the system locations lie (default /)\n"
    "  --home DIR  the user's home folder (default $HOME)\n"
    "  --yes       remove without asking\n";

// An empty HOME counts as unset. The password entry of the real user ID is tried next, and an
// empty result is left for parseOptions to refuse.
std::string userHome() {
    if (const char* h = std::getenv("HOME"); h && *h)
        return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return {};
}

// Drops all white space, inner spaces included, and ignores case, so " Yes " and "Y" both agree
// while an empty line does not. The lambdas take unsigned char because isspace and tolower are
// undefined for negative values.
bool isYes(std::string answer) {
    answer.erase(std::remove_if(answer.begin(), answer.end(), [](unsigned char c) { return std::isspace(c); }),
                 answer.end());
    std::transform(answer.begin(), answer.end(), answer.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return answer == "yes" || answer == "y";
}

}  // namespace

// Keeps two sets of boxes: o.boxes starts all on, chosen starts all off and replaces it only when
// a box option was given. So "--au --vst3" leaves just those two on, and no box option leaves all
// six. --help is merely recorded, and the rest of the line is still checked.
std::optional<Options> parseOptions(int argc, const char* const* argv, std::string* error) {
    Options o;
    o.boxes.on.fill(true);
    BoxStates chosen;
    auto fail = [&](const std::string& message) -> std::optional<Options> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto item = [&](Item it) {
            chosen[it] = true;
            o.anyBox = true;
        };
        if (a == "--au")
            item(Item::AU);
        else if (a == "--vst")
            item(Item::VST);
        else if (a == "--vst3")
            item(Item::VST3);
        else if (a == "--aax")
            item(Item::AAX);
        else if (a == "--standalone")
            item(Item::Standalone);
        else if (a == "--presets")
            item(Item::Presets);
        else if (a == "--all") {
            chosen.on.fill(true);
            o.anyBox = true;
        } else if (a == "--yes")
            o.yes = true;
        else if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--root" || a == "--home") {
            // An empty value is refused like a missing one. The ++i below steps over the folder so
            // that the loop does not read it as an option.
            if (i + 1 >= argc || argv[i + 1][0] == '\0')
                return fail("option " + a + " needs a folder");
            (a == "--root" ? o.root : o.home.emplace()) = argv[++i];
        } else {
            return fail("unknown option \"" + a + "\"");
        }
    }
    if (o.anyBox)
        o.boxes = chosen;

    std::error_code ec;
    // The root is made absolute and must be an existing folder. lexically_normal then folds "."
    // and ".." by text alone, without looking at links.
    fs::path root = fs::absolute(o.root, ec);
    if (ec || !fs::is_directory(root, ec))
        return fail("the root \"" + o.root + "\" is no folder");
    o.root = root.lexically_normal().string();
    // Only this branch fills settingsFolder. With --home it stays empty, and settingsFolderOf then
    // derives the store from the home folder given.
    if (!o.home) {
        o.home = userHome();
        o.settingsFolder = platform::prefs::storeFolder().string();
    }
    if (o.home->empty())
        return fail("no home folder: give one with --home");
    // Unlike the root, the home folder is not required to exist; it is only made absolute.
    fs::path home = fs::absolute(*o.home, ec);
    if (ec)
        return fail("the home folder \"" + *o.home + "\" cannot be used");
    o.home = home.string();
    return o;
}

// The controls are reached through weak pointers, so each is locked first. A missing box drops its
// line, while a missing or hidden mark only drops the tick. Box and mark are paired by the same
// index.
void renderWindow(ViewController& c, std::ostream& out) {
    if (auto t = c.uninstallTitle.lock())
        out << t->stringValue << "\n\n";
    for (int i = 0; i < kItemCount; ++i) {
        auto b = c.box(static_cast<Item>(i)).lock();
        auto m = c.mark(static_cast<Item>(i)).lock();
        if (!b)
            continue;
        out << "  [" << (b->state == Button::kOn ? 'x' : ' ') << "] " << b->title;
        if (m && !m->hidden)
            out << "  \u2713";
        out << "\n";
    }
    out << "\n";
}

int runTerminal(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err) {
    std::string error;
    std::optional<Options> options = parseOptions(argc, argv, &error);
    if (!options) {
        err << "Uninstall Morvelin: " << error << "\n" << kUsage;
        return kExitUsage;
    }
    if (options->help) {
        out << kUsage;
        return kExitDone;
    }

    ViewController controller;
    // The controller refers to the controls weakly, so the window is held until the function ends
    // and the second drawing still finds them.
    std::unique_ptr<MainWindow> window = loadMainWindow(controller);
    controller.viewDidLoad();
    // The states are set after viewDidLoad, so nothing done there can override the options.
    for (int i = 0; i < kItemCount; ++i)
        window->boxes[i]->state = options->boxes.on[i] ? Button::kOn : Button::kOff;
    renderWindow(controller, out);

    controller.context.root = options->root;
    controller.context.home = *options->home;
    controller.context.settingsFolder = options->settingsFolder;
    const bool yes = options->yes;
    // The callback holds in and out by reference, which is fine because the controller does not
    // outlive this call. With --yes the prompt is still printed, but nothing is read. End of input
    // without an answer counts as a refusal.
    controller.context.confirm = [&, yes](const std::string& prompt) {
        out << prompt;
        if (yes)
            return true;
        // Flushed because the line has no newline and would otherwise possibly stay in the buffer
        // while getline waits.
        out << "Type yes to remove them: " << std::flush;
        std::string answer;
        return static_cast<bool>(std::getline(in, answer)) && isYes(answer);
    };

    const RunReport report = controller.onUninstall();
    // Must come before complete() is consulted, since a refused run has no steps and would pass as
    // complete.
    if (!report.rightsGranted) {
        out << "Nothing was removed.\n";
        return kExitCancelled;
    }
    out << "\n";
    renderWindow(controller, out);
    for (const StepResult& s : report.steps) {
        // realPath is empty for a settings step, so the message names the domain.
        const std::string where =
            s.op.action == Action::RemoveSettings ? "the settings of " + s.op.path : s.realPath.string();
        switch (s.outcome) {
        case Outcome::Failed: err << "Could not remove " << where << ": " << s.detail << "\n"; break;
        case Outcome::Skipped: err << "Skipped " << where << ": " << s.detail << "\n"; break;
        case Outcome::Shown:
            out << "Left in place: " << where << " (" << s.detail
                << "); remove it yourself if it is no longer needed.\n";
            break;
        case Outcome::Kept:
            // Kept folders are mentioned only when there is a reason to give, and they do not
            // change the exit code.
            if (!s.detail.empty())
                err << "Kept " << where << ": " << s.detail << "\n";
            break;
        // Nothing is printed for a removal that worked.
        case Outcome::Removed: break;
        }
    }
    return report.complete() ? kExitDone : kExitIncomplete;
}

}  // namespace uninstall
