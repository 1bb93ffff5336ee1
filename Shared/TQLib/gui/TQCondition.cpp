/*
 * Answers whether the watched view is visible, and false without one.
 */
#include "gui/TQCondition.h"

#include "vstgui/CView.h"

bool TQViewVisibleCondition::isTrue() { return view && view->isVisible(); }
