#pragma once
// The uninstaller's window shown on a terminal: the title, the six boxes with their check-marks,
// the confirmation asked on standard input, and what a run could not do.
#include <iosfwd>
#include <optional>
#include <string>

#include "Uninstall/Uninstall/PrivilegedRemoval.h"
#include "Uninstall/Uninstall/ViewController.h"

namespace uninstall {

struct Options {
    bool anyBox = false;  // a box option was given: only the named boxes are on
    BoxStates boxes;
    std::string root = "/";
    std::optional<std::string> home;
    // Without --home, the running user's own settings store (where the environment puts it);
    // empty: the store under the home folder given.
    std::string settingsFolder;
    bool yes = false;
    bool help = false;
};

// Exit codes of the program.
inline constexpr int kExitDone = 0;        // every chosen removal succeeded
inline constexpr int kExitIncomplete = 1;  // some removal failed or was skipped
inline constexpr int kExitUsage = 2;       // bad command line
inline constexpr int kExitCancelled = 3;   // not confirmed: nothing was removed

std::optional<Options> parseOptions(int argc, const char* const* argv, std::string* error);

// The window: title, then one line per box with its check-mark when shown.
void renderWindow(ViewController& controller, std::ostream& out);

// Whole program: parses, shows the window, asks, runs and shows the outcome.
int runTerminal(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace uninstall
