#pragma once
// The resource generator: draws each file of the editor's image list to its measures and writes
// it, PNG files through cairo, BMP files through the 24-bit writer.
#include <cairo.h>

#include <string>

#include "Resources/TQBitmapList.h"

struct TQArtOptions {
    // Prints each file's name and frame or cell index into its pictures, to check the layout
    // in a snapshot of the editor. Off for the bundle.
    bool debug = false;
};

// A new ARGB32 surface of the file's size with its picture; null when no painter knows the name.
cairo_surface_t* tqRenderBitmap(const TQBitmapFile& file, const TQArtOptions& options);

// Renders the file and writes it into folder under its own name, through a temporary file that
// replaces the old one only when complete. False with a message naming the file and the reason
// when it cannot.
bool tqWriteBitmap(const TQBitmapFile& file, const std::string& folder, const TQArtOptions& options,
                   std::string* error = nullptr);
