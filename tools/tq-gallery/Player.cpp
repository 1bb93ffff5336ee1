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
    pv::EventInjector& input = stage.injector();
    const pv::Point at{step.x, step.y};
    switch (step.kind) {
    case Kind::kWait: stage.wait(step.ms); return true;
    case Kind::kDown: input.mouseDown(at, step.right ? 1 : 0, step.modifiers, step.doubleClick ? 2 : 1); break;
    case Kind::kMove: input.mouseMove(at, step.modifiers); break;
    case Kind::kUp: input.mouseUp(at, step.right ? 1 : 0, step.modifiers); break;
    case Kind::kWheel: input.scrollWheel(at, step.dx, step.dy, step.modifiers); break;
    case Kind::kKey:
        input.keyDown(step.characters, step.keyCode, step.modifiers);
        input.keyUp(step.characters, step.keyCode, step.modifiers);
        break;
    case Kind::kDrop:
        input.dragEnter(at, pv::Pasteboard{{}, step.paths});
        input.drop(at);
        break;
    case Kind::kSet: error = "'set' (host automation) has no host parameter here"; return false;
    case Kind::kPng:
        if (!stage.writePng(step.text, error))
            return false;
        break;
    }
    stage.settle();
    return true;
}

}  // namespace gallery
