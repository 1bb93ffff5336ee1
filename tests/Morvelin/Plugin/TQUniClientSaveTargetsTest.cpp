// The editor's saves onto a named pipe: the preset (the preset menu's save entry), the controller
// map (its export button) and the audio export are refused at once with a notice naming the path
// and the reason; the pipe stays as it is and the next save to a regular file works. The same
// saves through the engine with the tools' choice write the pipe in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Platform/dialogs/Dialogs.h"
#include "Platform/notify/Notify.h"
#include "Plugin/params/TQParamIds.h"
#include "TQEditorTestSupport.h"
#include "foundation/TQChunk.h"
#include "gui/TQOptionMenu.h"
#include "support/PipeTargets.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kBound = 60;  // seconds; far beyond what a save takes, only a wait reaches it

using editortest::Dialogs;

}  // namespace

TEST(UniClientSaveTargets, TheEditorsSavesOntoANamedPipeAreRefusedAndTheNextSavesWork) {
    editortest::OpenEditor s;
    Dialogs dialogs;
    TQUniClientEditor& ed = *s.ed;
    ASSERT_NE(ed.presetMenu, nullptr);
    const fs::path dir = tqtest::makeTempDir("saves");
    struct Case {
        std::string file;
        std::function<void(const fs::path&)> save;
        const char* failed;  // the notice's text before the path
    };
    const Case cases[] = {
        {"Preset.tqpe",
         [&](const fs::path& p) {
             dialogs.responder.queuePath(p.string());
             ed.presetMenu->setValue(0.0f);
             ed.valueChanged(ed.presetMenu);
         },
         "saving preset to "},
        {"Map.tqm",
         [&](const fs::path& p) {
             dialogs.responder.queuePath(p.string());
             auto* button = new TQControl(VSTGUI::CRect(0, 0, 10, 10), &ed, kParamPIsoCC, nullptr);
             button->setValue(1.0f);
             ed.valueChanged(button);
             button->forget();
         },
         "saving cc map to "},
        {"Bar.wav", [&](const fs::path& p) { ed.doAudioExport(p.c_str()); }, "exporting audio to "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path pipe = dir / ("pipe " + c.file), file = dir / c.file;
        ASSERT_TRUE(tqtest::makePipe(pipe));
        const std::string report = tqtest::reportFromChild(kBound, [&] {
            platform::notify::Recorder notices;
            platform::notify::setBackend(&notices);
            c.save(pipe);
            c.save(file);  // told nothing
            platform::notify::setBackend(nullptr);
            std::string out;
            for (const platform::notify::Call& call : notices.calls())
                out += call.text + "\n";
            return out;
        });
        EXPECT_EQ(report, c.failed + pipe.string() + " failed: it is not a regular file\n");
        EXPECT_TRUE(fs::is_fifo(pipe));
        EXPECT_GT(fs::file_size(file), 44u);
    }
    // Nothing but the pipes and the saved files: no temporary is left.
    EXPECT_EQ(tqtest::folderNames(dir),
              (std::vector<std::string>{"Bar.wav", "Map.tqm", "Preset.tqpe", "pipe Bar.wav (pipe)",
                                        "pipe Map.tqm (pipe)", "pipe Preset.tqpe (pipe)"}));
}

TEST(UniClientSaveTargets, APresetSavedWithTheToolsChoiceWritesAPipeInPlace) {
    // Two fresh engines save the same preset: one to a file, one to the pipe.
    const fs::path dir = tqtest::makeTempDir("inplace");
    const fs::path pipe = dir / "out.tqpe", file = dir / "same.tqpe";
    ASSERT_TRUE(tqtest::makePipe(pipe));
    ASSERT_TRUE(enginetest::makeEngine()->save(file.c_str(), 0));
    tqtest::PipeReader reader(pipe);
    ASSERT_TRUE(reader.isOpen());
    ASSERT_TRUE(enginetest::makeEngine()->save(pipe.c_str(), 0, "tqpe", "Morvelin", nullptr,
                                               platform::files::NotRegularTarget::writeInPlace));
    EXPECT_EQ(reader.finish(), tqtest::readFile(file));
    EXPECT_TRUE(fs::is_fifo(pipe));
}
