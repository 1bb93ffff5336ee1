#pragma once
// The golden render cases of tests/golden/cases.txt and how one is rendered: its preset is made by
// a fresh engine in this process, its input by code, and the render runs through the plug-in
// bundle and morvelin-host, as a user runs it.
//
// cases.txt, one case per block (# starts a comment):
//   case NAME                  a new case (letters, digits, '-')
//   about TEXT                 what it covers (kept in the golden file)
//   seed N                     the seed of the render and of the preset's engine (default 1)
//   seconds S                  length of the render (default 1.5)
//   input demo|silence|noise SEED|tone HZ   the input (default demo, the host's own phrase; noise:
//                              a bed of noise and tone with a burst every quarter second; tone: a
//                              loud sine with a slow tremolo)
//   preset TOKEN...            ID=VALUE sets a parameter of the preset's engine, cc:N=ID binds MIDI
//                              controller N to parameter ID, run=S processes S seconds of silence
//                              (for commands that act in the control block); may repeat
//   host OPTION...             further options of morvelin-host render (--set, --tempo, ...)
//   midi SECONDS KIND CHANNEL VALUES...   one event of the MIDI script (may repeat)
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "GoldenSummary.h"

namespace golden {

struct Case {
    std::string name;
    std::string about;
    uint32_t seed = 1;
    double seconds = 1.5;
    std::vector<std::string> input{"demo"};
    std::vector<std::string> preset;
    std::vector<std::string> host;
    std::vector<std::string> midi;
    // For tests of the seed itself: whether the render gets --seed, and variables set for it.
    bool seedOption = true;
    std::string environment;  // e.g. "TQ_RANDOM_SEED=7"
};

// gtest prints a case by its name.
void PrintTo(const Case& c, std::ostream* os);

bool parseCases(const std::string& text, std::vector<Case>& cases, std::string& error);
std::vector<Case> loadCases(const std::filesystem::path& file, std::string& error);

// The comment lines a golden file starts with.
std::vector<std::string> describe(const Case& c);

struct Tools {
    std::filesystem::path host;    // morvelin-host
    std::filesystem::path bundle;  // Morvelin.aaxplugin
};

// Renders the case into work/NAME.wav and reads it back; false with a message on failure.
bool render(const Case& c, const Tools& tools, const std::filesystem::path& work, Audio& out, std::string& error);

// Writes the preset of a fresh engine after the case's preset tokens.
bool writePreset(const Case& c, const std::filesystem::path& file, std::string& error);
// Writes the case's input (noise, tone or silence) as a 32-bit float stereo WAV at 44.1 kHz.
bool writeInput(const Case& c, const std::filesystem::path& file, std::string& error);

bool readWav(const std::filesystem::path& file, Audio& out, std::string& error);
bool writeWav(const std::filesystem::path& file, const Audio& audio, std::string& error);

}  // namespace golden
