#pragma once
// The input script of a headless view (`morvelin-host view`, `tq-gallery`): one timed step a
// line; the player decides what the coordinates are (design or view pixels).
//   wait MS                                   let MS milliseconds pass (the view's timer runs)
//   down X Y [right] [shift] [cmd] [ctrl] [alt] [double]
//   move X Y [shift] [cmd] [ctrl] [alt]       a drag while a button is held, else a move
//   up X Y [right]
//   wheel X Y DX DY [shift]
//   key NAME [shift] [cmd] [ctrl] [alt]       a character, or return, escape, tab, space,
//                                             delete, left, right, up, down
//   drop X Y PATH...                          a desktop drop of the files at X, Y
//   set ID VALUE                              host automation: parameter ID to VALUE (0..1)
//   png FILE                                  a snapshot of the window
// Blank lines and lines starting with # are skipped.
#include <string>
#include <vector>

namespace platform::view {

struct ViewStep {
    enum class Kind { kWait, kDown, kMove, kUp, kWheel, kKey, kDrop, kSet, kPng };
    Kind kind = Kind::kWait;
    int line = 0;
    long ms = 0;
    double x = 0, y = 0, dx = 0, dy = 0;
    bool right = false;
    bool doubleClick = false;
    unsigned long modifiers = 0;     // platform::view::ModifierFlags
    std::u32string characters;       // kKey
    unsigned short keyCode = 0;      // kKey
    std::string text;                // the parameter id (kSet) or the file (kPng)
    std::vector<std::string> paths;  // kDrop
    double value = 0;                // kSet
};

// Reads a whole decimal number that is finite; one too small to hold (e.g. 1e-320) reads as 0.
bool parseNumber(const std::string& text, double& out);

// Parses a whole script; on a bad line, false with "line N: what is wrong" in error.
bool parseViewScript(const std::string& script, std::vector<ViewStep>& steps, std::string& error);

}  // namespace platform::view
