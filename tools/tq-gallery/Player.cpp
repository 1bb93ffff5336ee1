/*
 * Maps a parsed script step to the stage: waits move the clock, snapshots write a PNG, and other
 * input goes through the event injector.
 */
#include "tools/tq-gallery/Player.h"

#include "tools/tq-gallery/Stage.h"

namespace gallery {

namespace pv = platform::view;
using Kind = pv::ViewStep::Kind;

bool Player::check(const std::vector<pv::ViewStep>& steps, std::string& error) {
    for (const pv::ViewStep& step : steps)
        if (step.kind == Kind::kSet) {
            error = "line " + std::to_string(step.line) + ": 'set' (host automation) has no host parameter here";
            return false;
        }
    return true;
}

bool Player::run(const pv::ViewStep& step, std::string& error) {
    switch (step.kind) {
    // Returns without the settle below because Stage::wait settles after each advance of the
    // clock.
    case Kind::kWait: stage.wait(step.ms); return true;
    case Kind::kSet: error = "'set' (host automation) has no host parameter here"; return false;
    case Kind::kPng:
        if (!stage.writePng(step.text, error))
            return false;
        break;
    default: stage.injector().play(step, {step.x, step.y}); break;
    }
    stage.settle();
    return true;
}

}  // namespace gallery
