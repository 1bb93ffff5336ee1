/*
 * Streams cairo's PNG output into an atomic writer chunk by chunk; the target is put in place by
 * the final commit, and a failure before it ends in a discard.
 */
#include "Platform/graphics/PngFile.h"

namespace platform::graphics {

bool writePng(cairo_surface_t* surface, files::AtomicFile& out, std::string* error) {
    const cairo_status_t status = cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            // A failed write becomes a cairo error status, which comes back as the result checked
            // below.
            return static_cast<files::AtomicFile*>(closure)->write(data, length) ? CAIRO_STATUS_SUCCESS
                                                                                 : CAIRO_STATUS_WRITE_ERROR;
        },
        &out);
    if (status == CAIRO_STATUS_SUCCESS)
        return true;
    if (error)
        *error = "writing '" + out.target() +
                 "' failed: " + (out.reason().empty() ? std::string(cairo_status_to_string(status)) : out.reason());
    return false;
}

bool writePngFile(cairo_surface_t* surface, const std::string& path, std::string* error) {
    files::AtomicFile out;
    // When open fails, writePng is skipped.
    if (!out.open(path, error) || !writePng(surface, out, error)) {
        out.discard();
        return false;
    }
    return out.commit(error);
}

}  // namespace platform::graphics
