#pragma once
// A preset browser panel over a small preset folder of its own, which the tests may rewrite: four
// presets with their authors, tags and ratings, a result list, a tag list (tag 13), a tag cloud and the edit
// markers (hidden) in the panel. The panel records what reaches its valueChanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "BrowserSupport.h"
#include "gui/TQDisplay.h"
#include "gui/TQOptionMenu.h"
#include "gui/TQTextEdit.h"
#include "presetbrowser/TQPresetDescriptionScreen.h"
#include "presetbrowser/TQPresetTagCloud.h"

namespace desctest {

struct Preset {
    const char* folder;
    const char* name;
    const char* author;
    const char* tags[4];
    int rating;
};

// Record i of the storage is preset i.
// clang-format off
inline const std::vector<Preset>& presets() {
    static const std::vector<Preset> list = {
        {"Pads",  "Twin", "Ann", {"PAD", "PAD", "", ""}, 2},
        {"Pads",  "Wide", "Ann", {"PAD", "WARM", "", ""}, 3},
        {"Leads", "Buzz", "Bob", {"LEAD", "", "", ""}, 1},
        {"Keys",  "Glow", "Cy",  {"KEYS", "WARM", "", ""}, 0},
    };
    return list;
}
// clang-format on
enum Record : uint32_t { kTwin = 0, kWide = 1, kBuzz = 2, kGlow = 3 };

class RecordingPanel : public TQPresetBrowserView {
public:
    using TQPresetBrowserView::TQPresetBrowserView;
    void valueChanged(VSTGUI::CControl* control) override {
        reports.push_back({control, control ? control->getValue() : -99.0f});
        TQPresetBrowserView::valueChanged(control);
    }
    struct Report {
        VSTGUI::CControl* control;
        float value;
    };
    std::vector<Report> reports;
};

// The description of every preset file below the folder, read back with the case kept.
inline std::vector<TQPresetDescription> readBack() {
    TQPresetStorage scan;
    scan.keepCase = true;
    scan.readDirect();
    return scan.descriptions;
}

inline TQPresetDescription fileOf(const std::string& name) {
    for (const TQPresetDescription& d : readBack())
        if (d.fileName == name)
            return d;
    ADD_FAILURE() << "no file " << name;
    return {};
}

// The rows of a tag list in author mode over a storage read back from the files.
inline std::vector<std::string> authorRowsFromFiles() {
    TQPresetStorage scan;
    scan.keepCase = true;
    scan.readDirect();
    TQSmartListView list({0, 0, 200, 100}, nullptr, 13, nullptr, &scan, nullptr);
    list.mode = TQSmartListView::kAuthors;
    list.setupTagMap();
    std::vector<std::string> rows;
    for (const TQTagInfo& t : list.tagInfos)
        rows.push_back(t.name + "(" + std::to_string(t.count) + ")");
    std::sort(rows.begin(), rows.end());
    return rows;
}

struct Scene {
    static constexpr int kMarkers[5] = {30, 27, 28, 25, 26};

    Scene() {
        browsertest::hostCalls().clear();
        folder = tqtest::makeTempDir("presets");
        EXPECT_TRUE(setkeyvalue("presetpath0", folder.c_str()));
        writeFolder();
        load();
        panel = new RecordingPanel({0, 0, 800, 600}, &listener, 99, frame, &storage, false);
        frame->addView(panel);
        resultList = new TQPresetResultList({0, 0, 260, 140}, panel, 1, frame, &storage, panel);
        panel->resultList = resultList;
        panel->addControl(resultList, 10, 20);
        tagList = new TQSmartListView({0, 0, 300, 112}, panel, 13, frame, &storage, panel);
        panel->tagList = tagList;
        panel->addControl(tagList, 10, 300);
        cloud = new TQPresetTagCloud({0, 0, 300, 200}, panel, 14, frame, &storage, panel);
        panel->tagCloud = cloud;
        panel->addControl(cloud, 400, 300);
        cloud->initalSetup();
        cloud->applyFilter();
        for (int tag : kMarkers) {
            auto* marker = new TQDisplay({0, 0, 10, 10}, panel, tag, frame);
            marker->setVisible(false);
            panel->addControl(marker, 390, 40 + 26 * (tag - 24));
        }
    }
    ~Scene() { frame->forget(); }

    void writeFolder() {
        TQPresetStorage writer;
        int body = 0;
        for (const Preset& p : presets()) {
            std::filesystem::create_directories(folder / p.folder);
            const std::filesystem::path path = folder / p.folder / (std::string(p.name) + ".tqpe");
            TQPresetDescription d;
            d.folder = p.folder;
            d.fileName = d.name = p.name;
            d.author = p.author;
            d.tag1 = p.tags[0], d.tag2 = p.tags[1], d.tag3 = p.tags[2], d.tag4 = p.tags[3];
            d.rating = p.rating;
            ASSERT_TRUE(toolpresets::writePlainPreset(path, ++body) && writer.updatePreset(&d)) << path;
        }
    }
    // The files in the order of presets(), whatever order the folder lists them in.
    void load() {
        std::vector<TQPresetDescription> read = readBack();
        for (const Preset& p : presets()) {
            auto it = std::find_if(read.begin(), read.end(), [&](const TQPresetDescription& d) {
                return d.folder == p.folder && d.fileName == p.name;
            });
            ASSERT_NE(it, read.end()) << p.name;
            storage.addPreset(&*it);
        }
        storage.buildTagLists();
        for (uint32_t i = 0; i < storage.descriptionCount(); ++i)
            storage.result.push_back(i);
    }

    std::filesystem::path file(Record r) const {
        const Preset& p = presets()[r];
        return folder / p.folder / (std::string(p.name) + ".tqpe");
    }
    // Every preset file gets a write time long past, so that any rewrite shows.
    void ageFiles() {
        for (Record r : {kTwin, kWide, kBuzz, kGlow})
            std::filesystem::last_write_time(file(r), kPast);
    }
    bool filesUntouched() const {
        bool untouched = true;
        for (Record r : {kTwin, kWide, kBuzz, kGlow})
            untouched = untouched && std::filesystem::last_write_time(file(r)) == kPast;
        return untouched;
    }

    // The records of the tag or author entry with that name; "-" for no entry.
    static std::string entry(const std::vector<TQTagEntry>& list, const std::string& name) {
        for (const TQTagEntry& e : list)
            if (e.name == name) {
                std::string out;
                for (uint32_t i : e.presets)
                    out += (out.empty() ? "" : ",") + std::to_string(i);
                return out;
            }
        return "-";
    }
    std::string tag(const std::string& name) const { return entry(storage.tags, name); }
    std::string author(const std::string& name) const { return entry(storage.authors, name); }
    std::vector<std::string> authorNames() const {
        std::vector<std::string> out;
        for (const TQTagEntry& e : storage.authors)
            out.push_back(e.name);
        return out;
    }
    bool markerShown(int tag) const { return panel->getControlByTag(tag)->isVisible(); }
    bool grabbed() const { return editor->allKeysGrabbed; }
    void grab() { editor->allKeysGrabbed = true; }

    inline static const std::filesystem::file_time_type kPast =
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400);

    guitest::ManualTime time;
    std::filesystem::path folder;
    TQPresetStorage storage;
    browsertest::BrowserPlugin plugin{false};
    guitest::TestEditor* editor = new guitest::TestEditor(&plugin);  // owned by the plug-in
    browsertest::PointerFrame* frame = new browsertest::PointerFrame(editor);
    guitest::TagValueRecorder listener;
    RecordingPanel* panel = nullptr;
    TQPresetResultList* resultList = nullptr;
    TQSmartListView* tagList = nullptr;
    TQPresetTagCloud* cloud = nullptr;
};

// Where the description screen lies in the panel.
constexpr int kScreenLeft = 400, kScreenTop = 20;

// The scene with the description screen in the program list's place.
struct ScreenScene : Scene {
    ScreenScene() {
        screen = new TQPresetDescriptionScreen({0, 0, 380, 250}, panel, 0, frame, panel, &storage);
        panel->descriptionScreen = screen;
        panel->addControl(screen, kScreenLeft, kScreenTop);
        screen->doSetup();
    }
    TQTextEdit* field(int tag) { return dynamic_cast<TQTextEdit*>(screen->getControlByTag(tag)); }
    TQOptionMenu* menu(int tag) { return dynamic_cast<TQOptionMenu*>(screen->getControlByTag(tag)); }
    void show(Record r) { screen->setCurrentPresetID(&storage.descriptions[r]); }
    // The user leaves the field with that text: its embedded editor reports.
    void type(int tag, const char* text) {
        field(tag)->textEdit.setText(text);
        screen->valueChanged(&field(tag)->textEdit);
    }
    void pick(int tag, const std::string& entry) {
        TQOptionMenu* m = menu(tag);
        const int i = m->getIndex(entry.c_str());
        ASSERT_GE(i, 0) << entry;
        m->setValue(float(i));
        screen->valueChanged(m);
    }
    void press(int tag, float value) {
        TQControl* c = screen->getControlByTag(tag);
        c->setValue(value);
        screen->valueChanged(c);
    }
    std::vector<std::string> cloudWords() const {
        std::vector<std::string> out;
        for (const TQTagInfo& w : cloud->tagInfos)
            out.push_back(storage.tags[w.index].name);
        std::sort(out.begin(), out.end());
        return out;
    }
    TQPresetDescriptionScreen* screen;
};

// The option menu entries, in order.
inline std::vector<std::string> menuEntries(TQOptionMenu* m) {
    std::vector<std::string> out;
    for (int i = 0; i < m->getNbEntries(); ++i) {
        std::string text;
        m->getEntry(i, text);
        out.push_back(text);
    }
    return out;
}

}  // namespace desctest
