#pragma once
// The gallery's command line and one run of it: a scene in a headless window, its script played,
// the window written as a PNG.
#include <ostream>
#include <string>
#include <vector>

#include "tools/tq-gallery/Scene.h"

namespace gallery {

struct Request {
    const SceneInfo* scene = nullptr;
    std::string png;
    std::string script;
    int width = 0, height = 0;  // 0: the scene's own
    long tickMs = 30;
    long ticks = 1;
    bool verbose = false;
    SceneOptions options;
};

// The usage text, with every scene and its options.
std::string usage();

// args without the program name. False with the reason for a wrong argument.
bool parseCommandLine(const std::vector<std::string>& args, Request& request, std::string& why);

// Results of run.
constexpr int kRunOk = 0;
constexpr int kRunFailed = 1;      // a file that cannot be read or written, a bad script
constexpr int kRunUsageError = 2;  // an option value the scene cannot take

// Builds the scene, plays the script, runs the ticks and writes the PNG. With --verbose the
// listener's and the undo manager's news and the scene's state go to out, or to stderr when a PNG
// it writes is the standard output.
int run(const Request& request, std::ostream& out, std::string& why);

}  // namespace gallery
