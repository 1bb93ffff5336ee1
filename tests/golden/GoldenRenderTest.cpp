// Golden renders: each case of cases.txt rendered through the plug-in bundle and morvelin-host
// must give the samples its golden file remembers. With TQ_GOLDEN_UPDATE=1 in the environment
// (scripts/golden --update) the golden files are rewritten instead.
//
// The samples of every render that matches are kept in the build folder (reference/NAME.wav), so
// that a later mismatch can name the exact first differing sample and the largest difference;
// the render that did not match is left beside it (NAME.now.wav).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "GoldenCase.h"
#include "GoldenSummary.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

const fs::path kGoldenDir = TQ_GOLDEN_DIR;
const fs::path kKeepDir = TQ_GOLDEN_KEEP_DIR;

golden::Tools tools() { return {MORVELIN_HOST_PROGRAM, MORVELIN_PRODUCT_BUNDLE}; }

bool updating() {
    const char* v = std::getenv("TQ_GOLDEN_UPDATE");
    return v && std::string(v) == "1";
}

const std::vector<golden::Case>& cases() {
    static std::string error;
    static const std::vector<golden::Case> all = golden::loadCases(kGoldenDir / "cases.txt", error);
    return all;
}

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Written under a temporary name and renamed, so a failed write keeps the old file.
void writeText(const fs::path& p, const std::string& text) {
    const fs::path temp = p.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        ASSERT_TRUE(out.good()) << "cannot write " << temp;
    }
    fs::rename(temp, p);
}

void keepReference(const golden::Case& c, const golden::Audio& audio) {
    std::error_code ec;
    fs::create_directories(kKeepDir / "reference", ec);
    std::string error;
    const fs::path temp = kKeepDir / "reference" / (c.name + ".wav.tmp");
    if (golden::writeWav(temp, audio, error))
        fs::rename(temp, kKeepDir / "reference" / (c.name + ".wav"), ec);
}

class GoldenRender : public ::testing::TestWithParam<golden::Case> {};

TEST_P(GoldenRender, SamplesMatchTheGoldenFile) {
    const golden::Case& c = GetParam();
    const fs::path work = tqtest::makeTempDir("golden");
    golden::Audio audio;
    std::string error;
    ASSERT_TRUE(golden::render(c, tools(), work, audio, error)) << error;
    const golden::Summary now = golden::summarize(audio);
    const fs::path file = kGoldenDir / (c.name + ".golden");

    if (updating()) {
        const std::string text = golden::format(now, golden::describe(c));
        if (!fs::exists(file) || readText(file) != text) {
            writeText(file, text);
            std::printf("golden: rewrote %s\n", file.c_str());
        }
        keepReference(c, audio);
        return;
    }

    ASSERT_TRUE(fs::exists(file)) << "no golden file " << file << ": run scripts/golden --update";
    golden::Summary expected;
    ASSERT_TRUE(golden::parse(readText(file), expected, error)) << file << ": " << error;
    golden::Audio reference;
    const bool haveReference = golden::readWav(kKeepDir / "reference" / (c.name + ".wav"), reference, error);
    const std::string report = golden::compare(expected, now, haveReference ? &reference : nullptr, audio);
    if (report.empty()) {
        if (!haveReference || golden::sampleHash(reference.samples) != expected.hash)
            keepReference(c, audio);
        return;
    }
    std::error_code ec;
    fs::create_directories(kKeepDir, ec);
    const fs::path kept = kKeepDir / (c.name + ".now.wav");
    golden::writeWav(kept, audio, error);
    ADD_FAILURE() << "golden render \"" << c.name << "\" (" << c.about << ") changed:\n"
                  << report << "  this render: " << kept.string() << "\n"
                  << "  if the change of sound is intended, run scripts/golden --update and say why in the commit";
}

INSTANTIATE_TEST_SUITE_P(Case, GoldenRender, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<golden::Case>& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (ch == '-')
                                     ch = '_';
                             return n;
                         });

TEST(GoldenFiles, CasesReadAndEveryGoldenFileHasItsCase) {
    std::string error;
    const auto all = golden::loadCases(kGoldenDir / "cases.txt", error);
    ASSERT_FALSE(all.empty()) << error;
    EXPECT_GE(all.size(), 15u);
    for (const auto& entry : fs::directory_iterator(kGoldenDir)) {
        if (entry.path().extension() != ".golden")
            continue;
        const std::string stem = entry.path().stem().string();
        bool found = false;
        for (const auto& c : all)
            found |= c.name == stem;
        EXPECT_TRUE(found) << entry.path() << " has no case in cases.txt";
    }
}

}  // namespace
