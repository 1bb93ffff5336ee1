/*
 * Turns simulated input into calls on views, updating the host's pointer state before each event
 * is delivered so that handlers can query current buttons and modifiers. The views being pressed,
 * hovered and dragged over are kept in the host, which can clear them when a view leaves the tree;
 * this class keeps the button that began the press and the pasteboard of the drag. An outside drag
 * needs dragEnter first: without its pasteboard, moves, exits and drops do nothing.
 */
#include "Platform/view/EventInjector.h"

namespace platform::view {

Event EventInjector::pointerEvent(EventType type, const Point& where, int button, unsigned long modifiers) const {
    Event e;
    e.type = type;
    e.locationInWindow = where;
    e.buttonNumber = button;
    e.modifierFlags = modifiers;
    return e;
}

View* EventInjector::viewAt(const Point& where) const { return host.hitTest(where); }

View* EventInjector::dragDestinationAt(const Point& where) const {
    // Climbs from the deepest view hit to the nearest one that registered some dragged type. The
    // types aren't compared with the pasteboard, so refusing the content is up to the destination.
    for (View* v = viewAt(where); v; v = v->superview())
        if (!v->registeredDraggedTypes().empty())
            return v;
    return nullptr;
}

void EventInjector::mouseDown(const Point& where, int button, unsigned long modifiers, int clickCount) {
    // Keeps the shift below within a 32-bit mask, where button 2 is bit value 4.
    if (button < 0 || button > 31)
        return;
    host.setPointerState(where, host.pressedMouseButtons() | (1u << button), modifiers);
    View* target = viewAt(where);
    // The first button to press a view owns the drag. A second button pressed meanwhile is
    // delivered to the view under the pointer, but changes neither the pressed view nor the button
    // that drags report.
    if (!host.pressedView)
        pressedButton = button;
    if (target && !host.pressedView)
        host.pressedView = target;
    if (!target)
        return;
    EventType type = button == 0   ? EventType::kLeftMouseDown
                     : button == 1 ? EventType::kRightMouseDown
                                   : EventType::kOtherMouseDown;
    Event e = pointerEvent(type, where, button, modifiers);
    e.clickCount = clickCount;
    if (button == 0)
        target->mouseDown(e);
    else if (button == 1)
        target->rightMouseDown(e);
    else
        target->otherMouseDown(e);
}

void EventInjector::mouseUp(const Point& where, int button, unsigned long modifiers) {
    if (button < 0 || button > 31)
        return;
    // With buttons 0 and 1 held the mask is 3; releasing button 1 leaves 1, so the press goes on.
    const unsigned remaining = host.pressedMouseButtons() & ~(1u << button);
    host.setPointerState(where, remaining, modifiers);
    // Picked before the reset below, so the view that took the press gets the release even when
    // the pointer has left it.
    View* target = host.pressedView ? host.pressedView : viewAt(where);
    if (remaining == 0) {
        host.pressedView = nullptr;
        pressedButton = -1;
    }
    if (!target)
        return;
    EventType type = button == 0   ? EventType::kLeftMouseUp
                     : button == 1 ? EventType::kRightMouseUp
                                   : EventType::kOtherMouseUp;
    Event e = pointerEvent(type, where, button, modifiers);
    e.clickCount = 1;
    if (button == 0)
        target->mouseUp(e);
    else if (button == 1)
        target->rightMouseUp(e);
    else
        target->otherMouseUp(e);
}

void EventInjector::mouseMove(const Point& where, unsigned long modifiers) {
    host.setPointerState(where, host.pressedMouseButtons(), modifiers);
    // While a view is pressed, hover tracking stands still; the first move after the release sends
    // any exited and entered notices that are due. A press that hit no view starts no drag.
    if (host.pressedView && pressedButton >= 0) {
        View* target = host.pressedView;
        EventType type = pressedButton == 0   ? EventType::kLeftMouseDragged
                         : pressedButton == 1 ? EventType::kRightMouseDragged
                                              : EventType::kOtherMouseDragged;
        Event e = pointerEvent(type, where, pressedButton, modifiers);
        if (pressedButton == 0)
            target->mouseDragged(e);
        else if (pressedButton == 1)
            target->rightMouseDragged(e);
        else
            target->otherMouseDragged(e);
        return;
    }
    View* target = viewAt(where);
    if (target != host.hoveredView) {
        if (View* old = host.hoveredView) {
            // Cleared before the call, so the old view is no longer the hovered one while it
            // handles its exit.
            host.hoveredView = nullptr;
            old->mouseExited(pointerEvent(EventType::kMouseExited, where, 0, modifiers));
        }
        host.hoveredView = target;
        if (target)
            target->mouseEntered(pointerEvent(EventType::kMouseEntered, where, 0, modifiers));
    }
    // Tests the host's slot again because the entered handler may have taken the view out of the
    // tree, and forgetSubtree then clears the slot.
    if (target && target == host.hoveredView)
        target->mouseMoved(pointerEvent(EventType::kMouseMoved, where, 0, modifiers));
}

void EventInjector::scrollWheel(const Point& where, double deltaX, double deltaY, unsigned long modifiers) {
    host.setPointerState(where, host.pressedMouseButtons(), modifiers);
    // The wheel follows the pointer even during a press, unlike drags.
    View* target = viewAt(where);
    if (!target)
        return;
    Event e = pointerEvent(EventType::kScrollWheel, where, 0, modifiers);
    e.deltaX = deltaX;
    e.deltaY = deltaY;
    target->scrollWheel(e);
}

Event EventInjector::keyEvent(EventType type, const std::u32string& chars, unsigned short keyCode,
                              unsigned long modifiers) {
    // A key has no position of its own: pointer and buttons stay as they were, and just the
    // modifiers change.
    host.setPointerState(host.mouseLocation(), host.pressedMouseButtons(), modifiers);
    Event e;
    e.type = type;
    e.locationInWindow = host.mouseLocation();
    e.modifierFlags = modifiers;
    e.characters = chars;
    e.charactersIgnoringModifiers = chars;
    e.keyCode = keyCode;
    return e;
}

void EventInjector::keyDown(const std::u32string& chars, unsigned short keyCode, unsigned long modifiers) {
    Event e = keyEvent(EventType::kKeyDown, chars, keyCode, modifiers);
    // Looked up at delivery, so a focus change made by keyDown decides who gets the matching
    // keyUp. The host as fallback records the event as unhandled.
    View* target = host.firstResponder() ? host.firstResponder() : &host;
    target->keyDown(e);
}

void EventInjector::keyUp(const std::u32string& chars, unsigned short keyCode, unsigned long modifiers) {
    Event e = keyEvent(EventType::kKeyUp, chars, keyCode, modifiers);
    View* target = host.firstResponder() ? host.firstResponder() : &host;
    target->keyUp(e);
}

unsigned EventInjector::dragEnter(const Point& where, const Pasteboard& pasteboard) {
    // Copied once and shared by the notices of this drag, so the caller's object need not outlive
    // the call. It is kept even when no destination is here, since a later move may reach one.
    dragPasteboard = std::make_shared<const Pasteboard>(pasteboard);
    host.setPointerState(where, host.pressedMouseButtons(), host.currentModifierFlags());
    host.dragDestination = dragDestinationAt(where);
    if (!host.dragDestination)
        return kDragOperationNone;
    return host.dragDestination->draggingEntered({where, dragPasteboard});
}

unsigned EventInjector::dragMove(const Point& where) {
    if (!dragPasteboard)
        return kDragOperationNone;
    host.setPointerState(where, host.pressedMouseButtons(), host.currentModifierFlags());
    View* target = dragDestinationAt(where);
    DraggingInfo info{where, dragPasteboard};
    // On a change the old destination is told before the new one, and the answer comes from
    // draggingEntered; draggingUpdated starts with the next move over the same view.
    if (target != host.dragDestination) {
        if (View* old = host.dragDestination) {
            host.dragDestination = nullptr;
            old->draggingExited(info);
        }
        host.dragDestination = target;
        return target ? target->draggingEntered(info) : kDragOperationNone;
    }
    return target ? target->draggingUpdated(info) : kDragOperationNone;
}

void EventInjector::dragExit() {
    if (!dragPasteboard)
        return;
    View* target = host.dragDestination;
    // The slot is emptied before the notice, and the pasteboard is released after it because the
    // notice still carries it.
    host.dragDestination = nullptr;
    if (target)
        target->draggingExited({host.mouseLocation(), dragPasteboard});
    dragPasteboard.reset();
}

bool EventInjector::drop(const Point& where) {
    if (!dragPasteboard)
        return false;
    // Moves to the drop point first, so a destination reached just now gets draggingEntered before
    // it is asked to take the drop, and its answer is the one for this point.
    unsigned operation = dragMove(where);
    View* target = host.dragDestination;
    host.dragDestination = nullptr;
    bool accepted = false;
    // A destination that answered none is told that the drag left instead, so it can end its drag
    // feedback. With no destination the drop counts as refused.
    if (target && operation != kDragOperationNone)
        accepted = target->performDragOperation({where, dragPasteboard});
    else if (target)
        target->draggingExited({where, dragPasteboard});
    dragPasteboard.reset();
    return accepted;
}

bool EventInjector::play(const ViewStep& step, const Point& at) {
    using Kind = ViewStep::Kind;
    switch (step.kind) {
    // A double click is one press with click count 2, not two presses.
    case Kind::kDown: mouseDown(at, step.right ? 1 : 0, step.modifiers, step.doubleClick ? 2 : 1); return true;
    case Kind::kMove: mouseMove(at, step.modifiers); return true;
    case Kind::kUp: mouseUp(at, step.right ? 1 : 0, step.modifiers); return true;
    case Kind::kWheel: scrollWheel(at, step.dx, step.dy, step.modifiers); return true;
    case Kind::kKey:
        keyDown(step.characters, step.keyCode, step.modifiers);
        keyUp(step.characters, step.keyCode, step.modifiers);
        return true;
    case Kind::kDrop:
        // The drop moves to the same point again, so a destination gets entered, then updated,
        // then the drop or an exit. True means that the step was played, not that the files were
        // accepted.
        dragEnter(at, Pasteboard{{}, step.paths});
        drop(at);
        return true;
    case Kind::kWait:
    case Kind::kSet:
    case Kind::kPng: break;
    }
    return false;
}

}  // namespace platform::view
