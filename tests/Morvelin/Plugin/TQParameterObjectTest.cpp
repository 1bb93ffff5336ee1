// Parameter objects, the engine's parameter lists and the snapshot layer, on objects built from
// the parameter table with cells of their own.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>

#include "Plugin/params/TQParameterLists.h"
#include "Plugin/params/TQParameterObject.h"
#include "Plugin/params/TQParameterTable.h"
#include "Plugin/params/TQSnapLayerInfo.h"
#include "foundation/TQChunkableClass.h"
#include "foundation/TQLIB.h"
#include "foundation/TQRegistry.h"

namespace {

// 200 objects in registration order with one cell per value parameter.
struct Fixture {
    // The lists and the objects keep raw pointers into these two containers. A deque leaves
    // existing elements in place when it grows at the back; a vector would move them and leave
    // those pointers dangling.
    std::deque<TQParameterObject> objects;
    std::deque<float> cells;
    TQParameterLists lists;

    // Value parameters are registered first, then array parameters, then finish() runs and the
    // preset layer is added. The tests below check positions in the resulting lists, so the order
    // of these steps matters.
    Fixture() {
        for (const auto& row : tqValueParams()) {
            cells.push_back(row.defaultValue);
            objects.emplace_back(row.snapId, row.index, 1, nullptr, nullptr, row.name, nullptr, 1, 0.0f);
            // The cell is pushed before its object, so back() is the cell of this very row. The
            // object has its cell and its row's settings by the time the lists take it.
            objects.back().value = &cells.back();
            tqApplyParamRow(objects.back(), row);
            lists.addValue(&objects.back(), row);
        }
        for (const auto& row : tqArrayParams()) {
            // Array parameters get index 0 and no cell, so their index collides with that of the
            // first host parameter, and their value pointer stays null.
            objects.emplace_back(row.snapId, 0, 1, nullptr, nullptr, row.name, nullptr, 1, 0.0f);
            lists.addArray(&objects.back());
        }
        lists.finish();
        lists.addLayer(TQSnapLayerInfo::presetLayer());
    }
    // The index must belong to a registered value parameter: the result of find() and its cell
    // pointer are dereferenced unchecked.
    float& cell(int index) { return *lists.find(index)->value; }
};

// Reads a setting as text. The buffer starts as "<absent>", which survives when the key does not
// exist, so a missing key can be told from an empty value.
std::string setting(const char* key) {
    char buf[512] = "<absent>";
    getkeyvalue(key, buf, sizeof buf);
    return buf;
}

}  // namespace

TEST(ParameterObject, ConstructorAndBoundedNames) {
    TQParameterObject p(91, 68, 1, nullptr, nullptr, "Rec Trig Divide  ", nullptr, 1, 0.0f);
    EXPECT_EQ(p.name, "Rec Trig Divide  ");
    EXPECT_EQ(p.label, "");
    EXPECT_EQ(p.defaultValue, 0.0f);
    EXPECT_EQ(p.isolate, nullptr);
    EXPECT_EQ(p.layer, 0);
    EXPECT_EQ(p.settingIndex, -1);
    EXPECT_FALSE(p.persist);
    EXPECT_FALSE(p.isSwitch());
    EXPECT_EQ(p.getCurrentValue(), 0.0f);  // no cell

    TQParameterObject unnamed(-1, 0, 1, nullptr, nullptr, nullptr, nullptr, 1, 0.0f);
    EXPECT_EQ(unnamed.name, "");

    char buf[32];
    std::memset(buf, 'x', sizeof buf);
    // 15 visible characters plus two blanks make 17; the terminator is not counted. The buffer is
    // prefilled with 'x' so that a missing terminator would show up in the comparison.
    EXPECT_EQ(p.copyName(buf, sizeof buf), 17u);
    EXPECT_STREQ(buf, "Rec Trig Divide  ");  // both trailing blanks reach the host
    char small[8];
    std::memset(small, 'x', sizeof small);
    // Eight bytes hold seven characters and the terminator. The return value is the number copied,
    // not the full length of 17.
    EXPECT_EQ(p.copyName(small, sizeof small), 7u);
    EXPECT_STREQ(small, "Rec Tri");
    EXPECT_EQ(p.copyName(small, 0), 0u);
    // An empty label still writes its terminator, which replaces the name left in buf.
    EXPECT_EQ(p.copyLabel(buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "");
}

TEST(ParameterObject, SaveToRegistryWritesSixDecimals) {
    TQLIB::setApplicationName("Morvelin");
    float v = 1.0f;
    TQParameterObject p(-1, 286, 1, &v, nullptr, "PIso", nullptr, 2, 0.0f);
    p.saveToRegistry();
    EXPECT_EQ(setting("PIso"), "1.000000");
    // The object reads through its pointer to v, so the next save picks up the new number without
    // any setter call.
    v = 0.25f;
    p.saveToRegistry();
    EXPECT_EQ(setting("PIso"), "0.250000");

    TQParameterObject text(-1, 286, 1, &v, nullptr, "Texted", nullptr, 2, 0.0f);
    // With ownerText set, the text comes from the owner's getPresetNamePtr(). There is no fallback
    // to the number: v is still 0.25 here, yet nothing is written until an owner supplies text.
    text.ownerText = true;  // no owner: nothing written
    text.saveToRegistry();
    EXPECT_EQ(setting("Texted"), "<absent>");

    struct Named : TQChunkableClass {
        const char* text = nullptr;
        int read(TQChunk&, bool) override { return 1; }
        void write(TQChunk&) override {}
        const char* getPresetNamePtr() override { return text; }
    } owner;
    text.owner = &owner;  // an owner without text: nothing written
    text.saveToRegistry();
    EXPECT_EQ(setting("Texted"), "<absent>");
    owner.text = "Warm Pad";
    text.saveToRegistry();
    EXPECT_EQ(setting("Texted"), "Warm Pad");
}

TEST(ParameterLists, HostTableSnapshotListAndUndoIds) {
    Fixture f;
    EXPECT_EQ(f.lists.all.size(), 200u);
    for (int i = 0; i < kTQHostParamCount; ++i)
        ASSERT_NE(f.lists.hostParameter(i), nullptr) << i;
    EXPECT_EQ(f.lists.hostParameter(0)->name, "Dry Wet");  // array parameters (index 0) stay out
    EXPECT_EQ(f.lists.hostParameter(88)->name, "MIDI Slice");
    EXPECT_EQ(f.lists.hostParameter(89), nullptr);
    EXPECT_EQ(f.lists.hostParameter(-1), nullptr);

    // 158 is the 200 objects less the 42 whose snapshot id is -1.
    ASSERT_EQ(f.lists.snapshots.size(), 158u);
    EXPECT_EQ(f.lists.snapshots.front()->name, "Buffer Size");
    EXPECT_EQ(f.lists.snapshots.front()->snapId, 1);
    EXPECT_EQ(f.lists.snapshots.back()->name, "Memory");
    EXPECT_EQ(f.lists.snapshots.back()->snapId, 17);

    // Indexes 0 to 88 are 89 numbers; without 63, 86 and 87 there remain 86.
    EXPECT_EQ(f.lists.undoIds.size(), 86u);
    for (int id : f.lists.undoIds)
        EXPECT_TRUE(id != 63 && id != 86 && id != 87 && id >= 0 && id <= 88) << id;

    // This list is not sorted by index: 320 comes before 85.
    ASSERT_EQ(f.lists.resetOnLoad.size(), 3u);
    EXPECT_EQ(f.lists.resetOnLoad[0]->index, 320);
    EXPECT_EQ(f.lists.resetOnLoad[0]->defaultValue, 2.0f);
    EXPECT_EQ(f.lists.resetOnLoad[1]->index, 85);
    EXPECT_EQ(f.lists.resetOnLoad[2]->index, 88);
    EXPECT_EQ(f.lists.resetOnLoad[2]->defaultValue, 0.0f);

    // Positions in this list are the entry numbers that setRegEntryValue takes: entry 0 is index
    // 286, entry 1 is index 299.
    ASSERT_EQ(f.lists.settingsBacked.size(), 2u);
    EXPECT_EQ(f.lists.settingsBacked[0]->index, 286);
    EXPECT_EQ(f.lists.settingsBacked[1]->index, 299);
    EXPECT_TRUE(f.lists.settingsBacked[1]->persist);

    int switches = 0, random = 0;
    for (const TQParameterObject* p : f.lists.all) {
        switches += p->isSwitch();
        if (p->randomRange == 1.0f) {
            ++random;
            EXPECT_TRUE(p->index >= 53 && p->index <= 58) << p->index;
        }
    }
    EXPECT_EQ(switches, 80);
    EXPECT_EQ(random, 6);
    ASSERT_EQ(f.lists.layers.size(), 1u);
}

TEST(ParameterLists, ValueBySnapshotId) {
    Fixture f;
    // The lookup by snapshot id reads the live cell, so a value written straight into the cell is
    // seen at once.
    f.cell(kParamDryWet) = 0.625f;
    EXPECT_EQ(f.lists.getValueBySnapID(104), 0.625f);  // "Dry Wet"
    f.cell(kParamHostClkDivButton1) = 0.75f;
    EXPECT_EQ(f.lists.getValueBySnapID(29), 0.75f);  // "Button" 245, not "Mod OnOff 8"
    EXPECT_EQ(f.lists.getValueBySnapID(-1), 0.0f);   // 42 objects carry -1, none is listed
    EXPECT_EQ(f.lists.getValueBySnapID(22), 0.0f);
    EXPECT_EQ(f.lists.getValueBySnapID(48), 0.0f);  // array parameter: no cell
}

TEST(ParameterLists, SettingsEntriesAndPersistence) {
    TQLIB::setApplicationName("Morvelin");
    Fixture f;
    // Starting at -1, a value no call below sets, makes an untouched slot recognisable.
    float engineValues[2] = {-1.0f, -1.0f};

    // The third argument decides whether the setting is stored at once. With false, the cell and
    // the engine's slot change but no key is written.
    f.lists.setRegEntryValue(1, 1, false, engineValues);
    EXPECT_EQ(f.cell(kParamPIsoCCIsolate), 1.0f);
    EXPECT_EQ(f.cell(kParamPIsoCC), 0.0f);  // the other "PIso c c" is not settings-backed
    EXPECT_EQ(engineValues[1], 1.0f);
    EXPECT_EQ(setting("CC Map Recall isolate"), "<absent>");

    // The list has two entries, so 2 is the first invalid number. engineValues has two slots as
    // well, and the bounds check keeps the call from writing past its end.
    f.lists.setRegEntryValue(2, 1, true, engineValues);  // out of range: nothing
    EXPECT_EQ(engineValues[0], -1.0f);
    EXPECT_EQ(f.cell(kParamPIso), 0.0f);

    f.lists.setRegEntryValue(0, 1, true, engineValues);
    EXPECT_EQ(f.cell(kParamPIso), 1.0f);
    EXPECT_EQ(engineValues[0], 1.0f);
    // The immediate store uses a key of its own, "ignorePrgChange", whereas the background save
    // below files the same parameter under its object name, "PIso".
    EXPECT_EQ(getkeyvalue("ignorePrgChange"), 1);

    // Changed behind the lists' back: the background save must write the cell's present 0, not the
    // 1 set through setRegEntryValue earlier.
    f.cell(kParamPIsoCCIsolate) = 0.0f;
    f.lists.appDidEnterBackground();
    EXPECT_EQ(setting("PIso"), "1.000000");
    EXPECT_EQ(setting("PIso c c"), "0.000000");
    EXPECT_EQ(setting("Dry Wet"), "<absent>");  // only persisting parameters
}

TEST(SnapLayerInfo, PresetLayerAndKeys) {
    const TQSnapLayerInfo layer = TQSnapLayerInfo::presetLayer();
    EXPECT_EQ(layer.folder, "Presets");
    EXPECT_EQ(layer.label, "Preset File");
    EXPECT_EQ(layer.id, 0u);
    EXPECT_EQ(layer.key, "");
    EXPECT_FALSE(layer.customKey);
    EXPECT_FALSE(layer.createKey);
    EXPECT_TRUE(layer.userSubfolder);
    EXPECT_FALSE(layer.loadAdvancesPreset);
    // Without a custom key, the keys are built from a fixed prefix and the layer's id, here 0.
    EXPECT_EQ(layer.pathKey(), "presetpath0");
    EXPECT_EQ(layer.savePathKey(), "presetsavepath0");
    // The base path is expected to end in a slash, as the folder name is appended directly. The
    // user subfolder affects the save path but not the folder path.
    EXPECT_EQ(layer.folderPath("/c/Morvelin/"), "/c/Morvelin/Presets/");
    EXPECT_EQ(layer.savePath("/c/Morvelin/"), "/c/Morvelin/Presets/User/");

    // A layer with a custom key uses it as it stands and appends "save" for the save path; its id
    // 3 appears in neither. Its save path has no "User/" part.
    const TQSnapLayerInfo own("Kits", 3, true, "kitpath", true, false, nullptr, true, false);
    EXPECT_EQ(own.label, "Kits");  // null label takes the folder name
    EXPECT_EQ(own.pathKey(), "kitpath");
    EXPECT_EQ(own.savePathKey(), "kitpathsave");
    EXPECT_EQ(own.savePath("/c/"), "/c/Kits/");
}
