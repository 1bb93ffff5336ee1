// The library's file writers and a named pipe at the target: refused at once unless the caller
// asks for an in-place write, which the command-line tools do. A refusal leaves the pipe as it is,
// nothing beside it, and tells its reason; an in-place write puts the same bytes into the pipe
// that a file would get.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ChunkTestSupport.h"
#include "foundation/TQChunk.h"
#include "foundation/TQChunkNKS.h"
#include "foundation/TQChunkableClass.h"
#include "foundation/TQFileio.h"
#include "foundation/TQMessageBox.h"
#include "foundation/TQMidiPrgList.h"
#include "foundation/TQPresetStorage.h"
#include "foundation/TQRegistry.h"
#include "support/PipeTargets.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kBound = 30;  // seconds; far beyond what a save takes, only a wait reaches it
using platform::files::NotRegularTarget;

// The text has 12 characters, but sizeof counts the closing zero too, so the writetopath cases
// hand over 13 bytes.
const char kBytes[] = "twelve bytes";

}  // namespace

// Opening a pipe for writing normally waits until someone reads from it, and nobody does here.
// Each writer therefore runs in a child process with a time bound, and what it did comes back as
// text to compare.
TEST(SaveTargets, EveryWriterRefusesANamedPipeAtOnceAndTellsWhy) {
    chunktest::setProductGlobals();
    const fs::path source = tqtest::makeTempDir("source") / "source.bin";
    tqtest::writeFile(source, kBytes);
    struct Case {
        const char* writer;
        const char* file;
        std::function<bool(const std::string&)> write;
        const char* notice;  // the notice before the path, if the writer shows one
    };
    const Case cases[] = {
        {"writetopath", "a.bin",
         [](const std::string& p) { return TQFileio().writetopath(p.c_str(), (void*)kBytes, sizeof kBytes); }, nullptr},
        {"copyFile", "b.bin", [&](const std::string& p) { return TQFileio().copyFile(source.c_str(), p.c_str()); },
         nullptr},
        {"WriteToFile", "c.tqpe",
         [](const std::string& p) {
             TQStreamChunk chunk;
             return chunk.WriteToFile(p.c_str(), false);
         },
         nullptr},
        {"saveClassWithPath", "d.tqpe",
         [](const std::string& p) {
             chunktest::IntsObject object;
             object.values = {1, 2};
             return saveClassWithPath(&object, p.c_str());
         },
         "saving preset to "},
        {"TQMidiPrgList::write", "e.tqmp", [](const std::string& p) { return TQMidiPrgList().write(p.c_str()); },
         nullptr},
        {"writeNKS", "f.nksf",
         [](const std::string& p) {
             unsigned char state[4] = {1, 2, 3, 4};
             return TQChunkNKS(state, sizeof state, 7).writeNKS(p.c_str());
         },
         nullptr},
        {"createDatabaseFile", "db.tq",
         [](const std::string& p) {
             // This writer takes no path. It finds its folder through the stored key presetpath0,
             // so the pipe's parent goes there first, and the pipe must carry the file name the
             // library uses, db.tq.
             const std::string root = fs::path(p).parent_path().string();
             return setkeyvalue("presetpath0", root.c_str()) && TQPresetStorage().createDatabaseFile();
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writer);
        const fs::path dir = tqtest::makeTempDir("pipe");
        const fs::path pipe = dir / c.file;
        ASSERT_TRUE(tqtest::makePipe(pipe));
        const std::string report = tqtest::reportFromChild(kBound, [&] {
            chunktest::MessageRecorder messages;
            // Cleared so that an error number left over from the setup cannot pass for this
            // writer's own.
            errno = 0;
            const bool written = c.write(pipe.string());
            // The reason is fetched right after the write, before anything else can disturb it.
            // Result, reason and notices go into one string because the child's variables do not
            // reach the parent.
            std::string out = (written ? "written, " : "refused, ") + TQSaveFailureReason("no reason") + "\n";
            for (const std::string& text : messages.texts())
                out += text + "\n";
            return out;
        });
        // The recorded notices are part of the report, so a writer whose notice is null must also
        // show none. For saveClassWithPath two lines are expected, for the others one.
        EXPECT_EQ(report,
                  "refused, it is not a regular file\n" +
                      (c.notice ? c.notice + pipe.string() + " failed: it is not a regular file\n" : std::string()));
        EXPECT_TRUE(fs::is_fifo(pipe));
        // The whole folder listing is compared, so a temporary file left beside the pipe fails the
        // test.
        EXPECT_EQ(tqtest::folderNames(dir), std::vector<std::string>{std::string(c.file) + " (pipe)"});
    }
}

// Each writer runs twice with the same content, first to a plain file and then to a pipe; the file
// supplies the expected bytes, so the test needs no knowledge of the format.
TEST(SaveTargets, AWriterAskedForInPlaceWritesThePipe) {
    struct Case {
        const char* writer;
        std::function<bool(const std::string&, NotRegularTarget)> write;
    };
    const Case cases[] = {
        {"writetopath",
         [](const std::string& p, NotRegularTarget others) {
             return TQFileio().writetopath(p.c_str(), (void*)kBytes, sizeof kBytes, others);
         }},
        {"WriteToFile",
         [](const std::string& p, NotRegularTarget others) {
             TQStreamChunk chunk;
             // The body is added after WriteToFile has succeeded, and close must succeed as well
             // before the case counts as written.
             if (!chunk.WriteToFile(p.c_str(), true, others))
                 return false;
             chunk.addString("a body");
             return chunk.close();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writer);
        const fs::path dir = tqtest::makeTempDir("inplace");
        const fs::path pipe = dir / "pipe", file = dir / "file";
        // Nothing exists at this path yet, which shows that refuse still lets a new file be made.
        ASSERT_TRUE(c.write(file.string(), NotRegularTarget::refuse));
        ASSERT_TRUE(tqtest::makePipe(pipe));
        // The reader has to be there before the write starts, or opening the pipe for writing
        // would wait for one.
        tqtest::PipeReader reader(pipe);
        ASSERT_TRUE(reader.isOpen());
        EXPECT_TRUE(c.write(pipe.string(), NotRegularTarget::writeInPlace));
        EXPECT_EQ(reader.finish(), tqtest::readFile(file));
        EXPECT_TRUE(fs::is_fifo(pipe));
        EXPECT_EQ(tqtest::folderNames(dir), (std::vector<std::string>{"file", "pipe (pipe)"}));
    }
}
