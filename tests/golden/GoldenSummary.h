#pragma once
// The summary a golden render keeps of its audio: a hash of every sample plus, per channel and
// 50 ms window, the RMS level and a hash of the window's samples. The comparison names the first
// differing sample and the largest difference when the golden render's own samples are at hand,
// and the windows that moved in any case.
#include <cstdint>
#include <string>
#include <vector>

namespace golden {

struct Audio {
    int channels = 0;
    int rate = 0;
    std::vector<float> samples;  // interleaved
    size_t frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
};

struct Summary {
    size_t frames = 0;
    int channels = 0;
    int rate = 0;
    uint64_t hash = 0;
    size_t windowFrames = 0;
    std::vector<std::vector<double>> rms;           // [channel][window]
    std::vector<std::vector<uint32_t>> windowHash;  // [channel][window]
    size_t windows() const { return rms.empty() ? 0 : rms.front().size(); }
};

// FNV-1a over the little-endian bytes of the samples, in their interleaved order.
uint64_t sampleHash(const std::vector<float>& samples);

Summary summarize(const Audio& audio);

// The text of a golden file: comment lines (each prefixed with "# "), then the summary.
std::string format(const Summary& s, const std::vector<std::string>& comments);
// Reads what format wrote; comment lines are skipped. False with a message when malformed.
bool parse(const std::string& text, Summary& s, std::string& error);

// Empty when the renders are the same; otherwise a report of what changed. reference, when not
// null, holds the golden render's own samples (its hash must match golden.hash).
std::string compare(const Summary& golden, const Summary& now, const Audio* reference, const Audio& current);

}  // namespace golden
