#pragma once
// The bitmap keyboards' test geometry: white keys 10 pixels wide over a view 100 high (4 frames
// of 100 in the white bitmaps), black keys 6 wide and 60 high centred on the white keys' borders
// (4 frames of 60), 4 octaves from base 36. A press at (x, y) of white key j takes x = 10 j + 5.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Platform/graphics/RecordingContext.h"
#include "Shared/TQLib/gui/GuiSupport.h"
#include "models/TQKeyboardNoteBuffer.h"
#include "models/views/TQKeyboardKeys.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

namespace keyboardtest {

using VSTGUI::CPoint;
using VSTGUI::CRect;

// clang-format off
inline const CRect kBlackKeys[5] = {{7, 0, 13, 60}, {17, 0, 23, 60}, {37, 0, 43, 60},
                                    {47, 0, 53, 60}, {57, 0, 63, 60}};
// clang-format on

// Remembers every press it is told of as "note velocity latched".
struct Observer : TQKeyboardNoteObserver {
    void notePressed(unsigned long note, int velocity, bool latched) override {
        heard.push_back(std::to_string(note) + " " + std::to_string(velocity) + (latched ? " latched" : ""));
    }
    std::vector<std::string> heard;
};

// The note-on entries of the buffer as "note/velocity".
inline std::vector<std::string> ons(const TQKeyboardNoteBuffer& b) {
    std::vector<std::string> out;
    for (uint32_t e : b.noteOns)
        out.push_back(std::to_string(e & 0xFFFF) + "/" + std::to_string(e >> 16));
    return out;
}
inline std::vector<int32_t> offs(const TQKeyboardNoteBuffer& b) { return b.noteOffs; }

// The engine's pass: every queued note is handed over and forgotten.
inline void consume(TQKeyboardNoteBuffer& b) {
    b.consume([](int, int) {}, [](int) {});
}

// A frame for the bitmaps and the views, the shared note buffer and the key bitmaps.
struct Keys : guitest::Scene {
    TQKeyboardNoteBuffer buffer;
    Observer observer;
    guitest::TagValueRecorder heard;
    float base = 36.0f;
    VSTGUI::CBitmap* white[3] = {new VSTGUI::CBitmap(*frame, 10, 400), new VSTGUI::CBitmap(*frame, 10, 400),
                                 new VSTGUI::CBitmap(*frame, 10, 400)};
    VSTGUI::CBitmap* black = new VSTGUI::CBitmap(*frame, 6, 240);
    platform::graphics::RecordingContext recording;
    VSTGUI::CDrawContext context{nullptr, &recording, nullptr};

    ~Keys() {
        for (auto* b : white)
            b->forget();
        black->forget();
    }
    // Hands the buffer's notes to the engine, as if it held them from now on.
    void sound(std::initializer_list<long> notes) {
        for (long n : notes)
            buffer.setHeld(n, true);
    }
    // What one draw blits: for each image width (10 white, 6 black), left edge -> frame.
    template <class View>
    std::map<int, std::map<long, long>> frames(View& view) {
        recording.clear();
        view.draw(&context);
        std::map<int, std::map<long, long>> out;
        for (const std::string& line : recording.calls()) {
            double w, h, x, y;
            if (std::sscanf(line.c_str(), "drawImage %lf %lf %lf %lf", &w, &h, &x, &y) == 4)
                out[int(w)][long(x)] = long(-y) / (w == 10 ? 100 : 60);
        }
        return out;
    }
};

}  // namespace keyboardtest
