// The engine's preset chunk, preset files, host chunks and programs.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/dialogs/Dialogs.h"
#include "Platform/notify/Notify.h"
#include "Platform/runloop/MainQueue.h"
#include "Platform/runloop/Sleeper.h"
#include "TQUniClientTestHost.h"
#include "foundation/TQChunkBank.h"
#include "foundation/TQChunkableClass.h"
#include "foundation/TQPresetDescription.h"
#include "foundation/TQRegistry.h"
#include "samples/TQSampleData.h"
#include "support/AllocationCounter.h"
#include "support/FileModesHold.h"
#include "support/FileSizeLimit.h"
#include "support/PipeTargets.h"
#include "support/TestEnv.h"
#include "support/FloatBits.h"

namespace fs = std::filesystem;

namespace {

// Exposes the program number so tests can set it as a host session would have left it.
class Engine : public TQUniClient {
public:
    Engine() : TQUniClient(enginetest::callback, 1, false) {}
    void setCurrentProgram(int p) { curProgram = p; }
};

std::unique_ptr<Engine> makeEngine() {
    TQAppData app{"1.0.0.000", 9, "Morvelin"};
    TQLIB::init(app);
    return std::make_unique<Engine>();
}

std::vector<uint32_t> ownerCells(TQChunkableClass& owner) {
    TQChunk c;
    owner.write(c);
    const uint32_t n = c.getCursor();
    c.allocate(n);
    c.setCursor(0);
    owner.write(c);
    std::vector<uint32_t> out(n);
    std::memcpy(out.data(), c.getCells(), n * 4);
    return out;
}

// Every value cell and owner of the engine, the controller map, the pressure list, name, program, bank.
std::vector<uint32_t> fingerprint(TQUniClient& e) {
    std::vector<uint32_t> out;
    for (TQParameterObject* p : e.lists.all) {
        out.push_back((uint32_t)p->index);
        if (p->owner) {
            const auto cells = ownerCells(*p->owner);
            out.insert(out.end(), cells.begin(), cells.end());
        } else if (p->value) {
            out.push_back(tqtest::bitsOf(*p->value));
        }
    }
    for (int c = 0; c < 128; ++c)
        for (const intshort& s : e.controllerMap[c])
            out.insert(out.end(), {(uint32_t)c, (uint32_t)s.param, (uint32_t)s.id});
    for (const intshort& s : e.pressureList)
        out.insert(out.end(), {1000u, (uint32_t)s.param, (uint32_t)s.id});
    for (char ch : e.presetName)
        out.push_back((uint32_t)ch);
    out.push_back((uint32_t)e.getProgram());
    out.push_back((uint32_t)e.currentBank);
    return out;
}

// Gives every snapshot parameter a value of its own and fills controller map, pressure list,
// program and bank.
void perturb(Engine& e) {
    int k = 0;
    for (TQParameterObject* p : e.lists.snapshots) {
        ++k;
        if (p->owner) {
            const size_t n = ownerCells(*p->owner).size() - 2;
            std::vector<uint32_t> cells{11223344u, (uint32_t)n};
            for (size_t i = 0; i < n; ++i)
                cells.push_back(tqtest::bitsOf(0.125f * (float)((k + i) % 7)));
            TQChunk c;
            c.setData(cells.data(), cells.size() * 4);
            ASSERT_EQ(p->owner->read(c, false), 1);
        } else if (p->value) {
            *p->value = (float)(k % 5) * 0.25f;
        }
    }
    e.controllerMap[7] = {{3, 0}, {5, 2}};
    e.controllerMap[100] = {{9, 1}};
    e.pressureList = {{4, 0}, {6, 3}};
    e.setCurrentProgram(5);
    e.currentBank = 3;
    e.presetName = "Round Trip";
}

std::vector<unsigned char> savedBytes(TQUniClient& e, TQPresetDescription* d = nullptr) {
    TQChunk c;
    e.save(c, 0, d);
    return std::vector<unsigned char>(c.getCells(), c.getCells() + c.getByteSize());
}

int32_t cell(const std::vector<unsigned char>& b, size_t i) {
    int32_t v;
    std::memcpy(&v, b.data() + i * 4, 4);
    return v;
}
void setCell(std::vector<unsigned char>& b, size_t i, int32_t v) { std::memcpy(b.data() + i * 4, &v, 4); }

// A saved preset as a compressed chunk: its five header cells, the compressed-format magic, a
// count cell claiming `claim` bytes of body, then the body packed by zlib at level 9.
std::vector<unsigned char> compressedPreset(const std::vector<unsigned char>& plain, int32_t claim) {
    uLongf packedSize = compressBound(plain.size());
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, plain.data() + 20, plain.size() - 20, 9) != Z_OK)
        return {};
    packed.resize((packedSize + 3) / 4 * 4, 0);
    std::vector<unsigned char> z(plain.begin(), plain.begin() + 20);
    z.resize(24);
    setCell(z, 4, 26453980);
    setCell(z, 5, claim);
    z.insert(z.end(), packed.begin(), packed.end());
    setCell(z, 0, (int32_t)(z.size() / 4));
    return z;
}

// Restores z as a host's session chunk into e: the bytes that the restore allocated, together.
long long restoreCounting(TQUniClient& e, std::vector<unsigned char>& z, int& applied) {
    tqtest::AllocationCounter allocations;
    EXPECT_TRUE(allocations.active());
    applied = e.setChunk(z.data(), (int)z.size(), false);
    const long long bytes = allocations.bytes();
    allocations.pause();
    return bytes;
}

// Cell index of the first record of an array owner (its id cell).
size_t firstArrayRecord(const std::vector<unsigned char>& b) {
    size_t i = 9;
    while (cell(b, i) != -1) {
        if (cell(b, i + 1) > 1)
            return i;
        i += 2 + (size_t)cell(b, i + 1);
    }
    return 0;
}

// The messages shown, as the user has seen them once the main thread drained its queue (where a
// host's restore leaves its refusal). What earlier tests of the process left queued is told before
// the recording starts.
struct Messages {
    Messages() {
        platform::runloop::mainQueue().drain();
        platform::notify::setBackend(&rec);
    }
    ~Messages() { platform::notify::setBackend(nullptr); }
    std::vector<std::string> texts() const {
        platform::runloop::mainQueue().drain();
        std::vector<std::string> out;
        for (const auto& c : rec.calls())
            out.push_back(c.text);
        return out;
    }
    platform::notify::Recorder rec;
};

std::string writePreset(const std::string& name, const std::vector<unsigned char>& bytes) {
    const fs::path p = tqtest::makeTempDir("presets") / name;
    tqtest::writeFile(p, std::string(bytes.begin(), bytes.end()));
    return p.string();
}

}  // namespace

TEST(UniClientPreset, FreshEngineChunkLayout) {
    auto e = makeEngine();
    const auto b = savedBytes(*e);
    ASSERT_EQ(b.size(), 2928u);
    EXPECT_EQ(cell(b, 0), 732);
    EXPECT_EQ(cell(b, 1), 9);
    EXPECT_EQ(cell(b, 4), 26101977);
    EXPECT_EQ((std::vector<int32_t>{cell(b, 5), cell(b, 6), cell(b, 7), cell(b, 8)}),
              (std::vector<int32_t>{5, 2, 9, 210920}));
    // 13 tail cells after the -1: -3, 1, "default", 22, program, bank, 0 pressure, -4, 0, 0, end tag.
    EXPECT_EQ(cell(b, 732 - 14), -1);
    EXPECT_EQ(cell(b, 732 - 13), -3);
    EXPECT_EQ(cell(b, 732 - 11), 7);
    EXPECT_EQ(std::string((const char*)b.data() + (732 - 10) * 4, 7), "default");
    EXPECT_EQ((std::vector<int32_t>{cell(b, 724), cell(b, 725), cell(b, 726), cell(b, 727), cell(b, 728), cell(b, 729),
                                    cell(b, 730), cell(b, 731)}),
              (std::vector<int32_t>{22, 0, 0, 0, -4, 0, 0, 2620001}));

    // With a description the position cell counts the header and the description's cells.
    TQPresetDescription d;
    TQChunk measure;
    d.addToChunk(measure);
    const auto described = savedBytes(*e, &d);
    EXPECT_EQ(cell(described, 4), 26101978);
    EXPECT_EQ(cell(described, 5 + (int)measure.getCursor()), 5 + (int)measure.getCursor());
    EXPECT_EQ(described.size(), b.size() + measure.getCursor() * 4);
}

TEST(UniClientPreset, HostChunkRestoresEverythingInAFreshEngine) {
    auto a = makeEngine();
    perturb(*a);
    a->controllerMap[7].push_back({11, -1});
    void* data = nullptr;
    const int size = a->getChunk(&data, false);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(size, cell(std::vector<unsigned char>((unsigned char*)data, (unsigned char*)data + 4), 0) * 4);
    // The host hands back more bytes than the chunk holds: only the chunk's own cells are read.
    std::vector<unsigned char> bytes((unsigned char*)data, (unsigned char*)data + size);
    bytes.resize(bytes.size() + 64, 0xEE);

    auto b = makeEngine();
    EXPECT_EQ(b->setChunk(bytes.data(), (int)bytes.size(), false), 1);
    EXPECT_EQ(fingerprint(*b), fingerprint(*a));
    EXPECT_EQ(b->getProgram(), 5);
    EXPECT_EQ(b->currentBank, 3u);
    EXPECT_EQ(b->controllerMap[7].size(), 3u);
    EXPECT_EQ(b->controllerMap[7][2].id, -1);
    EXPECT_EQ(b->engineLock.load(), 0);
    EXPECT_FALSE(b->loadGuard.load());

    // Saved, loaded and saved again: the same bytes.
    void* again = nullptr;
    const int size2 = b->getChunk(&again, false);
    ASSERT_EQ(size2, size);
    EXPECT_EQ(std::memcmp(again, bytes.data(), (size_t)size), 0);
}

TEST(UniClientPreset, LoadWithoutApplyAllKeepsIsolatedValues) {
    auto a = makeEngine();
    perturb(*a);
    const auto bytes = savedBytes(*a);

    auto b = makeEngine();
    TQParameterObject* dryWet = nullptr;
    TQParameterObject* persisting = nullptr;
    for (TQParameterObject* p : b->lists.snapshots) {
        if (p->isolate)
            dryWet = p;
        if (p->persist && !p->owner && !persisting)
            persisting = p;
    }
    ASSERT_NE(dryWet, nullptr);
    *dryWet->isolate = 1.0f;
    const float dryBefore = *dryWet->value;
    const float persistBefore = persisting ? *persisting->value : 0.0f;
    b->keepControllerMap = 1.0f;
    b->controllerMap[1] = {{2, 0}};

    TQChunk c;
    c.setData(bytes.data(), bytes.size());
    EXPECT_TRUE(b->loadWithFadeInOut(c, 0));
    EXPECT_EQ(*dryWet->value, dryBefore);
    if (persisting) {
        EXPECT_EQ(*persisting->value, persistBefore);
    }
    EXPECT_EQ(b->controllerMap[1].size(), 1u);
    EXPECT_TRUE(b->controllerMap[7].empty());
    EXPECT_TRUE(b->pressureList.empty());
    EXPECT_EQ(b->getProgram(), 0);
    EXPECT_EQ(b->currentBank, 0u);
    EXPECT_EQ(b->presetName, "Round Trip");

    // Around an undo snapshot's load the isolation is passed, on the loading thread only, and
    // the switch itself is left as it is.
    b->backupSnapIso();
    EXPECT_EQ(*dryWet->isolate, 1.0f);
    std::thread([&] {
        c.setCursor(0);
        EXPECT_TRUE(b->loadWithFadeInOut(c, 0));
    }).join();
    EXPECT_EQ(*dryWet->value, dryBefore);
    c.setCursor(0);
    EXPECT_TRUE(b->loadWithFadeInOut(c, 0));
    b->restoreSnapIso();
    EXPECT_EQ(*dryWet->isolate, 1.0f);
    const float dryLoaded = *dryWet->value;
    EXPECT_NE(dryLoaded, dryBefore);
    *dryWet->value = dryBefore;
    c.setCursor(0);
    EXPECT_TRUE(b->loadWithFadeInOut(c, 0));
    EXPECT_EQ(*dryWet->value, dryBefore);
}

TEST(UniClientPreset, LegacyFormsLoad) {
    auto a = makeEngine();
    perturb(*a);
    a->controllerMap[7] = {{3, 0}};
    a->controllerMap[100].clear();
    a->pressureList = {{4, 0}};
    const auto plain = savedBytes(*a);
    const auto expected = fingerprint(*a);

    // Records out of order, an unknown record with n = 3 in between, an older trailer with the
    // 66 ... 670000 block, a string after the trailer version, and a 2620000 string before the end tag.
    std::vector<int32_t> cells;
    for (size_t i = 0; i < plain.size() / 4; ++i)
        cells.push_back(cell(plain, i));
    std::vector<std::vector<int32_t>> records;
    size_t i = 9;
    while (cells[i] != -1) {
        const size_t n = (size_t)cells[i + 1];
        records.emplace_back(cells.begin() + (long)i, cells.begin() + (long)(i + 2 + n));
        i += 2 + n;
    }
    const std::vector<int32_t> tail(cells.begin() + (long)i, cells.end());
    std::vector<int32_t> body(cells.begin(), cells.begin() + 9);
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        body.insert(body.end(), it->begin(), it->end());
    body.insert(body.end(), {999999, 3, 1, 2, 3});
    // tail: -1 -3.. but controller section and name are kept as saved; rebuild the trailer as version 21.
    const size_t tvAt = tail.size() - 10;  // 22, program, bank, 1, entry, -4, 0, 0, end tag
    ASSERT_EQ(tail[tvAt], 22);
    body.insert(body.end(), tail.begin(), tail.begin() + (long)tvAt);
    const std::vector<int32_t> trailer{21, 5, 3,      1, 4,    0,       -4, 0,    0, 66,
                                       1,  2, 670000, 1, 0x41, 2620000, 1,  0x42, 7, 2620001};
    body.insert(body.end(), trailer.begin(), trailer.end());
    body[0] = (int32_t)body.size();
    std::vector<unsigned char> bytes(body.size() * 4);
    std::memcpy(bytes.data(), body.data(), bytes.size());

    auto b = makeEngine();
    b->setChunk(bytes.data(), (int)bytes.size(), false);
    EXPECT_EQ(fingerprint(*b), expected);

    // Data version 1 (no tag) and 2 (one cell per controller entry) load the parameters.
    std::vector<int32_t> v1(cells.begin(), cells.begin() + 8);
    v1[7] = 1;
    v1.insert(v1.end(), cells.begin() + 9, cells.end());
    // The controller entry {3, 0} and the pressure entry become one cell each.
    size_t r = 8;
    while (v1[r] != -1)
        r += 2 + (size_t)v1[r + 1];
    v1.erase(v1.begin() + (long)r + 3);  // -1, 7, 3, [0], -2
    const size_t pr = v1.size() - 7;     // count, param, [id], -4, 0, 0, 2620001
    v1.erase(v1.begin() + (long)pr + 2);
    v1[0] = (int32_t)v1.size();
    std::vector<unsigned char> bytes1(v1.size() * 4);
    std::memcpy(bytes1.data(), v1.data(), bytes1.size());
    auto c = makeEngine();
    c->setChunk(bytes1.data(), (int)bytes1.size(), false);
    EXPECT_EQ(fingerprint(*c), expected);
}

TEST(UniClientPreset, CompressedChunkLoadsAndDamagedStreamIsRefused) {
    auto a = makeEngine();
    perturb(*a);
    const auto plain = savedBytes(*a);
    const auto expected = fingerprint(*a);

    const std::vector<unsigned char> z = compressedPreset(plain, (int32_t)(plain.size() - 20));
    ASSERT_FALSE(z.empty());

    auto b = makeEngine();
    const auto before = fingerprint(*b);
    {
        auto damaged = z;
        damaged[damaged.size() / 2] ^= 0x5A;
        damaged[damaged.size() / 2 + 1] ^= 0xA5;
        Messages m;
        TQChunk c;
        c.setData(damaged.data(), damaged.size());
        EXPECT_FALSE(b->loadChunk(c, 0, true, false, false, false));
        EXPECT_EQ(fingerprint(*b), before);
        EXPECT_EQ(m.texts(),
                  std::vector<std::string>{"The preset could not be expanded: its compressed data is damaged."});
    }
    TQChunk c;
    c.setData(z.data(), z.size());
    ASSERT_TRUE(b->loadChunk(c, 0, true, true, false, false));
    EXPECT_EQ(fingerprint(*b), expected);
    EXPECT_EQ(cell(std::vector<unsigned char>(c.getCells(), c.getCells() + 20), 4), 26101977);
}

TEST(UniClientPreset, ACompressedBodyCostsWhatItHoldsNotWhatItClaims) {
    // The body of a saved preset packed by zlib behind a count cell that claims `claim` bytes:
    // a session restore costs what the stream holds; only the true count loads.
    auto a = makeEngine();
    perturb(*a);
    const auto plain = savedBytes(*a);
    const auto expected = fingerprint(*a);
    const int32_t body = (int32_t)(plain.size() - 20);

    const std::string damaged = "The preset could not be expanded: its compressed data is damaged.",
                      tooLarge = "The preset could not be expanded: it is larger than any Morvelin preset.";
    const struct {
        const char* what;
        int32_t claim;
        bool loads;
        std::string message;  // told when it does not load
    } cases[] = {
        {"the true size", body, true, ""},
        {"256 MiB, far past the largest body", 256 * 1024 * 1024, false, tooLarge},
        {"one cell more than the stream holds", body + 4, false, damaged},
        {"one cell less than the stream holds", body - 4, false, damaged},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> z = compressedPreset(plain, c.claim);
        ASSERT_FALSE(z.empty());

        auto b = makeEngine();
        const auto before = fingerprint(*b);
        Messages m;
        int applied = -1;
        const long long bytes = restoreCounting(*b, z, applied);
        EXPECT_LT(bytes, 80ll * 1024 * 1024) << c.what << " (" << z.size() << " bytes of preset)";
        EXPECT_EQ(applied, c.loads ? 1 : 0) << c.what;
        EXPECT_EQ(fingerprint(*b), c.loads ? expected : before) << c.what;
        EXPECT_EQ(m.texts(), c.loads ? std::vector<std::string>{} : std::vector<std::string>{c.message}) << c.what;
    }
}

// The largest body the engine saves, counted from the format: the four body cells; a record per
// parameter object, 3 cells for each of the 168 values and 4 + N for each of the 32 arrays (N at
// most 16); the end of the records; 128 controller lists of 128 bindings (the controller, 2 cells a
// binding, the end: 258 cells each) and the end of the section; the name cell and the longest name
// a session keeps, 1023 bytes (a length cell and 256 cells); the trailer's 8 cells with 128
// pressure bindings (256 cells). 34,696 cells: 138,784 bytes.
constexpr size_t kLargestBody = 138784;

// A session of the largest state the engine saves loads whole from its compressed form; streams
// that truly inflate past the largest body are refused, whatever their count cell claims, and the
// refusal allocates less than 1 MiB in all (their 64 MiB are counted, never held), the engine as
// it was.
TEST(UniClientPreset, InflationStopsPastTheLargestBodyTheEngineSaves) {
    auto a = makeEngine();
    perturb(*a);
    for (int c = 0; c < 128; ++c) {
        a->controllerMap[c].clear();
        for (int k = 0; k < 128; ++k)
            a->controllerMap[c].push_back({(int16_t)(k * 3 + c), (int16_t)(c % 5)});
    }
    a->pressureList.clear();
    for (int k = 0; k < 128; ++k)
        a->pressureList.push_back({(int16_t)(500 - k), (int16_t)(k % 3)});
    a->presetName = std::string(1500, 'L');  // a session keeps its first 1023 bytes
    const auto largest = savedBytes(*a);
    const size_t body = largest.size() - 20;
    EXPECT_LE(body, kLargestBody);

    a->presetName.resize(1023);

    auto b = makeEngine();
    {
        std::vector<unsigned char> z = compressedPreset(largest, (int32_t)body);
        ASSERT_FALSE(z.empty());
        EXPECT_EQ(b->setChunk(z.data(), (int)z.size(), false), 1);
        EXPECT_EQ(fingerprint(*b), fingerprint(*a));
    }
    // A body of exactly the largest size (the largest save, then zero cells after its end), which
    // its count cell announces, loads; one cell more is too large.
    const std::string tooLarge = "The preset could not be expanded: it is larger than any Morvelin preset.";
    for (const size_t size : {kLargestBody, kLargestBody + 4}) {
        SCOPED_TRACE(size);
        std::vector<unsigned char> padded = largest;
        padded.resize(20 + size, 0);
        std::vector<unsigned char> z = compressedPreset(padded, (int32_t)size);
        ASSERT_FALSE(z.empty());
        auto fresh = makeEngine();
        const auto start = fingerprint(*fresh);
        Messages m;
        const bool fits = size == kLargestBody;
        EXPECT_EQ(fresh->setChunk(z.data(), (int)z.size(), false), fits ? 1 : 0);
        EXPECT_EQ(fingerprint(*fresh), fits ? fingerprint(*a) : start);
        EXPECT_EQ(m.texts(), fits ? std::vector<std::string>{} : std::vector<std::string>{tooLarge});
    }

    // The largest save followed by zero cells up to 64 MiB.
    std::vector<unsigned char> huge = largest;
    huge.resize(20 + 64u * 1024 * 1024, 0);
    const auto before = fingerprint(*b);
    const struct {
        const char* what;
        int32_t claim;
    } cases[] = {
        {"claiming what it holds", (int32_t)(huge.size() - 20)},
        {"claiming the largest body", (int32_t)kLargestBody},
        {"claiming one cell more than the largest body", (int32_t)kLargestBody + 4},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> z = compressedPreset(huge, c.claim);
        ASSERT_FALSE(z.empty());
        ASSERT_LT(z.size(), 256u * 1024) << "the test's stream packs small";
        Messages m;
        int applied = -1;
        const long long bytes = restoreCounting(*b, z, applied);
        EXPECT_EQ(applied, 0) << c.what;
        EXPECT_LT(bytes, 1024ll * 1024) << c.what << " (" << z.size() << " bytes of preset)";
        EXPECT_EQ(fingerprint(*b), before) << c.what;
        // An intact stream that goes on past the bound is too large, not damaged.
        EXPECT_EQ(m.texts(),
                  std::vector<std::string>{"The preset could not be expanded: it is larger than any Morvelin preset."})
            << c.what;
    }
}

TEST(UniClientPreset, BadFilesAreRefusedWithTheEngineUnchanged) {
    auto e = makeEngine();
    const auto good = savedBytes(*e);
    perturb(*e);
    const auto before = fingerprint(*e);
    const size_t arrayRecord = firstArrayRecord(good);
    ASSERT_GT(arrayRecord, 0u);

    const std::string format = "\t This is no valid Morvelin format!";
    const struct Case {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> damage;
        std::string message;
    } cases[] = {
        {"foreign magic", [](auto& b) { setCell(b, 4, 26453978); }, format},
        {"newer version", [](auto& b) { setCell(b, 1, 10); }, "preset was written with a newer version of Morvelin"},
        {"truncated", [](auto& b) { b.erase(b.end() - 40, b.end()); }, format},
        {"size cell below the header", [](auto& b) { setCell(b, 0, 4); }, format},
        {"shorter than a header", [](auto& b) { b.erase(b.begin() + 12, b.end()); }, format},
        {"format version 3", [](auto& b) { setCell(b, 6, 3); }, "wrong plugin version"},
        {"data version 0", [](auto& b) { setCell(b, 7, 0); }, "This is not a Morvelin file"},
        {"foreign tag", [](auto& b) { setCell(b, 8, 210921); }, "This is not a Morvelin file"},
        {"record count beyond the data", [](auto& b) { setCell(b, 10, 100000); },
         "The preset is damaged and was not loaded."},
        {"record count 0", [](auto& b) { setCell(b, 10 + 3 * 3, 0); }, "The preset is damaged and was not loaded."},
        {"array count beyond its record", [=](auto& b) { setCell(b, arrayRecord + 3, cell(b, arrayRecord + 3) + 1); },
         "The preset is damaged and was not loaded."},
        {"controller section cut off",
         [](auto& b) {
             setCell(b, b.size() / 4 - 13, 5);  // a controller number instead of -3: entries run to the end
             for (size_t i = b.size() / 4 - 12; i < b.size() / 4; ++i)
                 setCell(b, i, 1);
         },
         "The preset is damaged and was not loaded."},
    };
    for (const Case& c : cases) {
        auto bytes = good;
        c.damage(bytes);
        const std::string path = writePreset("bad.tqpe", bytes);
        Messages m;
        EXPECT_FALSE(e->loadPresetFile(path.c_str(), 0, false)) << c.what;
        EXPECT_EQ(m.texts(), std::vector<std::string>{c.message}) << c.what;
        EXPECT_EQ(fingerprint(*e), before) << c.what;
        EXPECT_EQ(e->engineLock.load(), 0) << c.what;
        EXPECT_FALSE(e->loadGuard.load()) << c.what;
    }

    // The same bytes with a description block (magic 26101978) are accepted.
    TQPresetDescription d;
    d.name = "described";
    const std::string path = writePreset("described.tqpe", savedBytes(*makeEngine(), &d));
    Messages m;
    EXPECT_TRUE(e->loadPresetFile(path.c_str(), 0, false));
    EXPECT_TRUE(m.texts().empty());
    EXPECT_EQ(e->presetName, "described");
    EXPECT_EQ(e->presetPath, path);
    EXPECT_EQ(e->presetFolder, fs::path(path).parent_path().filename().string());
}

TEST(UniClientPreset, MutatedChunksNeverBreakTheLoader) {
    auto e = makeEngine();
    perturb(*e);
    const auto seed = savedBytes(*e);
    uint32_t x = 12345;
    auto next = [&] { return x = x * 1664525u + 1013904223u; };
    int loaded = 0;
    for (int round = 0; round < 400; ++round) {
        auto bytes = seed;
        const int edits = 1 + (int)(next() % 4);
        for (int k = 0; k < edits; ++k) {
            const size_t at = next() % (bytes.size() / 4);
            switch (next() % 4) {
            case 0: setCell(bytes, at, (int32_t)next()); break;
            case 1: setCell(bytes, at, (int32_t)(next() % 7) - 4); break;
            case 2: bytes[at * 4 + next() % 4] ^= (unsigned char)(1u << (next() % 8)); break;
            default: bytes.resize(at * 4 + 4); break;
            }
        }
        const auto before = fingerprint(*e);
        TQChunk c;
        c.setData(bytes.data(), bytes.size());
        if (e->loadChunk(c, 0, true, true, true, false))
            ++loaded;
        else
            EXPECT_EQ(fingerprint(*e), before) << "round " << round;
        EXPECT_EQ(e->engineLock.load(), 0);
    }
    EXPECT_GT(loaded, 0);
}

TEST(UniClientPreset, LoadWaitsForTheAudioThreadWithTheLockHeld) {
    auto a = makeEngine();
    perturb(*a);
    const auto bytes = savedBytes(*a);
    auto e = makeEngine();

    float left[8], right[8];
    float* outs[2] = {left, right};
    std::vector<int> lockSeen;
    bool silent = true;
    platform::runloop::ManualSleeper sleeper(nullptr, [&](int64_t) {
        lockSeen.push_back(e->engineLock.load());
        // The audio thread's block while the lock is set writes silence.
        std::fill(left, left + 8, 0.7f);
        std::fill(right, right + 8, 0.7f);
        e->processReplacing(outs, outs, 8);
        for (int i = 0; i < 8; ++i)
            silent = silent && left[i] == 0.0f && right[i] == 0.0f;
        e->audioBusy = 1;
        if (sleeper.calls() >= 5)
            e->audioBusy = 0;
    });
    platform::runloop::Sleeper* previous = platform::runloop::setSleeper(&sleeper);
    e->audioBusy = 1;
    TQChunk c;
    c.setData(bytes.data(), bytes.size());
    const bool ok = e->loadChunk(c, 0, true, false, false, false);
    EXPECT_TRUE(ok);
    EXPECT_EQ(sleeper.calls(), 5);
    EXPECT_EQ(lockSeen, std::vector<int>(5, 1));
    EXPECT_TRUE(silent);
    EXPECT_EQ(e->engineLock.load(), 0);
    EXPECT_EQ(fingerprint(*e), fingerprint(*a));

    // An audio thread that never leaves its block: the load gives up after 500 tries, reports it
    // and changes nothing.
    auto stuck = makeEngine();
    const auto before = fingerprint(*stuck);
    platform::runloop::ManualSleeper counting;
    platform::runloop::setSleeper(&counting);
    stuck->audioBusy = 1;
    Messages m;
    TQChunk c2;
    c2.setData(bytes.data(), bytes.size());
    EXPECT_FALSE(stuck->loadChunk(c2, 0, true, false, false, false));
    EXPECT_EQ(counting.calls(), 500);
    EXPECT_EQ(m.texts().size(), 1u);
    EXPECT_EQ(fingerprint(*stuck), before);
    EXPECT_EQ(stuck->engineLock.load(), 0);
    stuck->audioBusy = 0;
    platform::runloop::setSleeper(previous);
}

TEST(UniClientPreset, GuardsRefuseNestedAndOfflineLoads) {
    auto a = makeEngine();
    perturb(*a);
    const auto bytes = savedBytes(*a);
    auto e = makeEngine();
    const auto before = fingerprint(*e);
    const struct {
        const char* what;
        std::function<void()> set, clear;
    } cases[] = {
        {"load running", [&] { e->loadGuard = true; }, [&] { e->loadGuard = false; }},
        {"offline render", [&] { e->offlineRender = 1; }, [&] { e->offlineRender = 0; }},
    };
    for (const auto& c : cases) {
        c.set();
        TQChunk chunk;
        chunk.setData(bytes.data(), bytes.size());
        EXPECT_FALSE(e->loadChunk(chunk, 0, true, true, false, false)) << c.what;
        EXPECT_EQ(fingerprint(*e), before) << c.what;
        c.clear();
    }
    // setChunk: null data and a host size that cuts the chunk short load nothing.
    EXPECT_EQ(e->setChunk(nullptr, 100, false), 0);
    std::vector<unsigned char> copy = bytes;
    Messages m;
    EXPECT_EQ(e->setChunk(copy.data(), (int)copy.size() - 4, false), 0);
    EXPECT_EQ(fingerprint(*e), before);
    EXPECT_EQ(m.texts(), std::vector<std::string>{"\t This is no valid Morvelin format!"});
}

// The host restores its session on a thread of its own, which waits for no message box: a refused
// session changes nothing, shows nothing on that thread and is told, with the loader's message, on
// the main thread.
TEST(UniClientPreset, ARefusedSessionIsToldOnTheMainThread) {
    auto e = makeEngine();
    const auto good = savedBytes(*e);
    perturb(*e);
    const auto before = fingerprint(*e);
    const std::vector<unsigned char> damagedStream = [&] {
        auto z = compressedPreset(good, (int32_t)(good.size() - 20));
        z[z.size() / 2] ^= 0x5A;
        return z;
    }();
    const struct {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> damage;
        const char* message;  // null: refused without a message
    } cases[] = {
        {"foreign magic", [](auto& b) { setCell(b, 4, 26453978); }, "\t This is no valid Morvelin format!"},
        {"size cell past the host's bytes", [](auto& b) { setCell(b, 0, cell(b, 0) + 1); },
         "\t This is no valid Morvelin format!"},
        {"shorter than a header", [](auto& b) { b.resize(12); }, nullptr},
        {"damaged compressed stream", [&](auto& b) { b = damagedStream; },
         "The preset could not be expanded: its compressed data is damaged."},
        {"format version 3", [](auto& b) { setCell(b, 6, 3); }, "wrong plugin version"},
        {"foreign tag", [](auto& b) { setCell(b, 8, 210921); }, "This is not a Morvelin file"},
        {"record count beyond the data", [](auto& b) { setCell(b, 10, 100000); },
         "The preset is damaged and was not loaded."},
    };
    for (const auto& c : cases) {
        auto bytes = good;
        c.damage(bytes);
        Messages m;
        std::vector<bool> onMain;
        m.rec.onShow = [&](const platform::notify::Call&) { onMain.push_back(platform::runloop::isMainThread()); };
        int applied = -1;
        std::thread host([&] { applied = e->setChunk(bytes.data(), (int)bytes.size(), false); });
        host.join();
        EXPECT_EQ(applied, 0) << c.what;
        EXPECT_TRUE(m.rec.calls().empty()) << c.what << ": shown on the restoring thread";
        EXPECT_EQ(fingerprint(*e), before) << c.what;
        EXPECT_EQ(m.texts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{}) << c.what;
        EXPECT_EQ(onMain, std::vector<bool>(c.message ? 1 : 0, true)) << c.what;
    }
}

TEST(UniClientPreset, SaveFilesAndFollowTheBanks) {
    auto e = makeEngine();
    char root[1024] = {};
    ASSERT_TRUE(TQRegistry("Morvelin").getkeyvalue("presetpath0", root, sizeof root));
    const fs::path bankA = fs::path(root) / "Alpha";
    fs::create_directories(bankA);
    perturb(*e);

    // Saving into a folder that is no bank yet rescans the root: the folder becomes the bank.
    Messages m;
    ASSERT_TRUE(e->save((bankA / "First.tqpe").string().c_str(), 0));
    EXPECT_EQ(e->presetName, "First");
    EXPECT_EQ(e->presetFolder, "Alpha");
    std::string alpha = "Alpha";
    EXPECT_GE(e->bankManager->getBankIndex(alpha), 0);
    const std::string written = tqtest::readFile(bankA / "First.tqpe");
    ASSERT_GE(written.size(), 20u);
    EXPECT_EQ((size_t)cell(std::vector<unsigned char>(written.begin(), written.begin() + 4), 0) * 4, written.size());

    // directSave without a path fails with the message, and writes nothing.
    auto fresh = makeEngine();
    EXPECT_FALSE(fresh->directSave(0));
    EXPECT_EQ(m.texts().back(), "saving preset to  failed: no file is named");

    // A write that cannot happen keeps the old file whole.
    const std::string before = tqtest::readFile(bankA / "First.tqpe");
    EXPECT_FALSE(e->save((bankA / "missing" / "x.tqpe").string().c_str(), 0));
    EXPECT_EQ(tqtest::readFile(bankA / "First.tqpe"), before);

    // The panels: the save panel proposes the current name, or a description's preset name while its
    // file name is the placeholder "name"; the open panel's choice is loaded.
    platform::dialogs::Responder panels;
    platform::dialogs::setBackend(&panels);
    panels.queueCancel();
    EXPECT_FALSE(fresh->save(nullptr, 0));
    TQPresetDescription d;
    d.name = "Described";
    panels.queueCancel();
    EXPECT_FALSE(fresh->save(nullptr, 0, "tqpe", "Morvelin", &d));
    panels.queuePath((bankA / "First.tqpe").string());
    fresh->load(nullptr, 0);
    platform::dialogs::setBackend(nullptr);
    const auto requests = panels.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].defaultName, "default");
    EXPECT_EQ(requests[0].title, "Save Preset");
    ASSERT_FALSE(requests[0].fileTypes.empty());
    EXPECT_EQ(requests[0].fileTypes[0].description, "Preset File");
    EXPECT_EQ(requests[0].fileTypes[0].extension, "tqpe");
    EXPECT_EQ(requests[1].defaultName, "Described");
    EXPECT_EQ(requests[2].style, platform::dialogs::Style::open);
    EXPECT_EQ(fresh->presetName, "First");
    // Everything but program and bank, which a load without applyAll leaves to the banks.
    auto loaded = fingerprint(*fresh), saved = fingerprint(*e);
    loaded.resize(loaded.size() - 2);
    saved.resize(saved.size() - 2);
    EXPECT_EQ(loaded, saved);
}

// A preset save that cannot be written names the file and the reason and reports the failure: the
// file there is kept, nothing else is left, and the preset's name, path, folder and bank stay those
// of the last good save.
TEST(UniClientPreset, ASaveThatFailsNamesTheFileAndTheReasonAndKeepsThePlace) {
    auto e = makeEngine();
    const fs::path good = tqtest::makeTempDir("good") / "Alpha" / "Kept.tqpe";
    fs::create_directories(good.parent_path());
    ASSERT_TRUE(e->save(good.c_str(), 0));
    ASSERT_EQ(e->presetPath, good.string());
    const std::string name = e->presetName, folder = e->presetFolder;
    const uint64_t bank = e->currentBank;

    enum Fault { kFolder, kReadOnly, kTooLarge, kLinkIntoNoFolder, kBusy };
    const struct {
        Fault fault;
        const char* reason;  // {dir} stands for the case's folder
    } cases[] = {{kFolder, "Is a directory"},
                 {kReadOnly, "Permission denied"},
                 {kTooLarge, "File too large"},
                 {kLinkIntoNoFolder, "it links to '{dir}/no folder/New.tqpe', in a folder that does not exist"},
                 {kBusy, "the engine is busy"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const fs::path dir = tqtest::makeTempDir("failing") / "Beta", target = dir / "New.tqpe";
        fs::create_directories(dir);
        const bool before = c.fault == kReadOnly || c.fault == kTooLarge || c.fault == kBusy;
        if (c.fault == kFolder)
            fs::create_directory(target);
        if (before)
            tqtest::writeFile(target, "the preset saved before");
        if (c.fault == kLinkIntoNoFolder)
            fs::create_symlink("no folder/New.tqpe", target);
        Messages m;
        bool saved = true;
        if (c.fault == kReadOnly) {
            fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
            tqtest::FileModesHold modes;
            saved = e->save(target.c_str(), 0);
        } else if (c.fault == kTooLarge) {
            tqtest::FileSizeLimit limit(64);
            ASSERT_TRUE(limit.active);
            saved = e->save(target.c_str(), 0);
        } else if (c.fault == kBusy) {
            // An audio thread that never leaves its block: no copy of the state can be taken.
            platform::runloop::ManualSleeper counting;
            platform::runloop::Sleeper* previous = platform::runloop::setSleeper(&counting);
            e->audioBusy = 1;
            saved = e->save(target.c_str(), 0);
            e->audioBusy = 0;
            platform::runloop::setSleeper(previous);
        } else {
            saved = e->save(target.c_str(), 0);
        }
        fs::permissions(dir, fs::perms::owner_all);

        EXPECT_FALSE(saved);
        std::string reason = c.reason;
        if (const size_t at = reason.find("{dir}"); at != std::string::npos)
            reason.replace(at, 5, dir.string());
        EXPECT_EQ(m.texts(), std::vector<std::string>{"saving preset to " + target.string() + " failed: " + reason});
        EXPECT_EQ(e->presetPath, good.string());
        EXPECT_EQ(e->presetName, name);
        EXPECT_EQ(e->presetFolder, folder);
        EXPECT_EQ(e->currentBank, bank);
        if (before) {
            EXPECT_EQ(tqtest::readFile(target), "the preset saved before");
        }
        EXPECT_EQ(fs::is_symlink(target), c.fault == kLinkIntoNoFolder);
        EXPECT_EQ(fs::is_directory(target), c.fault == kFolder);
        EXPECT_EQ(tqtest::folderNames(dir), std::vector<std::string>{"New.tqpe"});
    }
}

namespace {

// The first plain snapshot parameter: its value tells which preset was loaded last.
TQParameterObject* marker(TQUniClient& e) {
    for (TQParameterObject* p : e.lists.snapshots)
        if (!p->owner && p->value && !p->persist && !p->isolate)
            return p;
    return nullptr;
}

// Presets that differ in the marker's value, each saved as a file of its bank under the preset root.
struct MarkedPreset {
    const char* bank;
    const char* name;
    float value;
};

void writeMarkedPresets(TQUniClient& e, TQParameterObject& mark, const fs::path& root,
                        std::initializer_list<MarkedPreset> presets) {
    for (const MarkedPreset& p : presets) {
        *mark.value = p.value;
        fs::create_directories(root / p.bank);
        const auto bytes = savedBytes(e);
        tqtest::writeFile(root / p.bank / (std::string(p.name) + ".tqpe"), std::string(bytes.begin(), bytes.end()));
    }
}

}  // namespace

TEST(UniClientPreset, ProgramsStepThroughTheBanks) {
    auto e = makeEngine();
    char root[1024] = {};
    ASSERT_TRUE(TQRegistry("Morvelin").getkeyvalue("presetpath0", root, sizeof root));
    TQParameterObject* mark = marker(*e);
    ASSERT_NE(mark, nullptr);
    writeMarkedPresets(*e, *mark, root,
                       {{"A Bank", "a1", 0.11f},
                        {"A Bank", "a2", 0.12f},
                        {"B Bank", "b1", 0.21f},
                        {"Midi Programs", "m1", 0.31f},
                        {"Midi Programs", "m2", 0.32f}});
    *mark->value = 0.0f;
    e->rescanBankManager();
    ASSERT_EQ(e->bankManager->bankCount.load(), 3u);

    Messages m;
    e->setProgram(0);  // the current program: nothing loads
    EXPECT_EQ(e->presetName, "default");
    const struct {
        int program;
        const char* name;
        float value;
        int expectProgram;
        uint64_t expectBank;
    } steps[] = {
        {1, "a2", 0.12f, 1, 0},                           // an entry of the current bank
        {2, "b1", 0.21f, 0, 1},                           // past the bank's end: the next bank
        {1, "m1", 0.31f, 0, 2},  {5, "a1", 0.11f, 0, 0},  // past the last bank: bank 0
        {-1, "m2", 0.32f, 1, 2},                          // before bank 0: the last entry of the last bank
        {-1, "b1", 0.21f, 0, 1},
    };
    for (const auto& s : steps) {
        e->setProgram(s.program);
        EXPECT_EQ(e->presetName, s.name) << s.program;
        EXPECT_EQ(*mark->value, s.value) << s.name;
        EXPECT_EQ(e->getProgram(), s.expectProgram) << s.name;
        EXPECT_EQ(e->currentBank, s.expectBank) << s.name;
    }
    EXPECT_EQ(e->presetFolder, "B Bank");
    EXPECT_TRUE(m.texts().empty());

    char name[25] = {};
    e->setProgram(1);  // b1 is alone: on to m1
    e->setProgram(1);
    ASSERT_EQ(e->presetName, "m2");
    e->getProgramName(name);
    EXPECT_STREQ(name, "m2");
    EXPECT_TRUE(e->getProgramNameIndexed(0, 0, name));
    EXPECT_STREQ(name, "m1");
    e->presetName = std::string(30, 'n');
    EXPECT_TRUE(e->getProgramNameIndexed(0, -1, name));
    EXPECT_EQ(std::string(name), std::string(23, 'n'));
    e->setCurrentProgram(0);
    e->getProgramName(name);
    EXPECT_EQ(std::string(name), std::string(23, 'n'));

    std::vector<std::string> midi;
    e->getMidiPrograms(midi);
    EXPECT_EQ(midi, (std::vector<std::string>{"m1", "m2"}));

    // A file of a bank moves bank and program to it, a bank's first program too; a file outside the
    // banks leaves them.
    const auto outside = tqtest::makeTempDir("loose") / "loose.tqpe";
    fs::copy_file(fs::path(root) / "B Bank" / "b1.tqpe", outside);
    const struct {
        fs::path file;
        uint64_t bank;
        int program;
        const char* name;
        float value;
    } loads[] = {
        {fs::path(root) / "A Bank" / "a2.tqpe", 0, 1, "a2", 0.12f},
        {outside, 0, 1, "loose", 0.21f},
        {fs::path(root) / "B Bank" / "b1.tqpe", 1, 0, "b1", 0.21f},  // from program 1 of another bank
        {fs::path(root) / "Midi Programs" / "m2.tqpe", 2, 1, "m2", 0.32f},
        {fs::path(root) / "Midi Programs" / "m1.tqpe", 2, 0, "m1", 0.31f},  // from program 1 of its bank
    };
    for (const auto& l : loads) {
        SCOPED_TRACE(l.name);
        ASSERT_TRUE(e->loadPresetFile(l.file.string().c_str(), 0, false));
        EXPECT_EQ(e->currentBank, l.bank);
        EXPECT_EQ(e->getProgram(), l.program);
        EXPECT_EQ(e->presetName, l.name);
        EXPECT_EQ(*mark->value, l.value);
    }
}

TEST(UniClientPreset, ProgramsWithoutBanksLoadNothing) {
    auto e = makeEngine();
    const auto before = fingerprint(*e);
    e->setProgram(5);
    EXPECT_EQ(e->getProgram(), 0);
    e->setProgram(-1);
    EXPECT_EQ(e->getProgram(), 0);
    // The bank index stays a bank index: it does not wrap to "no bank".
    EXPECT_EQ(e->currentBank, 0u);
    EXPECT_EQ(fingerprint(*e), before);
    std::vector<std::string> midi;
    e->getMidiPrograms(midi);
    EXPECT_TRUE(midi.empty());
}

// A preset loaded into one of the layers 1 to 4 names that layer (after its file, or as its chunk
// says), never the main preset.
TEST(UniClientPreset, ALayerLoadNamesItsLayerNotTheMainPreset) {
    auto a = makeEngine();
    a->otherLayerNames[0] = "Carried";
    TQChunk saved;
    a->save(saved, 1, nullptr);
    const std::vector<unsigned char> bytes(saved.getCells(), saved.getCells() + saved.getByteSize());
    const std::string path = writePreset("Second Layer.tqpe", bytes);

    auto e = makeEngine();
    e->setPresetName("Main Sound");
    Messages m;
    for (int layer = 1; layer <= 4; ++layer) {
        SCOPED_TRACE(layer);
        ASSERT_TRUE(e->loadPresetFile(path.c_str(), layer, false));
        EXPECT_EQ(e->layerName(layer), "Second Layer");
        EXPECT_EQ(e->otherLayerPaths[layer - 1], path);
        EXPECT_EQ(e->getCurrentPresetName(), "Main Sound");
        TQChunk c;
        c.setData(bytes.data(), bytes.size());
        ASSERT_TRUE(e->loadChunk(c, layer, false, false, false, false));
        EXPECT_EQ(e->layerName(layer), "Carried");
        EXPECT_EQ(e->getCurrentPresetName(), "Main Sound");
    }
    EXPECT_TRUE(m.texts().empty());
}

// A load the user asked for (a program step from the host or the editor's keys, a preset file
// from the menu or the open panel) that meets a running load or a program change being loaded
// is told why nothing happened, and leaves the engine, its program and its bank as they were. A
// quiet load (the default preset at start) stays quiet.
TEST(UniClientPreset, ALoadTheUserAskedForThatMeetsARunningLoadIsTold) {
    auto e = makeEngine();
    char root[1024] = {};
    ASSERT_TRUE(TQRegistry("Morvelin").getkeyvalue("presetpath0", root, sizeof root));
    TQParameterObject* mark = marker(*e);
    ASSERT_NE(mark, nullptr);
    writeMarkedPresets(*e, *mark, root, {{"A Bank", "a0", 0.25f}, {"A Bank", "a1", 0.75f}, {"B Bank", "b0", 1.0f}});
    *mark->value = 0.5f;
    e->rescanBankManager();
    ASSERT_EQ(e->bankManager->bankCount.load(), 2u);
    const std::string file = (fs::path(root) / "A Bank" / "a1.tqpe").string();
    const auto before = fingerprint(*e);

    const std::string running = "The preset was not loaded: another preset was still loading.";
    const std::function<void(bool)> load = [&](bool on) { e->loadGuard = on; },
                                    worker = [&](bool on) { e->workerState = on ? 1 : 0; },
                                    render = [&](bool on) { e->offlineRender = on ? 1 : 0; };
    const std::function<void()> step = [&] { e->setProgram(1); }, nextBank = [&] { e->setProgram(2); },
                                fileLoad = [&] { EXPECT_FALSE(e->loadPresetFile(file.c_str(), 0, false)); },
                                layerLoad = [&] { EXPECT_FALSE(e->loadPresetFile(file.c_str(), 1, false)); },
                                menuLoad = [&] { e->load(file.c_str(), 0); },
                                quietLoad = [&] { EXPECT_FALSE(e->loadPresetFile(file.c_str(), 0, true)); };
    const struct {
        const char* what;
        const std::function<void(bool)>& hold;
        const std::function<void()>& ask;
        std::string told;  // empty: nothing
    } cases[] = {
        {"a program step beside a load", load, step,
         "The program \"a1\" was not loaded: another preset was still loading."},
        {"a program step into the next bank beside a load", load, nextBank,
         "The program \"b0\" was not loaded: another preset was still loading."},
        {"a program step beside an export", render, step, "The program \"a1\" was not loaded: an export was running."},
        {"a preset file beside a load", load, fileLoad, running},
        {"a preset file into layer 1 beside a load", load, layerLoad, running},
        {"a file from the menu beside a load", load, menuLoad, running},
        {"a quiet preset file beside a load", load, quietLoad, ""},
        {"a preset file beside a program change", worker, fileLoad, running},
        {"a file from the menu beside a program change", worker, menuLoad, running},
        {"a quiet preset file beside a program change", worker, quietLoad, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Messages m;
        c.hold(true);
        c.ask();
        c.hold(false);
        EXPECT_EQ(m.texts(), c.told.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.told});
        EXPECT_EQ(fingerprint(*e), before);
        EXPECT_EQ(e->layerName(1), "");
    }
    // Once nothing runs, the same steps load.
    e->setProgram(1);
    EXPECT_EQ(e->getCurrentPresetName(), "a1");
    EXPECT_EQ(*mark->value, 0.75f);
    e->setProgram(2);
    EXPECT_EQ(e->getCurrentPresetName(), "b0");
    EXPECT_EQ(*mark->value, 1.0f);
    EXPECT_EQ(e->currentBank, 1u);
}

namespace {

void put32(std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }

// A mono 16-bit WAVE file of the given frames.
std::string monoWave(uint32_t frames) {
    std::string body = "WAVEfmt ";
    put32(body, 16);
    put32(body, 0x00010001);  // PCM, one channel
    put32(body, 44100);
    put32(body, 88200);
    put32(body, 0x00100002);  // block align 2, 16 bits
    body += "data";
    put32(body, frames * 2);
    body += std::string(frames * 2, '\0');
    std::string file = "RIFF";
    put32(file, (uint32_t)body.size());
    return file + body;
}

}  // namespace

TEST(UniClientPreset, SampleOwnersSearchTheFactoryFolderThenAsk) {
    auto e = makeEngine();
    TQSampleData sample;
    float length = 0.0f;
    TQParameterObject object(777, 400, 1, &length, &sample, "Sample", "", TQParameterObject::kFlagPlain, 0.0f);
    e->lists.snapshots.push_back(&object);

    const auto home = tqtest::makeTempDir("own");
    tqtest::writeFile(home / "beat.wav", monoWave(441));
    ASSERT_TRUE(sample.load((home / "beat.wav").string().c_str()));
    const auto bytes = savedBytes(*e);
    fs::remove(home / "beat.wav");

    char content[1024] = {};
    ASSERT_TRUE(TQRegistry("Morvelin").getkeyvalue("contentpath", content, sizeof content));
    const fs::path factory = fs::path(content) / "Samples" / "Factory";
    fs::create_directories(factory);
    tqtest::writeFile(factory / "beat.wav", monoWave(882));

    Messages m;
    TQChunk c;
    c.setData(bytes.data(), bytes.size());
    ASSERT_TRUE(e->loadChunk(c, 0, true, false, false, false));
    EXPECT_EQ(sample.path, (factory / "beat.wav").string());
    EXPECT_EQ(length, 882.0f);
    EXPECT_TRUE(m.texts().empty());

    // Nowhere to be found: the question is asked; Cancel loads the rest without the sound.
    fs::remove(factory / "beat.wav");
    m.rec.queueAnswer(1);
    TQChunk again;
    again.setData(bytes.data(), bytes.size());
    ASSERT_TRUE(e->loadChunk(again, 0, true, false, false, false));
    EXPECT_EQ(m.texts(),
              std::vector<std::string>{"The file beat.wav could not be found!\nDo you want to search for the file ?"});
    EXPECT_EQ(sample.path, (home / "beat.wav").string());
    e->lists.snapshots.pop_back();
}
