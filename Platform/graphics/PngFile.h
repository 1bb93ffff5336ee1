#pragma once
// PNG files of cairo image surfaces, written through the atomic writer (files::AtomicFile): a
// failed write keeps the file that was there and says why.
#include <cairo.h>

#include <string>

#include "Platform/files/AtomicFile.h"

namespace platform::graphics {

// Appends the surface as a PNG to out (open). False with "writing '<target>' failed: <reason>" in
// *error: the writer's reason (a full disk), else cairo's.
bool writePng(cairo_surface_t* surface, files::AtomicFile& out, std::string* error);

// Writes the surface as a PNG file at path: into place only once complete. False with the file and
// the reason in *error.
bool writePngFile(cairo_surface_t* surface, const std::string& path, std::string* error);

}  // namespace platform::graphics
