#pragma once
// What the preset browser's lists share: the row height they read from the panel, hit bands with
// both ends included, scroll positions that map back to the row they were made from, the shown
// part of a preset name, loading a preset file into a program slot, and the calls to the plug-in
// behind the frame.
#include <string>

#include "vstgui/CPoint.h"
#include "vstgui/CRect.h"

class TQFrame;
class TQPresetBrowserView;
struct TQMidiPrgSlot;

// The panel's row height, at least 1 (the default without a panel).
long TQBrowserRowHeight(const TQPresetBrowserView* panel);

// p inside r with all four edges included.
bool TQBrowserInside(const VSTGUI::CRect& r, const VSTGUI::CPoint& p);

// The first row shown for a scroll position over span hidden rows: trunc(scroll * span).
long TQBrowserFirstRow(float scroll, long span);
// The scroll position that shows row first of span hidden rows, 0 ... 1 (0 when span <= 0). A
// quotient that would map back one row short is raised to the next float that does not.
float TQBrowserScrollForRow(long row, long span);

// True while any mouse button is held.
bool TQBrowserButtonHeld(long buttons);
// The scroll position after a wheel step of distance rows (20 times as many with Shift) from row
// first of span hidden rows; a positive distance moves toward the top.
float TQBrowserWheelScroll(long first, long span, float distance, long buttons);

// The part of a preset name after its last '/' or '\' and before the first '.' behind it.
std::string TQBrowserShownName(const std::string& name);

// Loads the preset file at path into the slot, named name. The file goes into a chunk of its own
// first: a file that does not load (missing, or of another kind, which shows a notice) leaves the
// slot's data and name as they were. True when the slot took the file.
bool TQBrowserLoadSlot(TQMidiPrgSlot& slot, const std::string& path, const std::string& name);

// Asks the host behind the frame's plug-in to refresh its display of the programs.
void TQBrowserUpdateDisplay(TQFrame* frame);
// Sends the host the request for more presets (request 51, index 101, value 1); nothing without a
// plug-in or without a host callback.
void TQBrowserAskHostForMore(TQFrame* frame);
