#pragma once
// A drawing buffer of a graph view: a bitmap of the buffer's size and an offscreen context of the
// same size that the view draws into; its image is what the view shows.
namespace VSTGUI {
class CBitmap;
class CFrame;
class COffscreenContext;
}  // namespace VSTGUI

class TQBufferAlpha {
public:
    // A transparent buffer of width x height pixels (at least 1 x 1).
    TQBufferAlpha(VSTGUI::CFrame* frame, long width, long height);
    ~TQBufferAlpha();
    TQBufferAlpha(const TQBufferAlpha&) = delete;
    TQBufferAlpha& operator=(const TQBufferAlpha&) = delete;

    VSTGUI::CBitmap* getBitmap() const { return bitmap; }
    VSTGUI::COffscreenContext* getContext() const { return context; }

private:
    VSTGUI::CBitmap* bitmap;
    VSTGUI::COffscreenContext* context;
};
