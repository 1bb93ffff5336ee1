#include "graphviews/TQBufferAlpha.h"

#include <algorithm>

#include "vstgui/CBitmap.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;

TQBufferAlpha::TQBufferAlpha(CFrame* frame, long width, long height) {
    width = std::max(1L, width);
    height = std::max(1L, height);
    bitmap = frame ? new CBitmap(*frame, width, height) : nullptr;
    context = new COffscreenContext(frame, width, height, kTransparentCColor);
}

TQBufferAlpha::~TQBufferAlpha() {
    if (context)
        context->forget();
    if (bitmap)
        bitmap->forget();
}
