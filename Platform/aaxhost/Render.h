#pragma once
// An offline render: audio from a WAV file (or the demo input) through one plug-in instance,
// block by block, with transport, MIDI, automation and an optional chunk, to a WAV file.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "Platform/aaxhost/AudioFile.h"

namespace platform::aaxhost {

struct ParameterSetting {
    std::string id;
    double value = 0.0;
    double seconds = 0.0;  // applied at the start of the block holding this time
};

struct RenderOptions {
    std::string bundle;
    std::string input;  // empty: the demo input
    std::string output = "out.wav";
    std::string preset;  // chunk bytes handed to the plug-in before rendering
    std::string midiScript;
    std::vector<ParameterSetting> settings;
    double sampleRate = 0.0;  // 0: the input's rate (44100 for the demo)
    int block = 512;
    bool mono = false;
    double tempo = 120.0;
    bool playing = true;
    double position = 0.0;                  // quarter notes
    double loopStart = 0.0, loopEnd = 0.0;  // quarter notes; end <= start: no loop
    double seconds = -1.0;                  // < 0: the input's length
    bool progressInPlace = false;           // one line rewritten with '\r' (a terminal) or a line per step
};

// MIDI packets a render passes in one block: the most the product's adapter takes; more in one
// block are dropped and counted.
constexpr uint32_t kRenderMidiPerBlock = 256;

struct RenderSummary {
    double seconds = 0.0;
    double sampleRate = 0.0;
    int channels = 0;
    size_t blocks = 0;
    size_t midiEvents = 0;   // passed to the plug-in
    size_t midiDropped = 0;  // beyond the per-block limit
    float peak = 0.0f;
    bool finite = true;
    std::string effectName;
};

// Progress lines go to progress. On failure nothing is written to the output path.
bool render(const RenderOptions& options, std::ostream& progress, RenderSummary& summary, std::string& error);

// A sample rate as text with its fraction ("44100.5"), and the largest transport position.
std::string rateText(double hz);
std::string quarterLimitText();

class Bundle;
// The first component of the bundle's first effect with one (mono) or two channels each way.
bool pickComponent(const Bundle& bundle, bool mono, size_t& component, std::string& error);

// Whole-file helpers for chunk and script files (bounded size) and an atomic file write.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error,
                   size_t maxBytes = size_t(256) << 20);
bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

}  // namespace platform::aaxhost
