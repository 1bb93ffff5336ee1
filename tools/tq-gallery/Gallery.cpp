/*
 * Turns the command line into a Request and carries that request out as one headless run.
 * parseCommandLine finds the scene in the registry first, since the scene decides which further
 * options are accepted, and fills in the scene's window size when none was given. run then reads
 * and checks the whole script, builds the scene on a Stage, paints once, plays the steps, lets the
 * idle ticks pass and writes the final PNG. Failures travel back as a message in why, together
 * with false or a kRun code that tells the caller whether the usage text belongs with it.
 */
#include "tools/tq-gallery/Gallery.h"

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "Platform/cli/ToolCli.h"
#include "Platform/view/ViewScript.h"
#include "tools/tq-gallery/Player.h"
#include "tools/tq-gallery/Stage.h"

namespace gallery {

namespace {

// The usage text states this limit and the tick limits as plain words, so the numbers there have
// to be changed along with those in the code.
constexpr int kMaxSide = 4000;

// Splits at the first 'x', so "400x140" is read as 400 and 140. Both halves are parsed into locals
// first, which leaves width and height untouched when either one is out of range.
bool parseSize(const std::string& text, int& width, int& height) {
    const auto x = text.find('x');
    if (x == std::string::npos)
        return false;
    long w = 0, h = 0;
    if (!toolcli::parseLong(text.substr(0, x).c_str(), 1, kMaxSide, w) ||
        !toolcli::parseLong(text.substr(x + 1).c_str(), 1, kMaxSide, h))
        return false;
    width = int(w);
    height = int(h);
    return true;
}

// The result points into the scene's own option list and stays valid as long as that scene does;
// null means the scene has no such option.
const SceneOption* optionOf(const SceneInfo& scene, const std::string& name) {
    for (const SceneOption& o : scene.options)
        if (o.name == name)
            return &o;
    return nullptr;
}

}  // namespace

std::string usage() {
    std::ostringstream s;
    s << "usage: tq-gallery VIEW --png FILE [--size WxH] [--script FILE] [--tick-ms MS] [--ticks N] [--verbose]\n"
         "                  [VIEW OPTIONS]\n"
         "\n"
         "Shows one of the library's views headless, on a demo model, and writes the window as a PNG.\n"
         "  --png FILE      the window at the end\n"
         "  --size WxH      the window in view pixels, 1 to 4000 each (default: the view's own)\n"
         "  --script FILE   input steps, one a line, in window pixels: 'wait MS',\n"
         "                  'down X Y [right] [shift] [cmd] [ctrl] [alt] [double]',\n"
         "                  'move X Y [shift] [cmd] [ctrl] [alt]',\n"
         "                  'up X Y [right]', 'wheel X Y DX DY [shift]', 'key NAME [shift] [cmd] [ctrl]\n"
         "                  [alt]' (a character, return, escape, tab, space, delete, left, right, up,\n"
         "                  down), 'drop X Y PATH...' (files dropped from the desktop), 'png FILE';\n"
         "                  # starts a comment line\n"
         "  --tick-ms MS    the frame's idle timer on the manual clock, 1 to 60000 (default 30)\n"
         "  --ticks N       timer periods after the script, 0 to 100000 (default 1)\n"
         "  --verbose       print what the view's listener ('listener TAG VALUE') and the undo manager\n"
         "                  ('undo object', 'undo value ID', 'undo snapshot') receive and, at the end,\n"
         "                  the model's state ('state ...')\n"
         "\n"
         "views (window size) and their options:\n";
    for (const SceneInfo& scene : sceneRegistry().all()) {
        s << "  " << scene.name << " (" << scene.width << "x" << scene.height << ")  " << scene.summary << "\n";
        for (const SceneOption& o : scene.options) {
            std::string head = "      " + o.name + (o.value.empty() ? "" : " " + o.value);
            // Pads the option to column 30 but keeps at least two spaces before the help.
            // "--weight W" with its indent takes 16 characters and grows to 30; a head of 35
            // characters would become 37 and push its help text to the right.
            head.resize(std::max<std::size_t>(head.size() + 2, 30), ' ');
            s << head << o.help << "\n";
        }
    }
    return s.str();
}

bool parseCommandLine(const std::vector<std::string>& args, Request& request, std::string& why) {
    // Filled in separately and moved out at the end, so the caller's request stays as it was when
    // an argument is wrong.
    Request r;
    if (args.empty() || args[0].empty() || args[0][0] == '-') {
        why = "the first argument names the view";
        return false;
    }
    r.scene = sceneRegistry().find(args[0]);
    if (!r.scene) {
        why = "no view is called '" + args[0] + "'";
        return false;
    }
    bool sized = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        const SceneOption* own = optionOf(*r.scene, a);
        // A scene option with an empty placeholder is a switch and consumes no further argument;
        // the other options take the next one.
        const bool takesValue = a == "--png" || a == "--size" || a == "--script" || a == "--tick-ms" ||
                                a == "--ticks" || (own && !own->value.empty());
        if (!takesValue && a != "--verbose" && !own) {
            why = "unknown option '" + a + "'";
            return false;
        }
        if (takesValue && i + 1 >= args.size()) {
            why = a + " needs a value";
            return false;
        }
        // The increment steps over the value, so a value that begins with a dash is still taken as
        // a value and not looked up as an option.
        const std::string value = takesValue ? args[++i] : std::string();
        long n = 0;
        // Each value is tested inside its condition, so a bad one matches no branch and ends in
        // the final else with the "bad value" message. An option given twice keeps its last value.
        // The scene's own options are stored as text here and checked later by the scene's build.
        if (a == "--png" && !value.empty())
            r.png = value;
        else if (a == "--script" && !value.empty())
            r.script = value;
        else if (a == "--size" && parseSize(value, r.width, r.height))
            sized = true;
        else if (a == "--tick-ms" && toolcli::parseLong(value.c_str(), 1, 60000, n))
            r.tickMs = n;
        else if (a == "--ticks" && toolcli::parseLong(value.c_str(), 0, 100000, n))
            r.ticks = n;
        else if (a == "--verbose")
            r.verbose = true;
        else if (own)
            r.options.set(a, value);
        else {
            why = "bad value '" + value + "' for " + a;
            return false;
        }
    }
    if (r.png.empty()) {
        why = "--png FILE is missing";
        return false;
    }
    // Tracked by a flag because the scene's default can only be applied once it is known that no
    // --size came anywhere on the line.
    if (!sized) {
        r.width = r.scene->width;
        r.height = r.scene->height;
    }
    request = std::move(r);
    return true;
}

int run(const Request& request, std::ostream& out, std::string& why) {
    std::vector<platform::view::ViewStep> steps;
    if (!request.script.empty()) {
        std::ifstream in(request.script, std::ios::binary);
        if (!in) {
            why = "cannot read the script '" + request.script + "'";
            return kRunFailed;
        }
        std::ostringstream text;
        text << in.rdbuf();
        std::string error;
        // The whole script is parsed and checked before the window exists, so a mistake in its
        // last line is reported before any snapshot has been written.
        if (!platform::view::parseViewScript(text.str(), steps, error) || !Player::check(steps, error)) {
            why = "'" + request.script + "' " + error;
            return kRunFailed;
        }
    }
    // A PNG written to the standard output is all that goes there.
    std::vector<std::string> written{request.png};
    for (const platform::view::ViewStep& step : steps)
        if (step.kind == platform::view::ViewStep::Kind::kPng)
            written.push_back(step.text);
    std::ostream& log = toolcli::reportStream(written, out, std::cerr);
    // The scene's models outlive the window and its views.
    std::unique_ptr<Scene> scene = request.scene->make();
    Stage stage(request.width, request.height, request.tickMs, request.verbose ? &log : nullptr);
    // A refused option value counts as a usage error, unlike a script or file failure, so the
    // caller can show the usage text with it.
    if (!scene->build(stage, request.options, why))
        return kRunUsageError;
    // Painted before the first step so that views which make their images on the first draw have
    // them when input arrives.
    stage.display();
    Player player(stage);
    for (const platform::view::ViewStep& step : steps)
        if (!player.run(step, why)) {
            why = "script line " + std::to_string(step.line) + ": " + why;
            return kRunFailed;
        }
    // The ticks come after the script and before the state report and the final PNG, so both show
    // what the idle calls have changed.
    for (long i = 0; i < request.ticks; ++i)
        stage.tick();
    if (request.verbose)
        scene->describe(log);
    return stage.writePng(request.png, why) ? kRunOk : kRunFailed;
}

}  // namespace gallery
