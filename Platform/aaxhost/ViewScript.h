#pragma once
// The input script of `morvelin-host view`: one timed step a line, coordinates in design pixels.
//   wait MS                                   let MS milliseconds pass (the view's timer runs)
//   down X Y [right] [shift] [cmd] [ctrl] [alt] [double]
//   move X Y                                  a drag while a button is held, else a move
//   up X Y [right]
//   wheel X Y DX DY [shift]
//   key NAME [shift] [cmd] [ctrl] [alt]       a character, or return, escape, tab, space,
//                                             delete, left, right, up, down
//   set ID VALUE                              host automation: parameter ID to VALUE (0..1)
//   png FILE                                  a snapshot of the window
// Blank lines and lines starting with # are skipped.
#include <string>
#include <vector>

namespace platform::aaxhost {

struct ViewStep {
    enum class Kind { kWait, kDown, kMove, kUp, kWheel, kKey, kSet, kPng };
    Kind kind = Kind::kWait;
    int line = 0;
    long ms = 0;
    double x = 0, y = 0, dx = 0, dy = 0;
    bool right = false;
    bool doubleClick = false;
    unsigned long modifiers = 0;  // platform::view::ModifierFlags
    std::u32string characters;    // kKey
    unsigned short keyCode = 0;   // kKey
    std::string text;             // the parameter id (kSet) or the file (kPng)
    double value = 0;             // kSet
};

// Parses a whole script; on a bad line, false with "line N: what is wrong" in error.
bool parseViewScript(const std::string& script, std::vector<ViewStep>& steps, std::string& error);

}  // namespace platform::aaxhost
