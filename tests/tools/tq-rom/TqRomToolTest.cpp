// tq-rom runs as a child process; its files are checked with python3's struct module and soxi.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

// The arguments go to the shell as they stand, so callers quote each path with q(). The errors
// suffix picks what lands in out: by default stderr is dropped and only stdout remains. With "
// 2>&1 >/dev/null" it is the reverse, because the shell applies redirections from left to right:
// stderr first takes over the captured stream, then stdout alone is thrown away.
tqtest::CommandResult tool(const std::string& args, const char* errors = " 2>/dev/null") {
    return tqtest::runCommand(tqtest::shellQuote(TQ_ROM_TOOL) + " " + args + errors);
}

std::string q(const fs::path& p) { return tqtest::shellQuote(p.string()); }

// Writes a 16-bit sine of exactly that many frames; the "s" after the number makes sox count
// samples instead of seconds. A failed ASSERT in here leaves only this helper, and the calling
// test goes on.
void sox(const fs::path& file, int frames, int channels) {
    const tqtest::CommandResult r =
        tqtest::runCommand("sox -D -r 44100 -n -c " + std::to_string(channels) + " -b 16 " + q(file) + " synth " +
                           std::to_string(frames) + "s sine 440 2>&1");
    ASSERT_EQ(r.exitCode, 0) << r.out;
}

// Reads a rompler file cell by cell: header, then per zone its keys, tune, sample frames, channels
// and name.
const char kReader[] = R"PY(
import struct, sys
data = open(sys.argv[1], 'rb').read()
cells = struct.unpack('<%dI' % (len(data) // 4), data)
pos = 0
def i():
    global pos
    pos += 1
    return struct.unpack('<i', struct.pack('<I', cells[pos - 1]))[0]
def f():
    global pos
    pos += 1
    return struct.unpack('<f', struct.pack('<I', cells[pos - 1]))[0]
def s():
    global pos
    n = i()
    text = data[pos * 4: pos * 4 + n].decode()
    pos += (n + 3) // 4
    return text
size, version, flag, rate, magic = i(), i(), f(), f(), i()
print('size', size, len(data) // 4, 'flag', flag, 'rate', rate, 'magic', magic)
for z in range(i()):
    keys = [i() for _ in range(6)]
    tune = f()
    assert i() == 0xE6D0324A - (1 << 32)
    assert i() == 1
    frames, audio, ls, le, lf = i(), i(), i(), i(), i()
    srate, channels = f(), i()
    pos += channels * ((frames + 1) // 2)
    print(keys, tune, frames, audio, ls, le, lf, srate, channels, s())
assert pos == size
)PY";

}  // namespace

TEST(TqRomTool, ImportListAndExtract) {
    const fs::path dir = tqtest::makeTempDir("rom");
    const fs::path in = dir / "samples";
    fs::create_directory(in);
    // The files are made out of key order, but the zones are expected as 48, 54 and 59: c3 is 48,
    // f# lies 6 above it and h, the German name for B, 11 above it.
    sox(in / "Piano_h3.wav", 400, 1);
    sox(in / "Piano_c3.wav", 200, 1);
    // An odd frame count in stereo exercises the padding: two 16-bit samples share a 4-byte cell,
    // so 301 frames take (301 + 1) / 2 = 151 cells per channel. A wrong rounding would shift
    // everything the reader takes after it.
    sox(in / "Piano_f#3.wav", 301, 2);
    // A file of another type among the samples must be passed over, so the count stays at 3 zones.
    tqtest::writeFile(in / "readme.txt", "");
    const fs::path out = dir / "Piano.tqr";

    // The folder may be given without its closing "/".
    tqtest::CommandResult run = tool("import " + q(in) + " " + q(out));
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, out.string() + ": 3 zones\n");

    tqtest::writeFile(dir / "reader.py", kReader);
    run = tqtest::runCommand("python3 " + q(dir / "reader.py") + " " + q(out) + " 2>&1");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    // The size in the header counts 4-byte cells, not bytes, and covers the header too; the
    // reader's closing assert holds the end of the last zone to the same number.
    const std::string size = std::to_string(fs::file_size(out) / 4);
    // The fields follow the order of the reader's print call. The first five numbers in brackets
    // come back in the list output below as key range, velocity range and root.
    EXPECT_EQ(run.out, "size " + size + " " + size +
                           " flag 0.0 rate 44100.0 magic 26101977\n"
                           "[48, 48, 0, 127, 48, 0] 0.0 200 1 0 200 0 44100.0 1 Piano_c3\n"
                           "[54, 54, 0, 127, 54, 0] 0.0 301 1 0 301 0 44100.0 2 Piano_f#3\n"
                           "[59, 59, 0, 127, 59, 0] 0.0 400 1 0 400 0 44100.0 1 Piano_h3\n");

    run = tool("list " + q(out));
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out,
              "keys 48-48  velocities 0-127  root 48  tune 0  frames 200  name Piano_c3\n"
              "keys 54-54  velocities 0-127  root 54  tune 0  frames 301  name Piano_f#3\n"
              "keys 59-59  velocities 0-127  root 59  tune 0  frames 400  name Piano_h3\n");

    const fs::path unpacked = dir / "unpacked";
    // The target folder has to exist before extract runs; a missing one is refused, as the failure
    // table of the next test shows.
    fs::create_directory(unpacked);
    run = tool("extract " + q(out) + " " + q(unpacked));
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, unpacked.string() + ": 3 samples written\n");
    // Only the first element spells out std::pair; it fixes the element type, which the plain
    // braces after it then take on.
    for (const auto& [name, frames] : {std::pair{"Piano_c3", 200}, {"Piano_f#3", 301}, {"Piano_h3", 400}}) {
        const fs::path wav = unpacked / (std::string(name) + ".wav");
        EXPECT_EQ(tqtest::runCommand("soxi -s " + q(wav)).out, std::to_string(frames) + "\n") << name;
        // Two channels are expected for the mono samples as well: extract writes stereo files
        // whatever the source was.
        EXPECT_EQ(tqtest::runCommand("soxi -c " + q(wav)).out, "2\n") << name;
        EXPECT_EQ(tqtest::runCommand("soxi -r " + q(wav)).out, "44100\n") << name;
    }
}

TEST(TqRomTool, WarningsAndFailures) {
    const fs::path dir = tqtest::makeTempDir("romfail");
    const fs::path in = dir / "in";
    fs::create_directory(in);
    // By the same count as above, h9 is 48 + 6 * 12 + 11 = 131, past the highest MIDI key, 127.
    sox(in / "Lead_h9.wav", 100, 1);
    tqtest::writeFile(in / "Noise_c3.wav", "not audio");
    const fs::path out = dir / "Lead.tqr";

    // Zones that play nowhere or hold nothing are kept, with a warning each.
    tqtest::CommandResult run = tool("import " + q(in) + "/ " + q(out), " 2>&1 >/dev/null");
    // Warnings alone do not fail an import: the file is written and the status stays 0.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("tq-rom: warning: '" + (in / "Lead_h9.wav").string() + "' names key 131"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("tq-rom: warning: the sample for key 48 could not be read"), std::string::npos) << run.out;
    // Zones are ordered by key and not by file name: Noise_c3 at 48 precedes Lead_h9 at 131. The
    // unreadable sample stays as a zone of 0 frames under the name "empty".
    EXPECT_EQ(tool("list " + q(out)).out,
              "keys 48-48  velocities 0-127  root 48  tune 0  frames 0  name empty\n"
              "keys 131-131  velocities 0-127  root 131  tune 0  frames 100  name Lead_h9\n");

    const fs::path empty = dir / "empty";
    fs::create_directory(empty);
    tqtest::writeFile(dir / "junk.tqr", "no rompler here, only some text");
    // The link's target is relative to dir, and dir / "no" is never made, so the link dangles. The
    // message expected below names the resolved target.
    fs::create_symlink("no/x.tqr", dir / "link.tqr");
    // Status 1 means the command was understood but failed on its files, 2 that the arguments
    // themselves were wrong. The import rows with a bad source name the good file out as their
    // target, so the loop can tell whether a failed import touches it.
    const struct {
        std::string args;
        int status;
        std::string message;  // the last line on stderr; for wrong arguments the first, the usage follows
    } cases[] = {
        {"import " + q(dir / "none") + " " + q(out), 1, "tq-rom: '" + (dir / "none").string() + "' is not a folder"},
        {"import " + q(empty) + " " + q(out), 1,
         "tq-rom: no sample files (names ending in .wav) in '" + empty.string() + "/'"},
        {"import " + q(in) + " " + q(dir / "no" / "x.tqr"), 1,
         "tq-rom: cannot write '" + (dir / "no" / "x.tqr").string() +
             "': No such file or directory; nothing was written"},
        {"import " + q(in) + " " + q(dir / "link.tqr"), 1,
         "tq-rom: cannot write '" + (dir / "link.tqr").string() + "': it links to '" + (dir / "no" / "x.tqr").string() +
             "', in a folder that does not exist; nothing was written"},
        {"list " + q(dir / "none.tqr"), 1, "tq-rom: loading ROM file from " + (dir / "none.tqr").string() + " failed"},
        {"list " + q(dir / "junk.tqr"), 1, "tq-rom: loading ROM file from " + (dir / "junk.tqr").string() + " failed"},
        {"extract " + q(out) + " " + q(dir / "none"), 1, "tq-rom: '" + (dir / "none").string() + "' is not a folder"},
        {"", 2, "tq-rom: no command given"},
        {"list", 2, "tq-rom: list takes one FILE.tqr"},
        {"import " + q(in), 2, "tq-rom: import takes FOLDER and OUT.tqr"},
        {"extract " + q(out), 2, "tq-rom: extract takes FILE.tqr and FOLDER"},
        {"pack " + q(in), 2, "tq-rom: unknown command 'pack'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string before = tqtest::readFile(out);
        run = tool(c.args, " 2>&1 >/dev/null");
        EXPECT_EQ(run.exitCode, c.status);
        ASSERT_FALSE(run.out.empty());
        // The search starts before the closing newline, or it would find that one. For "a\nb\n" it
        // starts at index 2, finds the newline at 1 and leaves "b\n"; a single line gives npos and
        // is taken whole.
        const size_t last = run.out.rfind('\n', run.out.size() - 2);
        const std::string line = c.status == 2 ? run.out.substr(0, run.out.find('\n') + 1)
                                               : run.out.substr(last == std::string::npos ? 0 : last + 1);
        EXPECT_EQ(line, c.message + "\n") << run.out;
        if (c.status == 2) {
            EXPECT_NE(run.out.find("usage: tq-rom"), std::string::npos);
        }
        EXPECT_EQ(tqtest::readFile(out), before);
    }

    // A sample whose file cannot be made is named with the reason, before the count.
    const fs::path taken = dir / "taken";
    // A folder under the sample's own name makes opening it for writing fail for every user, root
    // included, which a read-only file would not.
    fs::create_directories(taken / "Lead_h9.wav");
    run = tool("extract " + q(out) + " " + q(taken), " 2>&1 >/dev/null");
    EXPECT_EQ(run.exitCode, 1);
    // The file holds two zones, yet the count is "1 of 1": the zone without frames is not counted
    // as a sample to write.
    EXPECT_EQ(run.out, "tq-rom: cannot write '" + (taken / "Lead_h9.wav").string() +
                           "': Is a directory\ntq-rom: 1 of 1 samples could not be written into '" + taken.string() +
                           "'\n");
    EXPECT_TRUE(fs::is_empty(taken / "Lead_h9.wav"));

    // A foreign file: the chunk reader's own message comes first.
    run = tool("list " + q(dir / "junk.tqr"), " 2>&1 >/dev/null");
    // rfind with position 0 can match only at the very start, so this is a test for a prefix.
    EXPECT_EQ(run.out.rfind("tq-rom: This is no valid Morvelin format!\n", 0), 0u) << run.out;

    // Stderr is dropped here by default, so the usage text must come on stdout when it was asked
    // for.
    run = tool("--help");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.rfind("usage: tq-rom import FOLDER OUT.tqr\n", 0), 0u) << run.out;
}
