// The MIDI controller map: payload, controller-map files and their errors, removal of bindings.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/dialogs/Dialogs.h"
#include "Platform/notify/Notify.h"
#include "Platform/runloop/Sleeper.h"
#include "TQUniClientTestHost.h"
#include "support/TestEnv.h"

using enginetest::makeEngine;
namespace fs = std::filesystem;

namespace {

using Bindings = std::vector<std::pair<int, int>>;

// Flattens a binding list into (param, id) pairs so that a whole list can be compared in one
// expectation; order and duplicates are kept, so a reordered list fails too.
Bindings bindings(const std::vector<intshort>& list) {
    Bindings out;
    for (const intshort& b : list)
        out.emplace_back(b.param, b.id);
    return out;
}

// Replaces the contents instead of assigning a new vector: clear() keeps the capacity, so the list
// keeps the room it had. Both values are narrowed to 16 bits, which suits the small numbers used
// here, -1 included.
void bind(std::vector<intshort>& list, const Bindings& pairs) {
    list.clear();
    for (const auto& p : pairs)
        list.push_back(intshort{(int16_t)p.first, (int16_t)p.second});
}

// Lays out each cell low byte first, whatever the byte order of the machine. For example, 210920
// is 0x000337E8 and becomes the bytes E8 37 03 00.
std::string cellBytes(const std::vector<uint32_t>& cells) {
    std::string s(cells.size() * 4, '\0');
    for (size_t i = 0; i < cells.size(); ++i)
        for (int b = 0; b < 4; ++b)
            s[i * 4 + b] = (char)((cells[i] >> (8 * b)) & 0xFF);
    return s;
}

// A payload chunk read from its first cell.
bool importCells(TQUniClient& e, const std::vector<uint32_t>& cells) {
    TQChunk chunk;
    const std::string bytes = cellBytes(cells);
    chunk.setData(bytes.data(), bytes.size());
    return e.importMidiCCMap(chunk);
}

// The first cell is the length of the whole file in cells, these five included. The empty map has
// 5 + 2 + 128 = 135 cells, which gives 540 bytes.
std::vector<uint32_t> header(uint32_t cells, uint32_t version, uint32_t magic) {
    return {cells, version, 0x42F00000u, 0x472C4400u, magic};  // 120.0f, 44100.0f
}

struct Ui {
    platform::notify::Recorder notices;
    platform::dialogs::Responder dialogs;
    Ui() {
        // Exports write this version into the header, and imports compare against it: 9 is
        // accepted below and 10 is refused as newer.
        TQLIB::setPresetVersion(9);
        platform::notify::setBackend(&notices);
        platform::dialogs::setBackend(&dialogs);
    }
    // The backends are members of this object, so they are unhooked before they are destroyed;
    // otherwise the platform layer would keep dangling pointers.
    ~Ui() {
        platform::notify::setBackend(nullptr);
        platform::dialogs::setBackend(nullptr);
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> t;
        for (const auto& c : notices.calls())
            t.push_back(c.text);
        return t;
    }
};

}  // namespace

TEST(UniClientMidiMap, PayloadAndFilesRoundTrip) {
    Ui ui;
    auto engine = makeEngine();
    TQUniClient& e = *engine;
    const fs::path dir = tqtest::makeTempDir("maps");

    // An empty map: header, version, tag and 128 zero counts, 540 bytes.
    const std::string empty = (dir / "empty.tqm").string();
    ASSERT_TRUE(e.exportMidiCCMap(empty.c_str()));
    std::vector<uint32_t> expected = header(135, 9, 26101977);
    // The payload starts with its own version, 101, separate from the 9 in the header, followed by
    // the tag 210920. The resize then supplies the 128 zero counts.
    expected.push_back(101);
    expected.push_back(210920);
    expected.resize(135, 0);
    EXPECT_EQ(tqtest::readFile(empty), cellBytes(expected));

    // Controller 7 bound to (0, 0) and (14, 3); a negative index is written sign-extended.
    bind(e.controllerMap[7], {{0, 0}, {14, 3}});
    bind(e.controllerMap[127], {{-1, 2}});
    TQChunk chunk;
    chunk.allocate(300);
    chunk.setCursor(0);
    e.exportMidiCCMap(chunk);
    const auto* cells = reinterpret_cast<const uint32_t*>(chunk.getCells());
    // The cursor counts cells, not bytes: version and tag, one count per controller, and two cells
    // for each of the three bindings.
    EXPECT_EQ(chunk.getCursor(), 2u + 128u + 6u);
    // Controllers 0 to 6 are empty and take one count cell each, so the entry of controller 7
    // starts at cell 2 + 7. It is five cells long: the count 2 and two pairs.
    const std::vector<uint32_t> entry7(cells + 2 + 7, cells + 2 + 7 + 5);
    EXPECT_EQ(entry7, (std::vector<uint32_t>{2, 0, 0, 14, 3}));
    // Controller 127 comes last, so its entry is the final three cells: count 1, parameter -1 and
    // id 2.
    EXPECT_EQ(cells[chunk.getCursor() - 3], 1u);
    EXPECT_EQ(cells[chunk.getCursor() - 2], 0xFFFFFFFFu);

    // File round trip through the dialogs, which remember their folder.
    const std::string saved = (dir / "mine.tqm").string();
    ui.dialogs.queuePath(saved);
    ASSERT_TRUE(e.exportMidiCCMap(nullptr));
    ASSERT_EQ(ui.dialogs.requests().size(), 1u);
    EXPECT_EQ(ui.dialogs.requests()[0].title, "Save File");
    ASSERT_EQ(ui.dialogs.requests()[0].fileTypes.size(), 1u);
    EXPECT_EQ(ui.dialogs.requests()[0].fileTypes[0].description, "Morvelin CC Map");
    EXPECT_EQ(ui.dialogs.requests()[0].fileTypes[0].extension, "tqm");
    // Both lists are emptied first, so the bindings checked after the import can only have come
    // from the file.
    bind(e.controllerMap[7], {});
    bind(e.controllerMap[127], {});
    ui.dialogs.queuePath(saved);
    ASSERT_TRUE(e.importMidiCCMap((const char*)nullptr));
    EXPECT_EQ(ui.dialogs.requests()[1].initialFolder, dir.string() + "/");
    EXPECT_EQ(bindings(e.controllerMap[7]), (Bindings{{0, 0}, {14, 3}}));
    EXPECT_EQ(bindings(e.controllerMap[127]), (Bindings{{-1, 2}}));
    // Loading has to leave the list its reserved room, because a MIDI learn binds only within the
    // existing capacity and is refused once the list is full.
    EXPECT_GE(e.controllerMap[7].capacity(), TQUniClient::kControllerListCapacity);

    // Cancelled dialogs change nothing.
    ui.dialogs.queueCancel();
    EXPECT_FALSE(e.exportMidiCCMap(nullptr));
    ui.dialogs.queueCancel();
    EXPECT_FALSE(e.importMidiCCMap((const char*)nullptr));
    EXPECT_EQ(bindings(e.controllerMap[7]), (Bindings{{0, 0}, {14, 3}}));

    // A failed write reports and leaves the old file.
    const std::string blocked = (dir / "missing" / "x.tqm").string();
    EXPECT_FALSE(e.exportMidiCCMap(blocked.c_str()));
    EXPECT_EQ(ui.texts(),
              (std::vector<std::string>{"saving cc map to " + blocked + " failed: No such file or directory"}));
    // One save, one load and two cancelled dialogs make four; the failed export was given a path
    // and so asked for none.
    EXPECT_TRUE(ui.dialogs.requests().size() == 4u);
    EXPECT_EQ(e.engineLock.load(), 0);
}

TEST(UniClientMidiMap, BadPayloadsAndFilesLeaveTheMapAlone) {
    Ui ui;
    auto engine = makeEngine();
    TQUniClient& e = *engine;
    const fs::path dir = tqtest::makeTempDir("maps");

    // Older payloads hold the parameter alone; the id becomes 0.
    std::vector<uint32_t> v100 = {100, 210920, 1, 12};
    // Version 100 uses one cell per binding. Controller 0 has count 1 and parameter 12, then 127
    // zero counts follow, 131 cells in all.
    v100.resize(2 + 128 + 1, 0);
    ASSERT_TRUE(importCells(e, v100));
    EXPECT_EQ(bindings(e.controllerMap[0]), (Bindings{{12, 0}}));

    // Payloads refused whole: {cells} -> map unchanged.
    std::vector<uint32_t> newer = {102, 210920};
    // 130 cells is the full length of an empty map, so the version alone is the reason for refusal
    // here, and the tag alone in the next payload.
    newer.resize(130, 0);
    std::vector<uint32_t> otherTag = {101, 210921};
    otherTag.resize(130, 0);
    const std::vector<std::vector<uint32_t>> refused = {
        newer,
        otherTag,
        {101, 210920, 5, 1, 2},            // counts run past the data
        {101, 210920, 0xFFFFFFFFu, 1, 2},  // an absurd count
        {101, 210920, 0, 0, 0},            // ends before controller 127
        {101},
    };
    for (const auto& cells : refused) {
        EXPECT_FALSE(importCells(e, cells)) << cells.size();
        // The binding from the version 100 import is the marker: a refused payload that had
        // cleared or partly filled the map would change it.
        EXPECT_EQ(bindings(e.controllerMap[0]), (Bindings{{12, 0}}));
        EXPECT_EQ(e.ccMapEditing.load(), 0);
        EXPECT_EQ(e.engineLock.load(), 0);
    }

    // Files: {name, cells, message}.
    std::vector<uint32_t> described = header(8, 9, 26101978);
    described.insert(described.end(), {11003, 0, 0});
    // Claims 200 cells but holds only seven.
    std::vector<uint32_t> shortFile = header(200, 9, 26101977);
    shortFile.insert(shortFile.end(), {101, 210920});
    const struct {
        const char* name;
        std::vector<uint32_t> cells;
        std::string message;
    } files[] = {
        {"foreign.tqm", header(7, 9, 12345), "\t This is no valid Morvelin format!"},
        {"newer.tqm", header(7, 10, 26101977), "midi map was written with a newer version of Morvelin"},
        {"described.tqm", described, ""},  // accepted by the header, no payload: unchanged
        {"short.tqm", shortFile, ""},      // size cell beyond the file
        {"tiny.tqm", {135, 9}, ""},
    };
    for (const auto& f : files) {
        // Cleared for each file, so the texts compared below belong to this import alone.
        ui.notices.clear();
        const std::string path = (dir / f.name).string();
        tqtest::writeFile(path, cellBytes(f.cells));
        EXPECT_FALSE(e.importMidiCCMap(path.c_str())) << f.name;
        EXPECT_EQ(bindings(e.controllerMap[0]), (Bindings{{12, 0}})) << f.name;
        const auto texts = ui.texts();
        EXPECT_EQ(texts, f.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{f.message})
            << f.name;
    }
    ui.notices.clear();
    EXPECT_FALSE(e.importMidiCCMap((dir / "absent.tqm").string().c_str()));
    EXPECT_TRUE(ui.texts().empty());
}

TEST(UniClientMidiMap, ClearRemoteRemovesBindingsWhileTheAudioThreadIsOut) {
    auto engine = makeEngine();
    TQUniClient& e = *engine;
    platform::runloop::ManualSleeper sleeper;
    platform::runloop::setSleeper(&sleeper);

    // {param, id, controller 1 after, pressure after}; the lists start as below each time.
    const struct {
        // An id of -1 matches every id of the parameter. With (5, 2), controller 1 loses only {5,
        // 2}, while the pressure list loses {5, 0} and {5, 1}, although neither has id 2. A
        // parameter without bindings still returns true.
        long param, id;
        Bindings controller, pressure;
    } cases[] = {
        {5, -1, {{6, 0}}, {{6, 0}}},
        {5, 2, {{5, 0}, {6, 0}}, {{6, 0}}},  // every pressure binding of the parameter goes
        {6, 0, {{5, 0}, {5, 2}}, {{5, 0}, {5, 1}}},
        {7, -1, {{5, 0}, {6, 0}, {5, 2}}, {{5, 0}, {5, 1}, {6, 0}}},
    };
    for (const auto& c : cases) {
        bind(e.controllerMap[1], {{5, 0}, {6, 0}, {5, 2}});
        bind(e.controllerMap[90], {{5, 2}});
        bind(e.pressureList, {{5, 0}, {5, 1}, {6, 0}});
        ASSERT_TRUE(e.clearRemote(c.param, c.id, false));
        EXPECT_EQ(bindings(e.controllerMap[1]), c.controller) << c.param << " " << c.id;
        EXPECT_EQ(bindings(e.pressureList), c.pressure) << c.param << " " << c.id;
        // Controller 90 holds only {5, 2}, so the first two cases empty it and the others leave
        // it; this shows that removal reaches beyond controller 1.
        EXPECT_EQ(e.controllerMap[90].empty(), c.param == 5 && (c.id < 0 || c.id == 2));
        EXPECT_EQ(e.engineLock.load(), 0);
        EXPECT_EQ(e.ccMapEditing.load(), 0);
    }

    // Only the lock: nothing removed.
    bind(e.controllerMap[1], {{0, 0}});
    EXPECT_TRUE(e.clearRemote(0, 0, true));
    EXPECT_EQ(bindings(e.controllerMap[1]), (Bindings{{0, 0}}));
    // With the audio thread out, no call so far had to wait. The count is never reset, so the 500
    // below belongs to a single call.
    EXPECT_EQ(sleeper.calls(), 0);

    // The audio thread stays inside its block: after 500 tries nothing is removed and the lock
    // is released.
    e.audioBusy = 1;
    EXPECT_FALSE(e.clearRemote(0, -1, false));
    EXPECT_EQ(sleeper.calls(), 500);
    EXPECT_EQ(bindings(e.controllerMap[1]), (Bindings{{0, 0}}));
    EXPECT_EQ(e.engineLock.load(), 0);
    e.audioBusy = 0;

    // Another holder of the engine lock keeps map edits out.
    e.engineLock = 1;
    EXPECT_FALSE(e.clearRemote(0, -1, false));
    // A caller that failed to get the lock must not release it, or it would free the lock under
    // its real holder.
    EXPECT_EQ(e.engineLock.load(), 1);
    e.engineLock = 0;

    EXPECT_FALSE(e.hasMonsterConnection(3, 1));
    e.addMonsterRemote(3, 1);
    EXPECT_FALSE(e.hasMonsterConnection(3, 1));
    // The sleeper is a local and is destroyed before the engine, so it is unhooked here.
    platform::runloop::setSleeper(nullptr);
}
