#include "Plugin/TQRawBlit.h"

TQRawBlit::TQRawBlit(long w, long h) {
    if (w != 0 || h != 0) {
        width = (w / 4) * 4 + 4;
        height = h;
        pixelCount = static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
    }
}

// The offscreen context is made by the first draw, which the view framework provides; until
// then there is nothing to release.
TQRawBlit::~TQRawBlit() {
    pixels = nullptr;
    offscreen = nullptr;
    width = height = 0;
    pixelCount = 0;
}
