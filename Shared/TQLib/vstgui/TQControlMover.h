#pragma once
// A list of controls that non-GUI code slides by a common pixel offset and shows or hides
// together; the editor registers the controls when it opens. Runs on the main thread.
#include <cstdint>
#include <vector>

class TQControl;

// One registered control with its resting position.
struct TQCtrlPos {
    TQControl* control = nullptr;
    int64_t x = 0;
    int64_t y = 0;
    bool owned = false;
};

class TQControlMover {
public:
    // Mode 1: hiding (or moving) a control also marks its frame dirty.
    explicit TQControlMover(int mode_ = 0) : mode(mode_) {}

    void setOffset(int ox, int oy) {
        offsetX = static_cast<float>(ox);
        offsetY = static_cast<float>(oy);
    }

    // Stores a new position when it differs from the stored one (registered controls follow);
    // a visibility of 0 or more is stored (above 0 shows, 0 hides); a negative one (or NaN)
    // leaves the stored visibility alone.
    void checkUpdate(float newX, float newY, float newVisibility);
    // Stores the visibility unconditionally and shows (above 0) or hides the controls.
    void checkUpdateVisiblityOnly(float newVisibility);

    float x = 0.0f;
    float y = 0.0f;
    float visibility = 1.0f;
    std::vector<TQCtrlPos> controls;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    int mode = 0;
};
