#pragma once
// The painters of the resource generator, one per family of files. A painter draws one cell of
// a file (a frame of a strip, a cell of a grid or sheet, or the whole picture) into a cairo
// context whose origin is the cell's top-left corner and whose clip is the cell.
#include <cairo.h>

#include "Resources/TQBitmapList.h"

struct TQArtCell {
    int index;  // frame of a strip, or column + row x columns
    int column;
    int row;
    double width;
    double height;
};

using TQArtPainter = void (*)(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell);

// The painter of a file name; null for a name of no family.
TQArtPainter tqArtPainterFor(const char* name);

// Families (TQArtBackgrounds.cpp).
void tqPaintWindow(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell);
void tqPaintOrbiterPage(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell);
void tqPaintOrbiterMain(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell);
void tqPaintOrbiterLower(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell);
void tqPaintFlightPanel(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell);
void tqPaintRandomAssign(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell);
void tqPaintSequencerPanel(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell);
void tqPaintSettingsPanel(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell);
void tqPaintAboutPanel(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell);
void tqPaintPopupPiece(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell);
void tqPaintCover(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell);

// Knobs, rings and meters (TQArtDials.cpp).
void tqPaintKnob(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell);
void tqPaintModulationRing(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell);
void tqPaintModulationMask(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell);
void tqPaintLevelRing(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell);
void tqPaintLevelBar(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell);
void tqPaintAnimation(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell);

// Buttons, tabs, lamps, icons and small pictures (TQArtButtons.cpp).
void tqPaintButton(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell);
void tqPaintIcon(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell);
void tqPaintDisplayStrip(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell);
void tqPaintMarker(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell);
void tqPaintNothing(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell);

// Sprite sheets (TQArtSheets.cpp).
void tqPaintSheet(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell);
