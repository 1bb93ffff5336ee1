// Sample zones and the rompler: the folder import by note name, the key-velocity map and the key
// lookups, stretching and moving zones, selection, the operations over all zones, the records, the
// rompler file (save, load, refused and unwritable files) and the re-import of the samples.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/notify/Notify.h"
#include "foundation/TQChunk.h"
#include "foundation/TQLIB.h"
#include "samples/TQRompler.h"
#include "support/TestEnv.h"
#include "support/FloatBits.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

constexpr uint32_t kSampleMagic = 0xE6D0324A;

using tqtest::bitsOf;

struct Messages {
    Messages() { platform::notify::setBackend(&rec); }
    ~Messages() { platform::notify::setBackend(nullptr); }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& c : rec.calls())
            out.push_back(c.text);
        return out;
    }
    platform::notify::Recorder rec;
};

// A 16-bit WAV at 44100 Hz of the given length made by sox.
void soxTone(const fs::path& file, int frames, int channels = 1) {
    const std::string cmd = "sox -D -r 44100 -n -c " + std::to_string(channels) + " -b 16 " +
                            tqtest::shellQuote(file.string()) + " synth " + std::to_string(frames) + "s sine 440 2>&1";
    const tqtest::CommandResult r = tqtest::runCommand(cmd);
    ASSERT_EQ(r.exitCode, 0) << r.out;
}

// Fills a sample from buffers.
void fill(TQSampleData& s, const std::vector<int16_t>& left, const std::vector<int16_t>& right = {}) {
    ASSERT_TRUE(s.load(left.data(), right.empty() ? nullptr : right.data(), int(left.size()), 44100.0f));
}

std::vector<int16_t> samplesOf(const int16_t* a, int n) {
    return a ? std::vector<int16_t>(a, a + n) : std::vector<int16_t>{};
}

// The cells an object writes, through the counting and the writing pass.
std::vector<uint32_t> cellsOf(TQChunkableClass& object) {
    TQChunk c;
    object.write(c);
    const uint32_t n = c.getCursor();
    c.allocate(n);
    c.setCursor(0);
    object.write(c);
    EXPECT_EQ(c.getCursor(), n);
    std::vector<uint32_t> cells(n);
    std::memcpy(cells.data(), c.getCells(), size_t(n) * 4);
    return cells;
}

// A chunk holding the five header cells (tempo as given) and then the record, positioned at the record.
void chunkWithHeader(TQChunk& c, const std::vector<uint32_t>& record, float tempo) {
    std::vector<uint32_t> cells = {uint32_t(5 + record.size()), 0, bitsOf(tempo), bitsOf(44100.0f), 26101977};
    cells.insert(cells.end(), record.begin(), record.end());
    c.setData(cells.data(), cells.size() * 4);
    ASSERT_TRUE(c.readHeader(true));
}

struct Range {
    int low, high;
    bool operator==(const Range&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Range& r) { return os << r.low << "..." << r.high; }

std::vector<Range> keysOf(const TQRompler& r) {
    std::vector<Range> out;
    for (const auto& z : r.zones)
        out.push_back({z->lowKey, z->highKey});
    return out;
}

void addZones(TQRompler& r, const std::vector<Range>& ranges) {
    for (const Range& k : ranges)
        r.addZone(k.low, k.high, nullptr);
}

// Everything of a zone that a record carries.
struct ZoneState {
    int lowKey, highKey, lowVelocity, highVelocity, rootKey, sixth;
    float tune;
    int frames, loopStart, loopEnd;
    bool loopOn;
    float rate;
    std::vector<int16_t> left, right;
    std::string name;
    explicit ZoneState(const TQSampleZone& z)
        : lowKey(z.lowKey), highKey(z.highKey), lowVelocity(z.lowVelocity), highVelocity(z.highVelocity),
          rootKey(z.rootKey), sixth(z.sixthSetting), tune(z.tune), frames(z.sample.frames),
          loopStart(z.sample.loopStart), loopEnd(z.sample.loopEnd), loopOn(z.sample.loopOn), rate(z.sample.sampleRate),
          left(samplesOf(z.sample.left, z.sample.frames)), right(samplesOf(z.sample.right, z.sample.frames)),
          name(z.sample.name) {}
    bool operator==(const ZoneState&) const = default;
};

std::vector<ZoneState> statesOf(const TQRompler& r) {
    std::vector<ZoneState> out;
    for (const auto& z : r.zones)
        out.emplace_back(*z);
    return out;
}

// Three zones that differ in every field a record carries: a mono file, a stereo buffer with an
// odd frame count and its loop on, and a short buffer.
void fillThree(TQRompler& r, const fs::path& folder) {
    soxTone(folder / "Tone_c3.wav", 300);
    TQSampleZone* a = r.addZone(48, 50, (folder / "Tone_c3.wav").c_str());
    a->tune = -0.25f;
    TQSampleZone* b = r.addZone(51, 60, nullptr);
    std::vector<int16_t> l, rr;
    for (int i = 0; i < 101; ++i) {
        l.push_back(int16_t((i * 977) % 20000 - 10000));
        rr.push_back(int16_t(-(i * 311) % 7000));
    }
    fill(b->sample, l, rr);
    b->sample.name = "Stereo";
    b->sample.loopStart = 10;
    b->sample.loopEnd = 90;
    b->sample.loopOn = true;
    b->lowVelocity = 20;
    b->highVelocity = 100;
    b->rootKey = 55;
    b->sixthSetting = 7;
    b->tune = 1.5f;
    TQSampleZone* c = r.addZone(61, 61, nullptr);
    fill(c->sample, {1, -2, 3, -4});
    c->sample.name = "Tiny";
}

// The hand-over of the bytes of a file.
std::string bytesOf(const fs::path& p) { return tqtest::readFile(p); }

uint32_t cellAt(const std::string& bytes, size_t i) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + i * 4, 4);
    return v;
}

}  // namespace

// ---- folder import ----

TEST(RomplerImport, KeyFromTheEndOfTheFileName) {
    const struct {
        const char* name;
        int key;
    } cases[] = {
        {"Piano_c3.wav", 48},
        {"Piano_f#3.wav", 54},
        {"Piano_h3.wav", 59},
        {"Bass_c#3.wav", 49},
        {"Bass_a2.wav", 45},
        {"Bass_c-1.wav", 0},
        {"Str_g#-1.wav", 8},      // '#' and the letter before it, octave -1
        {"Lead_h9.wav", 131},     // beyond the keys: kept as named
        {"Lead_C3.wav", 48},      // upper-case letters are no notes
        {"Lead_b3.wav", 48},      // nor is b
        {"Pad_dc3.wav", 50},      // the character before the note counts too
        {"Pad_a4.loop.wav", 69},  // up to the first '.'
        {"Str_e.wav", 0},         // no octave digit
        // Names too short to hold a note: what lies before the name counts as absent.
        {"c3.wav", 48},
        {"3.wav", 48},
        {"-1.wav", 0},
        {"a.wav", 0},
        {".wav", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TQRompler::keyForFileName(c.name), c.key) << c.name;
    EXPECT_EQ(TQRompler::getValFor('h', TQRompler::adds, 8), 11);
    EXPECT_EQ(TQRompler::getValFor('h', TQRompler::adds, 6), 0);  // only the first n records
    EXPECT_EQ(TQRompler::getValFor('9', TQRompler::addsoct, 10), 120);
}

TEST(RomplerImport, FolderGivesOneKeyZonesOnTheNamedKeys) {
    const fs::path dir = tqtest::makeTempDir("import");
    soxTone(dir / "Piano_c3.wav", 200);
    soxTone(dir / "Piano_f#3.wav", 300, 2);
    soxTone(dir / "Piano_h3.wav", 400);
    soxTone(dir / "Bass_a2.WAV", 250);
    soxTone(dir / "Odd_c4.Wav", 250);                       // ends in "av": taken
    soxTone(dir / "Odd_d4.waV", 250);                       // neither "av" nor "AV" at the end: skipped
    tqtest::writeFile(dir / "Noise_c-1.wav", "not audio");  // a zone with an empty sample
    tqtest::writeFile(dir / "notes.txt", "c3");
    fs::create_directory(dir / "Sub_d3.wav");  // folders are not listed
    fs::create_directory(dir / "Sub");
    soxTone(dir / "Sub" / "Deep_e3.wav", 100);  // nor what lies in them

    TQRompler r;
    r.importByRootkeyName((dir.string() + "/").c_str());
    struct Expect {
        int key, frames;
        bool mono;
    };
    const std::map<std::string, Expect> expected = {
        {"Piano_c3", {48, 200, true}}, {"Piano_f#3", {54, 300, false}}, {"Piano_h3", {59, 400, true}},
        {"Bass_a2", {45, 250, true}},  {"Odd_c4", {60, 250, true}},     {"empty", {0, 0, true}},
    };
    ASSERT_EQ(r.getZoneCount(), 6);
    std::map<std::string, int> seen;
    for (const auto& z : r.zones) {
        SCOPED_TRACE(z->sample.name);
        const auto it = expected.find(z->sample.name);
        ASSERT_NE(it, expected.end());
        ++seen[z->sample.name];
        EXPECT_EQ(z->lowKey, it->second.key);
        EXPECT_EQ(z->highKey, it->second.key);
        EXPECT_EQ(z->rootKey, it->second.key);
        EXPECT_EQ(z->lowVelocity, 0);
        EXPECT_EQ(z->highVelocity, 127);
        EXPECT_EQ(z->tune, 0.0f);
        EXPECT_FALSE(z->selected);
        EXPECT_EQ(z->sample.frames, it->second.frames);
        EXPECT_EQ(z->sample.right == nullptr, it->second.mono);
    }
    EXPECT_EQ(seen.size(), 6u);

    // Names too short for a note in a folder whose name ends in one: only the name counts.
    const fs::path kit = tqtest::makeTempDir("kit") / "Strings_ha";
    fs::create_directory(kit);
    soxTone(kit / "3.wav", 10);
    soxTone(kit / "-1.wav", 20);
    TQRompler shortNames;
    shortNames.importByRootkeyName((kit.string() + "/").c_str());
    ASSERT_EQ(shortNames.getZoneCount(), 2);
    for (const auto& z : shortNames.zones)
        EXPECT_EQ(z->lowKey, z->sample.frames == 10 ? 48 : 0) << z->sample.name;

    TQRompler none;
    none.importByRootkeyName(nullptr);
    none.importByRootkeyName((dir.string() + "/missing/").c_str());
    EXPECT_EQ(none.getZoneCount(), 0);
}

// ---- map and lookups ----

TEST(RomplerMap, LaterZonesWinAndKeysOutsideTheMapAreLeftOut) {
    TQRompler r;
    TQSampleZone* a = r.addZone(40, 60, nullptr);
    TQSampleZone* b = r.addZone(50, 70, nullptr);
    b->lowVelocity = 64;
    TQSampleZone* high = r.addZone(125, 131, nullptr);  // as "h9" names it
    TQSampleZone* low = r.addZone(-3, 1, nullptr);      // moved below the keys
    low->lowVelocity = -5;
    low->highVelocity = 300;
    r.addZone(200, 210, nullptr);  // wholly outside
    TQSampleZone* marker = reinterpret_cast<TQSampleZone*>(&r);

    // On the heap, exactly 128 x 128 entries, so a write outside is caught.
    auto map = std::make_unique<TQSampleZone*[][128]>(128);
    for (int k = 0; k < 128; ++k)
        for (int v = 0; v < 128; ++v)
            map[k][v] = marker;
    r.createMap(map.get());
    EXPECT_EQ(map[45][100], a);
    EXPECT_EQ(map[55][10], a);
    EXPECT_EQ(map[55][64], b);  // the overlap goes to the later zone
    EXPECT_EQ(map[65][127], b);
    EXPECT_EQ(map[65][63], marker);  // held by none: untouched
    EXPECT_EQ(map[39][0], marker);
    EXPECT_EQ(map[127][0], high);
    EXPECT_EQ(map[125][127], high);
    EXPECT_EQ(map[0][0], low);
    EXPECT_EQ(map[1][127], low);
    EXPECT_EQ(map[2][0], marker);

    // The first zone in list order holds the key.
    EXPECT_EQ(r.getZoneByKey(55, 100), a);
    EXPECT_EQ(r.getZoneByKey(65, 100), b);
    EXPECT_EQ(r.getZoneByKey(65, 10), nullptr);
    EXPECT_EQ(r.getZoneByKey(55), a);
    EXPECT_EQ(r.getZoneByKey(65), b);
    EXPECT_EQ(r.getZoneByKey(127), high);
    EXPECT_EQ(r.getZoneByKey(0, 0), low);
    for (int key : {-3, -1, 128, 131, 205}) {
        EXPECT_EQ(r.getZoneByKey(key), nullptr) << key;
        EXPECT_EQ(r.getZoneByKey(key, 64), nullptr) << key;
    }
    EXPECT_EQ(r.getZoneByKey(0, -1), nullptr);
    EXPECT_EQ(r.getZoneByKey(0, 200), nullptr);
}

// Two zones over every key and velocity: the edge keys find their zone by both lookups.
TEST(RomplerMap, TheEdgeKeysFindTheirZones) {
    TQRompler r;
    TQSampleZone* low = r.addZone(0, 63, nullptr);
    TQSampleZone* high = r.addZone(64, 127, nullptr);
    struct Case {
        int key, velocity;
        TQSampleZone* zone;
    };
    for (const Case& c :
         {Case{0, 0, low}, Case{0, 127, low}, Case{126, 64, high}, Case{127, 0, high}, Case{127, 127, high}}) {
        EXPECT_EQ(r.getZoneByKey(c.key, c.velocity), c.zone) << c.key << "/" << c.velocity;
        EXPECT_EQ(r.getZoneByKey(c.key), c.zone) << c.key;
    }
}

TEST(RomplerMap, StretchingOverFreeKeys) {
    enum Op { Up, Down, Equal };
    const struct {
        const char* what;
        Op op;
        std::vector<Range> zones, expected;
    } cases[] = {
        {"up", Up, {{48, 48}, {54, 54}}, {{48, 53}, {54, 127}}},
        {"down", Down, {{48, 48}, {54, 54}}, {{0, 48}, {49, 127}}},
        {"equal", Equal, {{48, 48}, {54, 54}}, {{0, 51}, {52, 127}}},
        {"up, later zone first", Up, {{54, 54}, {48, 48}}, {{54, 127}, {48, 53}}},
        {"down, later zone first", Down, {{60, 60}, {50, 50}}, {{51, 127}, {0, 50}}},
        // Each zone sees the zones changed before it: the middle one halves the gap to the first.
        {"equal, three", Equal, {{40, 40}, {50, 50}, {60, 60}}, {{0, 45}, {46, 55}, {56, 127}}},
        {"equal, odd gap", Equal, {{10, 10}, {13, 13}}, {{0, 11}, {12, 127}}},
        {"up, overlapping", Up, {{48, 50}, {49, 49}}, {{48, 127}, {49, 49}}},
        {"up, already at the top", Up, {{100, 127}, {20, 30}}, {{100, 127}, {20, 99}}},
        {"down, from key 0", Down, {{0, 5}, {9, 9}}, {{0, 5}, {6, 127}}},
        {"down, neighbours touch", Down, {{10, 20}, {21, 30}}, {{0, 20}, {21, 127}}},
        // Keys a move took outside 0 ... 127 are neither clipped nor searched one by one.
        {"up, far below", Up, {{-2000000000, -1999999990}, {48, 48}}, {{-2000000000, 47}, {48, 127}}},
        {"down, negative low kept", Down, {{-10, -5}, {48, 48}}, {{-10, -1}, {0, 127}}},
        {"down, far above", Down, {{2000000000, 2000000000}, {48, 48}}, {{49, 2000000000}, {0, 48}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TQRompler r;
        addZones(r, c.zones);
        if (c.op == Up)
            r.mapUp();
        if (c.op == Down)
            r.mapDown();
        if (c.op == Equal)
            r.mapEqual();
        EXPECT_EQ(keysOf(r), c.expected);
    }
}

TEST(RomplerMap, MovesAndRangesApplyNoBounds) {
    TQRompler r;
    addZones(r, {{0, 10}, {120, 127}});
    r.zones[1]->rootKey = 125;
    r.moveZones(5);
    EXPECT_EQ(keysOf(r), (std::vector<Range>{{5, 15}, {125, 132}}));
    EXPECT_EQ(r.zones[0]->rootKey, 5);
    EXPECT_EQ(r.zones[1]->rootKey, 130);
    r.moveZones(-10);
    EXPECT_EQ(keysOf(r), (std::vector<Range>{{-5, 5}, {115, 122}}));
    r.moveRootNotes(-3);
    EXPECT_EQ(r.zones[0]->rootKey, -8);
    EXPECT_EQ(r.zones[1]->rootKey, 117);
    EXPECT_EQ(keysOf(r), (std::vector<Range>{{-5, 5}, {115, 122}}));
    r.addZoneRange(-1);
    EXPECT_EQ(keysOf(r), (std::vector<Range>{{-6, 5}, {114, 122}}));
    r.addZoneRange(1);
    r.addZoneRange(0);
    EXPECT_EQ(keysOf(r), (std::vector<Range>{{-6, 7}, {114, 124}}));
    // Huge moves stay within the number range.
    r.moveZones(2147483647);
    r.moveZones(2147483647);
    EXPECT_EQ(r.zones[1]->highKey, 2147483647);
}

// ---- selection, levels, loops ----

TEST(RomplerEdits, SelectionByName) {
    TQRompler r;
    for (const char* name : {"Piano_c3", "Piano_d3", "Bass_c2"})
        r.addZone(0, 0, nullptr)->sample.name = name;
    auto selected = [&] {
        std::vector<bool> s;
        for (const auto& z : r.zones)
            s.push_back(z->selected);
        return s;
    };
    r.selectByText("");
    EXPECT_EQ(selected(), (std::vector<bool>{true, true, true}));
    r.selectByText("Piano");
    EXPECT_EQ(selected(), (std::vector<bool>{true, true, false}));
    r.selectByText("_c");
    EXPECT_EQ(selected(), (std::vector<bool>{true, false, true}));
    r.selectByText("Organ");
    EXPECT_EQ(selected(), (std::vector<bool>{false, false, false}));
}

TEST(RomplerEdits, LevelsOverAllZones) {
    // Peaks 8000 and 16000: one factor 32439.33 / 16000 for both (values from python float32).
    TQRompler r;
    fill(r.addZone(0, 0, nullptr)->sample, {100, -8000, 123, 0});
    fill(r.addZone(1, 1, nullptr)->sample, {-4000, 2000}, {16000, -16000});
    r.multiNormalize();
    EXPECT_EQ(samplesOf(r.zones[0]->sample.left, 5), (std::vector<int16_t>{202, -16219, 249, 0, 202}));  // guard too
    EXPECT_EQ(samplesOf(r.zones[1]->sample.left, 2), (std::vector<int16_t>{-8109, 4054}));
    EXPECT_EQ(samplesOf(r.zones[1]->sample.right, 2), (std::vector<int16_t>{32439, -32439}));

    // Silent zones (and zones without samples) are left alone.
    TQRompler silent;
    fill(silent.addZone(0, 0, nullptr)->sample, {0, 0, 0});
    silent.addZone(1, 1, nullptr);
    silent.multiNormalize();
    silent.normalize();
    EXPECT_EQ(samplesOf(silent.zones[0]->sample.left, 4), (std::vector<int16_t>{0, 0, 0, 0}));

    // normalize takes each zone to its own peak.
    TQRompler each;
    fill(each.addZone(0, 0, nullptr)->sample, {8000, -4000});
    fill(each.addZone(1, 1, nullptr)->sample, {-16000, 1000});
    each.normalize();
    EXPECT_EQ(each.zones[0]->sample.getMax(), 32439.0f);
    EXPECT_EQ(each.zones[1]->sample.getMax(), 32439.0f);
}

TEST(RomplerEdits, LoopTuneAndCutsOverAllZones) {
    // A square wave of period 10: rising crossings at 5, 15, 25, ...
    std::vector<int16_t> square;
    for (int i = 0; i < 100; ++i)
        square.push_back(i % 10 < 5 ? -1000 : 1000);
    std::vector<int16_t> shifted(square.begin() + 2, square.end());  // crossings at 3, 13, 23, ...
    TQRompler r;
    TQSampleZone* source = r.addZone(0, 0, nullptr);
    TQSampleZone* a = r.addZone(1, 1, nullptr);
    TQSampleZone* b = r.addZone(2, 2, nullptr);
    fill(source->sample, square);
    fill(a->sample, square);
    fill(b->sample, shifted);
    for (auto& z : r.zones)
        z->sample.loopEnd = z->sample.frames;
    source->sample.loopStart = 12;
    source->sample.loopEnd = 37;
    r.setLoopAll(source);
    EXPECT_EQ(source->sample.loopStart, 12);  // the source itself is left alone
    EXPECT_EQ(source->sample.loopEnd, 37);
    EXPECT_EQ(a->sample.loopStart, 15);
    EXPECT_EQ(a->sample.loopEnd, 45);
    EXPECT_EQ(b->sample.loopStart, 13);
    EXPECT_EQ(b->sample.loopEnd, 43);
    r.setLoopAll(nullptr);

    r.setLoop(true);
    for (auto& z : r.zones)
        EXPECT_TRUE(z->sample.loopOn);
    r.setLoop(false);
    for (auto& z : r.zones)
        EXPECT_FALSE(z->sample.loopOn);
    r.setTuneAll(-0.5f);
    for (auto& z : r.zones)
        EXPECT_EQ(z->tune, -0.5f);

    // crop: every sample ends at its loop end.
    r.crop();
    EXPECT_EQ(source->sample.frames, 37);
    EXPECT_EQ(a->sample.frames, 45);
    EXPECT_EQ(b->sample.frames, 43);
    EXPECT_EQ(a->sample.framesFloat, 45.0f);
    r.cutEnd(0);
    r.cutStart(0);
    EXPECT_EQ(a->sample.frames, 45);
    r.cutEnd(5);
    EXPECT_EQ(a->sample.frames, 40);
    EXPECT_EQ(b->sample.frames, 38);
    r.addZone(3, 3, nullptr);  // an empty zone is skipped by the cuts
    r.cutStart(3);
    EXPECT_EQ(a->sample.frames, 37);
    EXPECT_EQ(samplesOf(a->sample.left, 3), (std::vector<int16_t>{-1000, -1000, 1000}));
    EXPECT_EQ(r.zones[3]->sample.frames, 0);

    // xfade: each sample whose loop does not fit shows its own message.
    Messages m;
    r.xfade(4);
    EXPECT_EQ(m.texts().size(), 1u);  // only the empty zone's loop does not fit
}

// ---- records ----

TEST(RomplerRecord, ZoneAndRomplerRecordsRoundTrip) {
    TQRompler r;
    fillThree(r, tqtest::makeTempDir("record"));
    r.setZonesToChunkSave(true);

    // A zone record: the six ints and the tune, then the sample's own record.
    const TQSampleZone& b = *r.zones[1];
    const std::vector<uint32_t> zoneCells = cellsOf(*r.zones[1]);
    const std::vector<uint32_t> head = {51, 60, 20, 100, 55, 7, bitsOf(1.5f)};
    ASSERT_GT(zoneCells.size(), 7u);
    EXPECT_EQ(std::vector<uint32_t>(zoneCells.begin(), zoneCells.begin() + 7), head);
    EXPECT_EQ(std::vector<uint32_t>(zoneCells.begin() + 7, zoneCells.end()), cellsOf(r.zones[1]->sample));
    EXPECT_EQ(zoneCells[7], kSampleMagic);
    EXPECT_EQ(zoneCells[10], 1u);  // store audio

    // The rompler record: the count and the zone records in list order.
    const std::vector<uint32_t> cells = cellsOf(r);
    std::vector<uint32_t> expected = {3};
    for (auto& z : r.zones) {
        const std::vector<uint32_t> one = cellsOf(*z);
        expected.insert(expected.end(), one.begin(), one.end());
    }
    EXPECT_EQ(cells, expected);

    TQRompler back;
    back.addZone(1, 2, nullptr);  // replaced by the read
    TQChunk c;
    chunkWithHeader(c, cells, 120.0f);
    EXPECT_EQ(back.read(c, false), 1);
    EXPECT_EQ(c.getCursor(), 5 + cells.size());
    EXPECT_EQ(statesOf(back), statesOf(r));
    EXPECT_EQ(back.zones[1]->lowVelocity, b.lowVelocity);
    EXPECT_FALSE(back.fileFlag);  // tempo 120.0
    for (auto& z : back.zones)
        EXPECT_FALSE(z->sample.storeAudio);

    // The file flag is whether the header's tempo is 1.0.
    for (const float tempo : {1.0f, 0.0f, 120.0f, 1.0001f}) {
        TQChunk t;
        chunkWithHeader(t, cells, tempo);
        back.fileFlag = !(tempo == 1.0f);
        EXPECT_EQ(back.read(t, false), 1);
        EXPECT_EQ(back.fileFlag, tempo == 1.0f) << tempo;
    }

    // loadTQRom on a chunk appends; a skipping read leaves the zones and consumes the same cells.
    TQChunk again;
    chunkWithHeader(again, cells, 120.0f);
    EXPECT_EQ(back.loadTQRom(again, false), 1);
    EXPECT_EQ(back.getZoneCount(), 6);
    std::vector<uint32_t> followed = cells;
    followed.push_back(0xC0FFEE);
    TQChunk skipped;
    chunkWithHeader(skipped, followed, 120.0f);
    const auto before = statesOf(back);
    EXPECT_EQ(back.read(skipped, true), 1);
    EXPECT_EQ(statesOf(back), before);
    EXPECT_EQ(skipped.getCursor(), 5 + cells.size());
    EXPECT_EQ(uint32_t(skipped.getInt()), 0xC0FFEEu);

    // No zones: a count of 0 (or below) clears the rompler.
    for (const uint32_t count : {0u, uint32_t(-4)}) {
        TQChunk none;
        chunkWithHeader(none, {count}, 120.0f);
        EXPECT_EQ(back.read(none, false), 1);
        EXPECT_EQ(back.getZoneCount(), 0);
        back.addZone(0, 0, nullptr);
    }
}

TEST(RomplerRecord, MissingSampleFileKeepsTheZoneAndDamagedRecordsChangeNothing) {
    const fs::path dir = tqtest::makeTempDir("missing");
    TQRompler r;
    fillThree(r, dir);
    r.setZonesToChunkSave(true);
    r.zones[0]->sample.storeAudio = false;  // the first zone names its file
    const std::vector<uint32_t> cells = cellsOf(r);
    fs::remove(dir / "Tone_c3.wav");
    {
        Messages m;
        TQRompler back;
        TQChunk c;
        chunkWithHeader(c, cells, 120.0f);
        EXPECT_EQ(back.read(c, false), 1);
        EXPECT_EQ(m.texts(), (std::vector<std::string>{"TODO CHUNK ERROR"}));
        ASSERT_EQ(back.getZoneCount(), 3);
        EXPECT_EQ(back.zones[0]->sample.frames, 0);
        EXPECT_EQ(back.zones[0]->sample.path, (dir / "Tone_c3.wav").string());
        EXPECT_EQ(back.zones[0]->lowKey, 48);
        EXPECT_EQ(back.zones[0]->tune, -0.25f);
        EXPECT_EQ(back.zones[1]->sample.frames, 101);
    }

    // A count beyond the zones that follow, or a record cut short: refused at the first zone that
    // does not fit, without creating zones for the count and without changing the rompler.
    r.setZonesToChunkSave(true);
    std::vector<uint32_t> good = cellsOf(r);
    std::vector<std::vector<uint32_t>> damaged;
    for (const uint32_t count : {4u, 1000000000u, 0x7FFFFFFFu}) {
        std::vector<uint32_t> d = good;
        d[0] = count;
        damaged.push_back(d);
    }
    damaged.push_back(std::vector<uint32_t>(good.begin(), good.end() - 3));
    damaged.push_back(std::vector<uint32_t>(good.begin(), good.begin() + 5));
    damaged.push_back({});
    for (size_t k = 0; k < damaged.size(); ++k) {
        SCOPED_TRACE(k);
        TQRompler back;
        fillThree(back, tqtest::makeTempDir("damaged"));
        back.fileFlag = true;
        const auto before = statesOf(back);
        for (const bool skip : {false, true}) {
            TQChunk c;
            chunkWithHeader(c, damaged[k], 120.0f);
            EXPECT_EQ(back.read(c, skip), TQRompler::kReadRefused);
            TQChunk d;
            chunkWithHeader(d, damaged[k], 120.0f);
            EXPECT_EQ(back.loadTQRom(d, skip), TQRompler::kReadRefused);
            EXPECT_EQ(statesOf(back), before);
            EXPECT_TRUE(back.fileFlag);
        }
    }
}

// ---- the rompler file ----

TEST(RomplerFile, SaveAndLoadKeepEveryZone) {
    const fs::path dir = tqtest::makeTempDir("file");
    TQLIB::setPresetVersion(9);
    TQRompler r;
    fillThree(r, dir);
    for (const bool flag : {true, false}) {
        SCOPED_TRACE(flag);
        r.fileFlag = flag;
        const fs::path file = dir / (flag ? "Grand Piano.tqr" : "Other.x.tqr");
        ASSERT_TRUE(r.saveTQRom(file.c_str()));
        for (auto& z : r.zones)
            EXPECT_FALSE(z->sample.storeAudio);

        // The header, and cell 0 = the file's size / 4.
        const std::string bytes = bytesOf(file);
        ASSERT_EQ(bytes.size() % 4, 0u);
        EXPECT_EQ(cellAt(bytes, 0), bytes.size() / 4);
        EXPECT_EQ(cellAt(bytes, 1), 9u);
        EXPECT_EQ(cellAt(bytes, 2), bitsOf(flag ? 1.0f : 0.0f));
        EXPECT_EQ(cellAt(bytes, 3), bitsOf(44100.0f));
        EXPECT_EQ(cellAt(bytes, 4), 26101977u);
        r.setZonesToChunkSave(true);
        std::vector<uint32_t> record = cellsOf(r);
        r.setZonesToChunkSave(false);
        ASSERT_EQ(bytes.size(), (5 + record.size()) * 4);
        EXPECT_EQ(std::memcmp(bytes.data() + 20, record.data(), record.size() * 4), 0);

        TQRompler back;
        back.fileFlag = !flag;
        back.addZone(3, 4, nullptr);
        ASSERT_TRUE(back.loadTQRom(file.c_str()));
        EXPECT_EQ(statesOf(back), statesOf(r));
        EXPECT_EQ(back.fileFlag, flag);
        EXPECT_EQ(back.name, flag ? "Grand Piano" : "Other.x");
        EXPECT_STREQ(back.getPresetNamePtr(), back.name.c_str());
    }
    // No temporary files are left beside the saved ones.
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir))
        files += e.path().extension() == ".tqr";
    EXPECT_EQ(files, 2);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
}

TEST(RomplerFile, FilesThatCannotBeReadChangeNothing) {
    const fs::path dir = tqtest::makeTempDir("refused");
    TQRompler good;
    fillThree(good, dir);
    const fs::path file = dir / "Good.tqr";
    ASSERT_TRUE(good.saveTQRom(file.c_str()));
    const std::string bytes = bytesOf(file);

    std::string hugeCount = bytes;
    const uint32_t huge = 0x7FFFFFFF;
    std::memcpy(hugeCount.data() + 20, &huge, 4);
    std::string sizeCellSmall = bytes;  // the size cell ends the data inside the second zone
    const uint32_t cut = 5 + 1 + 7 + 20;
    std::memcpy(sizeCellSmall.data(), &cut, 4);
    std::string otherMagic = bytes;
    const uint32_t described = 26101978;
    std::memcpy(otherMagic.data() + 16, &described, 4);
    const struct {
        const char* name;
        std::string bytes;
        bool invalidFormat;  // the chunk reader's own message comes first
    } cases[] = {
        {"cut.tqr", bytes.substr(0, bytes.size() / 2), true},
        {"count.tqr", hugeCount, false},
        {"size.tqr", sizeCellSmall, false},
        {"described.tqr", otherMagic, false},
        {"short.tqr", bytes.substr(0, 12), false},
        {"sound.wav", "RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x44\xac\0\0\x88\x58\x01\0\x02\0\x10\0data\0\0\0\0"s,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tqtest::writeFile(dir / c.name, c.bytes);
        TQRompler r;
        fillThree(r, tqtest::makeTempDir("target"));
        r.name = "Mine";
        r.fileFlag = true;
        const auto before = statesOf(r);
        Messages m;
        EXPECT_FALSE(r.loadTQRom((dir / c.name).c_str()));
        const std::vector<std::string> texts = m.texts();
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.back(), "loading ROM file from " + (dir / c.name).string() + " failed");
        EXPECT_EQ(texts.size(), c.invalidFormat ? 2u : 1u);
        EXPECT_EQ(statesOf(r), before);
        EXPECT_EQ(r.name, "Mine");
        EXPECT_TRUE(r.fileFlag);
    }
    // A missing file, a folder and no path at all.
    TQRompler r;
    fillThree(r, tqtest::makeTempDir("target"));
    const auto before = statesOf(r);
    for (const std::string& missing : {(dir / "none.tqr").string(), dir.string()}) {
        Messages m;
        EXPECT_FALSE(r.loadTQRom(missing.c_str()));
        EXPECT_EQ(m.texts(), (std::vector<std::string>{"loading ROM file from " + missing + " failed"}));
    }
    Messages m;
    EXPECT_FALSE(r.loadTQRom(nullptr));
    EXPECT_EQ(m.texts(), (std::vector<std::string>{"loading ROM file from  failed"}));
    EXPECT_EQ(statesOf(r), before);
}

TEST(RomplerFile, FailedSaveKeepsTheOldFile) {
    const fs::path dir = tqtest::makeTempDir("unwritable");
    TQRompler r;
    fillThree(r, dir);
    std::vector<int16_t> longer(3000, 1000);
    fill(r.addZone(70, 80, nullptr)->sample, longer);
    const fs::path file = dir / "Keep.tqr";
    tqtest::writeFile(file, "the old file");
    auto flagsClear = [&] {
        for (auto& z : r.zones)
            if (z->sample.storeAudio)
                return false;
        return true;
    };
    auto onlyTheOldFile = [&] {
        EXPECT_EQ(bytesOf(file), "the old file");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);  // and the tone
    };

    // A folder without write rights (root writes anyway: then this part shows nothing).
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    if (::access(dir.c_str(), W_OK) != 0) {
        EXPECT_FALSE(r.saveTQRom(file.c_str()));
        EXPECT_TRUE(flagsClear());
        onlyTheOldFile();
    }
    fs::permissions(dir, fs::perms::owner_all);

    // A write that fails on the way: the file may not grow beyond 2000 bytes.
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 2000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = r.saveTQRom(file.c_str());
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(flagsClear());
    onlyTheOldFile();

    // A folder that does not exist, and no path.
    EXPECT_FALSE(r.saveTQRom((dir / "no" / "x.tqr").c_str()));
    EXPECT_FALSE(r.saveTQRom(nullptr));
    EXPECT_TRUE(flagsClear());
    onlyTheOldFile();
}

// ---- samples as files ----

TEST(RomplerFiles, ExtractAndReload) {
    const fs::path dir = tqtest::makeTempDir("extract");
    TQRompler r;
    for (const char* name : {"Alpha", "Beta", "Gamma"}) {
        TQSampleZone* z = r.addZone(0, 0, nullptr);
        std::vector<int16_t> v;
        for (int i = 0; i < 50; ++i)
            v.push_back(int16_t(i * 100 * (name[0] - 'A' + 1)));
        fill(z->sample, v);
        z->sample.name = name;
    }
    EXPECT_EQ(r.extractFiles(dir.c_str()), 3);
    for (const char* name : {"Alpha", "Beta", "Gamma"})
        EXPECT_TRUE(fs::exists(dir / (std::string(name) + ".wav")));
    EXPECT_EQ(r.extractFiles((dir / "none").c_str()), 0);

    // Found as ".wav" and as ".WAV"; Gamma is gone under every spelling.
    fs::rename(dir / "Beta.wav", dir / "Beta.WAV");
    fs::remove(dir / "Gamma.wav");
    for (auto& z : r.zones)
        ASSERT_TRUE(z->sample.clear());
    r.zones[0]->sample.name = "Alpha";
    r.zones[1]->sample.name = "Beta";
    r.zones[2]->sample.name = "Gamma";
    for (const std::string& folder : {dir.string(), dir.string() + "/"}) {
        std::string missing = "before\n";
        r.reaload(folder.c_str(), missing);
        EXPECT_EQ(missing, "before\n" + dir.string() + "/Gamma.WAV\n");
        EXPECT_EQ(r.zones[0]->sample.frames, 50);
        EXPECT_EQ(r.zones[1]->sample.frames, 50);
        EXPECT_EQ(r.zones[1]->sample.name, "Beta");
        // 2000 / 32768 written as x 32767 (1999), read back as 1999 / 32768 x 32767.
        EXPECT_EQ(r.zones[1]->sample.left[10], 1998);
        EXPECT_EQ(r.zones[2]->sample.frames, 0);
    }
}

TEST(RomplerZones, AddDeleteClear) {
    TQRompler r;
    EXPECT_EQ(r.kind, 3);
    EXPECT_EQ(r.name, "Default");
    EXPECT_FALSE(r.fileFlag);
    TQSampleZone* a = r.addZone(10, 20, nullptr);
    EXPECT_EQ(a->kind, 2);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 32, 0u);
    EXPECT_EQ(a->rootKey, 10);
    EXPECT_EQ(a->sample.frames, 0);
    TQSampleZone* b = r.addZone(30, 40, "/no/such/file.wav");  // a failed load leaves an empty sample
    EXPECT_EQ(b->sample.left, nullptr);
    TQRompler other;
    TQSampleZone* foreign = other.addZone(0, 0, nullptr);
    r.delZone(foreign);
    r.delZone(nullptr);
    EXPECT_EQ(r.getZoneCount(), 2);
    r.delZone(a);
    ASSERT_EQ(r.getZoneCount(), 1);
    EXPECT_EQ(r.getZone(0), b);
    EXPECT_EQ(r.getZone(1), nullptr);
    r.clear();
    EXPECT_EQ(r.getZoneCount(), 0);
    r.setPresetName("Strings");
    EXPECT_STREQ(r.getPresetNamePtr(), "Strings");
    EXPECT_EQ(r.getPresetFolderPtr(), nullptr);
}
