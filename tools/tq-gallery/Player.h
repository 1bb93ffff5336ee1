#pragma once
// Plays the steps of a view script on a stage, in window pixels: presses, drags, releases, the
// wheel and keys through the window's event injector, desktop drops of files, waits on the
// manual clock and snapshots. Host automation ('set') has no place here.
#include <string>
#include <vector>

#include "Platform/view/ViewScript.h"

namespace gallery {

class Stage;

class Player {
public:
    explicit Player(Stage& stage) : stage(stage) {}

    // False, with "line N: why" in error, for a step the gallery does not play.
    static bool check(const std::vector<platform::view::ViewStep>& steps, std::string& error);
    // One step, then the stage settles. False with a reason when a snapshot cannot be written.
    bool run(const platform::view::ViewStep& step, std::string& error);

private:
    Stage& stage;
};

}  // namespace gallery
