/*
 * Turns one row of the image list into a finished file. The name selects a painter, which is
 * called once per cell with the origin and clip moved to that cell, all on one ARGB32 surface. The
 * extension then decides between the 24-bit BMP encoder and PNG, and the alpha flag decides
 * whether a PNG is first flattened onto black. The bytes go through an atomic file, so a failure
 * at any step leaves the previous file in place.
 */
#include "Resources/TQArtwork.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "Platform/files/AtomicFile.h"
#include "Platform/graphics/PngFile.h"
#include "Resources/TQArtPainter.h"
#include "Resources/TQArtParts.h"
#include "Resources/TQBmpWriter.h"

namespace {

// One row of the lookup table. A name ending in a blank matches as a prefix, any other as a whole.
struct Family {
    const char* name;  // a whole name, or a prefix ending in a blank
    TQArtPainter painter;
};

// Whole names first, then prefixes; the first match wins.
constexpr Family kFamilies[] = {
    {"background.bmp", tqPaintWindow},
    {"BG About@2x.png", tqPaintAboutPanel},
    {"BG Flight.png", tqPaintFlightPanel},
    {"BG Orbiter Lower.png", tqPaintOrbiterLower},
    {"BG Orbiter Main.png", tqPaintOrbiterMain},
    {"BG Orbiter.bmp", tqPaintOrbiterPage},
    {"BG Random Assign.png", tqPaintRandomAssign},
    {"BG Sequencer.png", tqPaintSequencerPanel},
    {"BG Settings.png", tqPaintSettingsPanel},
    {"BG Value.BMP", tqPaintCover},
    {"BTN Env Shape.png", tqPaintDisplayStrip},
    {"BTN Filter Type.png", tqPaintDisplayStrip},
    {"FDR Buffer Size.png", tqPaintDisplayStrip},
    {"FDR Mod Warp.png", tqPaintMarker},
    {"FDR Seq Loop Length.png", tqPaintMarker},
    {"FDR Seq Loop Step.png", tqPaintMarker},
    {"IND Anim KNB Mask@2x.png", tqPaintModulationMask},
    {"KNB@2x.png", tqPaintKnob},
    {"KNB Cover Orb.bmp", tqPaintCover},
    {"KNB Pos Off.bmp", tqPaintCover},
    {"MTR Dry-Wet@2x.png", tqPaintLevelRing},
    {"MTR Pan@2x.png", tqPaintDisplayStrip},
    {"no.png", tqPaintNothing},
    {"Orb Speed Frame.png", tqPaintMarker},
    {"overtMod.bmp", tqPaintCover},
    {"Grain Cut@2x.png", tqPaintAnimation},
    {"Grain@2x.png", tqPaintAnimation},
    {"Reel@2x.png", tqPaintAnimation},
    {"Trigger Detector Select.png", tqPaintMarker},
    {"Trigger Detector BTN Auto.png", tqPaintButton},
    {"BG Popup ", tqPaintPopupPiece},
    {"BTN ", tqPaintButton},
    {"ICO ", tqPaintIcon},
    {"IND Anim KNB ", tqPaintModulationRing},
    {"KNB ", tqPaintKnob},
    {"MNU ", tqPaintDisplayStrip},
    {"MTR FX-Level ", tqPaintLevelRing},
    {"MTR Orb ", tqPaintLevelBar},
    {"OVR ", tqPaintCover},
    {"Wheel ", tqPaintAnimation},
};

// When s is shorter than the prefix, substr yields all of s and the comparison fails, so short
// names need no test.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Runs after the painter within the same clip, so the label lies on top of the picture and is cut
// at the cell's edge.
void debugLabel(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell) {
    char text[160];
    if (file.kind == TQBitmapKind::Background || file.kind == TQBitmapKind::Picture)
        std::snprintf(text, sizeof text, "%s", file.name);
    else
        std::snprintf(text, sizeof text, "%s %d", file.name, cell.index);
    const double size = cell.height < 20 ? 7 : 9;
    const double w = tqart::captionWidth(text, size);
    cairo_rectangle(cr, 0, 0, w + 4, size + 3);
    tqart::setColour(cr, tqart::rgb(0, 0, 0), 0.6);
    cairo_fill(cr);
    // The caption is placed by its middle: with a width of 40 it is centred at 22 and fills 2 to
    // 42 of the 44-pixel plate.
    tqart::caption(cr, text, 2 + w / 2, size, size, tqart::rgb(255, 64, 255));
}

}  // namespace

TQArtPainter tqArtPainterFor(const char* name) {
    const TQBitmapFile* file = nullptr;
    const int row = tqbitmaps::rowOf(name);
    if (row >= 0)
        file = &kTQBitmapFiles[row];
    // Sheets are settled by their kind before the table is read; a sheet whose name starts with a
    // prefix such as "BTN " would otherwise get that family's painter.
    if (file && file->kind == TQBitmapKind::Sheet)
        return tqPaintSheet;
    for (const Family& f : kFamilies) {
        const std::string_view family = f.name;
        if (family == name || (family.back() == ' ' && startsWith(name, family)))
            return f.painter;
    }
    return nullptr;
}

// Returns a surface that the caller must destroy, or null for an unknown name, an empty size or a
// cairo error.
cairo_surface_t* tqRenderBitmap(const TQBitmapFile& file, const TQArtOptions& options) {
    const TQArtPainter painter = tqArtPainterFor(file.name);
    if (!painter || file.width <= 0 || file.height <= 0)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, file.width, file.height);
    // Cairo reports failure through the status of a surface object, not through null, and that
    // object is released too.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
    const bool single = file.kind == TQBitmapKind::Background || file.kind == TQBitmapKind::Picture;
    // Backgrounds and pictures are drawn as one cell of the file's full size.
    const int columns = single ? 1 : file.columns, rows = single ? 1 : file.rows;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            // In a grid of 2 columns, column 1 of row 3 has index 7; in a strip the index equals
            // the frame.
            const TQArtCell cell{row * columns + column, column, row, double(single ? file.width : file.cellWidth),
                                 double(single ? file.height : file.cellHeight)};
            cairo_save(cr);
            cairo_translate(cr, column * cell.width, row * cell.height);
            cairo_rectangle(cr, 0, 0, cell.width, cell.height);
            cairo_clip(cr);
            // The painter starts without a current point, so its first arc gets no line leading
            // into it.
            cairo_new_path(cr);
            painter(cr, file, cell);
            if (options.debug)
                debugLabel(cr, file, cell);
            cairo_restore(cr);
        }
    }
    // A cairo context keeps its first error, so one check covers all cells.
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    // Pending drawing must reach the pixels before the writers read them directly.
    cairo_surface_flush(surface);
    if (!ok) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return surface;
}

namespace {

// Always returns false, so a caller can report and return in one statement. The error pointer may
// be null.
bool fail(std::string* error, std::string message) {
    if (error)
        *error = std::move(message);
    return false;
}

bool isBmpName(std::string_view name) {
    if (name.size() < 4)
        return false;
    std::string ext(name.substr(name.size() - 4));
    // Folds the case, since the list has both ".bmp" and ".BMP".
    for (char& c : ext)
        c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext == ".bmp";
}

// PNG without an alpha channel: the picture on black in cairo's 24-bit format.
cairo_surface_t* opaqueCopy(cairo_surface_t* surface) {
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(copy);
    // The black ground comes first; half-transparent pixels then blend into it and come out
    // darker. The caller destroys the copy.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(copy);
    return copy;
}

}  // namespace

bool tqWriteBitmap(const TQBitmapFile& file, const std::string& folder, const TQArtOptions& options,
                   std::string* error) {
    cairo_surface_t* surface = tqRenderBitmap(file, options);
    if (!surface)
        return fail(error, std::string("cannot draw ") + file.name);
    const std::string path = folder + "/" + file.name;
    platform::files::AtomicFile out;
    std::string why;
    bool written = out.open(path, &why);
    if (written && isBmpName(file.name)) {
        const std::vector<std::uint8_t> bytes =
            tqEncodeBmp24(cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
                          cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface));
        // An empty result is how the encoder's failure is recognised here; without this test an
        // empty file would be committed.
        if (bytes.empty()) {
            why = "cannot encode " + path;
            written = false;
        } else {
            written = out.write(bytes.data(), bytes.size(), &why);
        }
    } else if (written) {
        cairo_surface_t* copy = file.alpha ? nullptr : opaqueCopy(surface);
        written = platform::graphics::writePng(copy ? copy : surface, out, &why);
        if (copy)
            cairo_surface_destroy(copy);
    }
    // The encoded bytes have been handed to the file by now, so the pixels are no longer needed,
    // whatever the commit brings.
    cairo_surface_destroy(surface);
    // The old file stays unless the new one is complete.
    if (!written || !out.commit(&why)) {
        out.discard();
        return fail(error, why);
    }
    return true;
}
