// Every tool answers --help and -h on stdout with status 0 and a bad option with usage on stderr
// and status 2; morvelin-host names the product's version.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/cli/ToolCli.h"
#include "ToolList.h"
#include "support/TestEnv.h"

namespace {

struct Outcome {
    int status = -1;
    std::string out, err;
};

Outcome run(const std::string& program, const std::string& args) {
    const auto err = tqtest::makeTempDir("cli") / "stderr";
    const auto r = tqtest::runCommand(tqtest::shellQuote(program) + " " + args + " 2>" +
                                      tqtest::shellQuote(err.string()) + " </dev/null");
    return {r.exitCode, r.out, tqtest::readFile(err)};
}

TEST(ToolCli, EveryToolFollowsTheConvention) {
    ASSERT_GE(std::size(kToolPrograms), 10u);
    for (const auto& tool : kToolPrograms) {
        SCOPED_TRACE(tool.name);
        for (const char* help : {"--help", "-h"}) {
            const Outcome o = run(tool.path, help);
            EXPECT_EQ(o.status, 0) << help << ": " << o.err;
            EXPECT_NE(o.out.find("usage"), std::string::npos) << help << " printed: " << o.out;
            EXPECT_TRUE(o.err.empty()) << help << " wrote on stderr: " << o.err;
        }
        const Outcome bad = run(tool.path, "--no-such-option-here");
        EXPECT_EQ(bad.status, 2) << bad.err;
        EXPECT_TRUE(bad.out.empty()) << bad.out;
        EXPECT_FALSE(bad.err.empty());
    }
}

// A word is an option when it is a dash and more, but not a number: -5 and -.5 are values, a lone
// dash is a word (standard input, say).
TEST(ToolCli, AWordIsAnOptionWhenItIsADashAndMoreButNoNumber) {
    const struct {
        const char* word;
        bool option;
    } cases[] = {
        {"-x", true},      {"--x", true},  {"-h", true},  {"--help", true}, {"--5", true}, {"-", false},
        {"-5", false},     {"-.5", false}, {"-0", false}, {"-12.5", false}, {"x", false},  {"5", false},
        {"name-x", false}, {".5", false},  {"", false},   {nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toolcli::isOption(c.word), c.option) << (c.word ? c.word : "(none)");
}

std::string pathOf(const std::string& name) {
    for (const auto& tool : kToolPrograms)
        if (name == tool.name)
            return tool.path;
    ADD_FAILURE() << name << " is not among the tools";
    return "/nonexistent/" + name;
}

// Runs the program inside a subshell that first runs setup (limits, say) and starts it through
// wrapper. Its standard error goes through a pipe, which no file-size limit cuts short, and its
// exit status is kept in a file of its own.
Outcome runLimited(const std::string& setup, const std::string& wrapper, const std::string& program,
                   const std::string& args) {
    const auto dir = tqtest::makeTempDir("cli");
    const std::string err = tqtest::shellQuote((dir / "stderr").string());
    const std::string status = tqtest::shellQuote((dir / "status").string());
    const auto r =
        tqtest::runCommand("{ ( ( " + setup + " exec " + wrapper + " " + tqtest::shellQuote(program) + " " + args +
                           " ) 2>&1 1>&3; echo $? >" + status + " ) | cat >" + err + "; } 3>&1 </dev/null");
    EXPECT_EQ(r.exitCode, 0);
    const std::string code = tqtest::readFile(dir / "status");
    return {code.empty() ? -1 : std::stoi(code), r.out, tqtest::readFile(dir / "stderr")};
}

// Wrong arguments (an unknown option, an option without its value or with another option in its
// place, a value out of range, a missing or extra word) exit 2 with the program's name and the
// reason first, then the usage on stderr, and leave no file; failures (a missing or damaged input,
// a folder or a broken link in a picture's place, a folder that takes no file, a full disk) exit 1
// with the program's name and the reason, without the usage. The disk fills up through a file-size limit; a read-only folder stays
// read-only for root because the tool runs without the rights that ignore file modes.
TEST(ToolCli, UsageErrorsExitTwoAndFailuresOneWithTheirReason) {
    const std::filesystem::path dir = tqtest::makeTempDir("cases");
    auto q = [](const std::filesystem::path& p) { return tqtest::shellQuote(p.string()); };
    const std::filesystem::path junk = dir / "junk.tqc", missing = dir / "missing.tqc", wav = dir / "in.wav",
                                readOnly = dir / "read-only";
    const uint32_t cells[] = {1, 2};
    tqtest::writeFile(junk, std::string(reinterpret_cast<const char*>(cells), sizeof cells));
    ASSERT_EQ(tqtest::runCommand("sox -n -r 44100 -c 2 -b 16 " + q(wav) + " synth 0.1 sine 440").exitCode, 0);
    std::filesystem::create_directories(readOnly);
    ASSERT_EQ(::chmod(readOnly.c_str(), 0555), 0);
    std::filesystem::create_symlink("no folder/x.tqpe", dir / "link.tqpe");
    // Folders whose one picture is a link to nothing, a link to itself or a folder.
    const std::filesystem::path toNothing = dir / "to-nothing", loop = dir / "loop", folder = dir / "folder";
    for (const auto& d : {toNothing, loop, folder})
        std::filesystem::create_directories(d);
    std::filesystem::create_symlink("gone.png", toNothing / "a.png");
    std::filesystem::create_symlink("a.png", loop / "a.png");
    std::filesystem::create_directories(folder / "a.png");
    const std::filesystem::path spool = tqtest::makeTempDir("spool");
    const std::string lowered = geteuid() == 0 ? "setpriv --bounding-set -dac_override,-dac_read_search,-fowner" : "";
    const std::string noFiles = "trap '' XFSZ; ulimit -f 0;", twoKilobytes = "trap '' XFSZ; ulimit -f 4;";
    // Run in the folder, where an option taken for a file name would leave a file of that name.
    const std::string inDir = "cd " + q(dir) + ";";
    const std::string engineRange = " is outside the engine's 11050 to 196000 Hz\n";
    // A compressed session whose intact zlib stream inflates to 64 MiB of zeros, far past the largest
    // preset, behind a count cell that claims the largest body (made by python3's zlib).
    const std::filesystem::path bomb = dir / "bomb.chunk";
    const std::string packBomb =
        "import struct, sys, zlib\n"
        "p = zlib.compress(bytes(64 << 20), 9)\n"
        "p += bytes(-len(p) % 4)\n"
        "head = struct.pack('<iIffii', 6 + len(p) // 4, 9, 120.0, 44100.0, 26453980, 138784)\n"
        "open(sys.argv[1], 'wb').write(head + p)\n";
    ASSERT_EQ(tqtest::runCommand("python3 -c " + tqtest::shellQuote(packBomb) + " " + q(bomb)).exitCode, 0);

    struct Case {
        std::string program, args;
        int status;
        std::vector<std::string> reasons;  // each on stderr
        std::string setup = "";            // shell commands before the program
        std::string wrapper = "";          // a program it runs under
        std::string absent = "";           // a wrong reason that must not be given
        std::string notice = "";           // the plug-in's own message box, told before the host's line
    };
    const std::vector<Case> cases = {
        {"morvelin-host",
         "session restore " + q(bomb),
         1,
         {"morvelin-host: '" + bomb.string() + "': the plug-in refused chunk"},
         "",
         "",
         "damaged",
         "The preset could not be expanded: it is larger than any Morvelin preset."},
        {"morvelin-host", "render --block 0", 2, {"morvelin-host: render: --block must be 1 to 65536\n"}},
        {"morvelin-host", "render --rate 100", 2, {"morvelin-host: render: --rate must be 8000 to 768000 Hz\n"}},
        {"morvelin-host", "render --tempo 0", 2, {"morvelin-host: render: --tempo must be 1 to 999 BPM\n"}},
        {"morvelin-host", "render --position -1", 2, {"morvelin-host: render: --position must be quarter notes"}},
        {"morvelin-host", "render --seconds -1", 2, {"morvelin-host: render: --seconds must be 0 to 86400\n"}},
        {"morvelin-host", "render --loop 3:1", 2, {"morvelin-host: render: --loop takes A:B quarter notes"}},
        {"morvelin-host",
         "render --loop 2:2",
         2,
         {"morvelin-host: render: --loop takes A:B quarter notes with 0 <= A < B <= 1000000000\n"}},
        {"morvelin-host", "render --out --mono", 2, {"morvelin-host: render: --out needs a value\n"}, inDir},
        {"morvelin-host", "render stray", 2, {"morvelin-host: render: takes no word 'stray'\n"}},
        {"morvelin-host", "session", 2, {"morvelin-host: session: takes save FILE or restore FILE"}},
        {"morvelin-host",
         "session save a --save b",
         2,
         {"morvelin-host: session: --save belongs to session restore\n"}},
        {"morvelin-host", "describe a b", 2, {"morvelin-host: describe: takes one bundle\n"}},
        {"morvelin-host", "view a b", 2, {"morvelin-host: view: takes one bundle\n"}},
        {"morvelin-host", "view --ticks -1", 2, {"morvelin-host: view: --ticks must be 0 to 1000000\n"}},
        {"morvelin-host", "view --tick-ms 0", 2, {"morvelin-host: view: --tick-ms must be 1 to 60000\n"}},
        {"morvelin-host",
         "view --zoom 5 --in " + q(dir / "missing.wav"),
         2,
         {"morvelin-host: view: --zoom must be 0.9 to 2.0\n"}},
        {"morvelin-host", "play", 2, {"morvelin-host: unknown command 'play'\n"}},
        {"morvelin-host", "render --volume 3", 2, {"morvelin-host: render: unknown option --volume\n"}},
        {"morvelin-host", "render --in", 2, {"morvelin-host: render: --in needs a value\n"}},
        {"morvelin-host", "view --seed x", 2, {"morvelin-host: view: --seed must be a whole number"}},
        {"morvelin-host", "", 2, {"morvelin-host: no command given\n"}},
        {"morvelin-host",
         "render --in " + q(dir / "missing.wav"),
         1,
         {"morvelin-host: cannot read audio file '" + (dir / "missing.wav").string() + "'", "No such file"}},
        {"tq-model", "dump", 2, {"tq-model: dump takes one FILE\n"}},
        {"tq-model", "", 2, {"tq-model: no command given\n"}},
        {"tq-model",
         "dump " + q(missing),
         1,
         {"tq-model: '" + missing.string() + "': cannot read it: No such file or directory\n"}},
        {"tq-model", "dump " + q(junk), 1, {"tq-model: '" + junk.string() + "': no model layout fits its 2 cells\n"}},
        {"mvl-preset", "save " + q(dir / "x.tqpe") + " 229", 2, {"mvl-preset: '229' is not ID=VALUE"}},
        {"mvl-preset", "resave a", 2, {"mvl-preset: resave needs IN and OUT\n"}},
        {"mvl-preset", "save --x", 2, {"mvl-preset: unknown option --x\n"}, inDir},
        {"mvl-preset",
         "save " + q(readOnly / "x.tqpe"),
         1,
         {"mvl-preset: cannot write '" + (readOnly / "x.tqpe").string() + "': Permission denied\n"},
         "",
         lowered},
        {"mvl-preset",
         "save " + q(dir / "link.tqpe"),
         1,
         {"mvl-preset: cannot write '" + (dir / "link.tqpe").string() + "': it links to '" +
          (dir / "no folder" / "x.tqpe").string() + "', in a folder that does not exist\n"}},
        {"tq-fx", "--param 99=", 2, {"tq-fx: unknown command '--param'\n"}},
        {"tq-fx",
         "render TQDelay --impulse --param 99=0.5 --out " + q(dir / "fx.wav"),
         2,
         {"tq-fx: parameter index 99 out of range: TQDelay has "}},
        {"tq-fx", "render TQDelay --impulse --out --noise", 2, {"tq-fx: --out needs a value\n"}, inDir},
        {"tq-settings", "setint k abc", 2, {"tq-settings: not an integer: abc\n"}},
        {"tq-settings", "frob k", 2, {"tq-settings: unknown command 'frob'\n"}},
        {"tq-settings", "get", 2, {"tq-settings: get needs KEY\n"}},
        {"tq-settings", "get k x", 2, {"tq-settings: unexpected argument 'x'\n"}},
        {"tq-settings",
         "set k v",
         1,
         {"tq-settings: cannot store: k: the settings file ", ".conf could not be written (File too large)\n"},
         noFiles},
        {"tq-banks", "scan " + q(dir) + " tqpe abc", 2, {"tq-banks: MIN_VERSION and TAG must be integers\n"}},
        {"tq-banks", "scan", 2, {"tq-banks: scan needs ROOT\n"}},
        {"tq-banks", "scan --x", 2, {"tq-banks: unknown option --x\n"}, inDir},
        {"tq-tables", "note abc", 2, {"tq-tables: bad or missing index for note (expected 0..193)\n"}},
        {"tq-tables", "", 2, {"tq-tables: no table given\n"}},
        {"tq-tables", "note 3 4", 2, {"tq-tables: unexpected argument '4'\n"}},
        {"tq-images", "", 2, {"tq-images: no FOLDER given\n"}},
        {"tq-images",
         q(toNothing),
         1,
         {"tq-images: cannot read '" + (toNothing / "a.png").string() + "': links to nothing\n"}},
        {"tq-images",
         q(loop),
         1,
         {"tq-images: cannot read '" + (loop / "a.png").string() + "': Too many levels of symbolic links\n"}},
        {"tq-images", q(folder), 1, {"tq-images: cannot read '" + (folder / "a.png").string() + "': is a folder\n"}},
        {"tq-layers", "a.png b.png", 2, {"tq-layers: unexpected argument 'b.png'\n"}, inDir},
        {"tq-testcard", "--helpers", 2, {"tq-testcard: --helpers needs OUTPUT.png\n"}},
        {"tq-midi", "demo --x", 2, {"tq-midi: unknown option --x\n"}, inDir},
        {"tq-rom", "import --x y", 2, {"tq-rom: unknown option --x\n"}},
        {"tq-slice", "markers --sens 0.5", 2, {"tq-slice: '--sens' stands where a file name belongs\n"}},
        {"mvl-gui-cells", "--entries", 2, {"mvl-gui-cells: --entries needs a value\n"}},
        {"mvl-refresh", "--tick-ms 0", 2, {"mvl-refresh: --tick-ms takes a whole number from 1 to 1000000\n"}},
        {"mvl-params", "extra", 2, {"mvl-params: unexpected argument 'extra'\n"}},
        {"mvl-engine", "rate abc", 2, {"mvl-engine: not a rate: abc\n"}},
        {"mvl-engine", "rate 44100 x", 2, {"mvl-engine: unexpected argument 'x'\n"}},
        {"mvl-engine", "rate 0", 2, {"mvl-engine: rate 0" + engineRange}},
        {"mvl-engine", "rate -44100", 2, {"mvl-engine: rate -44100" + engineRange}},
        {"mvl-engine", "rate 1e30", 2, {"mvl-engine: rate 1e30" + engineRange}},
        {"mvl-engine", "rate 1e-30", 2, {"mvl-engine: rate 1e-30" + engineRange}},
        {"mvl-engine", "rate 11049.9", 2, {"mvl-engine: rate 11049.9" + engineRange}},
        {"mvl-engine", "rate 196000.1", 2, {"mvl-engine: rate 196000.1" + engineRange}},
        {"mvl-engine", "rate nan", 2, {"mvl-engine: rate nan" + engineRange}},
        {"mvl-engine", "rate inf", 2, {"mvl-engine: rate inf" + engineRange}},
        {"mvl-contactsheet",
         q(dir) + " " + q(dir / "out.png") + " --columns abc",
         2,
         {"mvl-contactsheet: --columns takes a whole number from 1 to 40\n"}},
        {"mvl-contactsheet",
         q(dir) + " " + q(dir / "out.png") + " --frames nothing.png 0",
         2,
         {"mvl-contactsheet: no image file is named \"nothing.png\"\n"}},
        {"mvl-contactsheet", q(dir) + " --columns", 2, {"mvl-contactsheet: --columns needs a value\n"}, inDir},
        {"mvl-contactsheet",
         q(dir) + " " + q(dir / "out.png") + " --frames background.bmp ''",
         2,
         {"mvl-contactsheet: --frames needs a LIST of frame numbers, such as 0,64,128\n"}},
        {"mvl-contactsheet",
         q(dir) + " " + q(dir / "out.png") + " --frames background.bmp 0",
         1,
         {"mvl-contactsheet: cannot read '" + (dir / "background.bmp").string() + "': No such file or directory\n"}},
        // Three frames of 2002 x 1362 pixels eight times enlarged: 12 + 3 * (16016 + 12) pixels wide.
        {"mvl-contactsheet",
         q(dir) + " " + q(dir / "out.png") + " --frames background.bmp 0,0,0 --scale 8",
         1,
         {"mvl-contactsheet: 3 frames of \"background.bmp\" at scale 8 make a picture of 48096 x 10944 pixels; a "
          "picture is at most 32767 pixels a side\n"}},
        {"tq-audio",
         "convert " + q(dir / "none.wav") + " " + q(dir / "out.wav"),
         1,
         {"tq-audio: cannot read '" + (dir / "none.wav").string() + "'"}},
        {"tq-audio",
         "convert " + q(wav) + " " + q(dir / "full.wav"),
         1,
         {"tq-audio: cannot write '" + (dir / "full.wav").string() + "': ", "File too large"},
         noFiles,
         "",
         "Hz"},
        {"tq-audio",
         "convert " + q(wav) + " " + q(dir / "half.aiff"),
         1,
         {"tq-audio: writing '" + (dir / "half.aiff").string() + "' failed (", "File too large"},
         twoKilobytes},
        // Standard output through a spool file in TMPDIR, which fills up after its header.
        {"tq-fx",
         "render TQDelay --impulse --seconds 0.1 --out /dev/stdout",
         1,
         {"tq-fx: writing '/dev/stdout' failed: the spool file in '" + spool.string() +
          "' filled up: File too large\n"},
         "export TMPDIR=" + q(spool) + "; " + twoKilobytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " " + c.args);
        Outcome o = runLimited(c.setup, c.wrapper, pathOf(c.program), c.args);
        EXPECT_EQ(o.status, c.status) << o.err;
        // A host shows what the plug-in tells as the plug-in's message box, before its own line.
        if (!c.notice.empty()) {
            const std::string box = "Morvelin: " + c.notice + " [OK]\n";
            EXPECT_EQ(o.err.substr(0, box.size()), box) << o.err;
            if (o.err.rfind(box, 0) == 0)
                o.err.erase(0, box.size());
        }
        EXPECT_EQ(o.err.rfind(c.program + ": ", 0), 0u) << o.err;
        for (const std::string& reason : c.reasons)
            EXPECT_NE(o.err.find(reason), std::string::npos) << reason << "\n" << o.err;
        // The usage follows a wrong argument, and only a wrong argument, which does nothing else.
        EXPECT_EQ(o.err.find("usage: ") != std::string::npos, c.status == 2) << o.err;
        if (c.status == 2) {
            EXPECT_EQ(o.out, "");
        }
        // A save that failed says why in the tool's own words, not as a message box.
        EXPECT_EQ(o.err.find("[OK]"), std::string::npos) << o.err;
        if (!c.absent.empty()) {
            EXPECT_EQ(o.err.find(c.absent), std::string::npos) << o.err;
        }
    }
    ::chmod(readOnly.c_str(), 0755);
    EXPECT_TRUE(std::filesystem::is_empty(readOnly));
    for (const char* name : {"full.wav", "half.aiff", "out.wav", "x.tqpe", "fx.wav", "out.png", "--columns", "--noise",
                             "--x", "--mono", "a.png"})
        EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
}

TEST(ToolCli, HostPrintsTheProductVersion) {
    for (const auto& tool : kToolPrograms) {
        if (std::string(tool.name) != "morvelin-host")
            continue;
        const Outcome o = run(tool.path, "--version");
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out, "Morvelin 1.0.6\n");
        return;
    }
    FAIL() << "morvelin-host is not among the tools";
}

}  // namespace

// tq-tables at each table's last index prints the entry there, and one past it (or below the
// first, for the controller names) is refused as a wrong argument naming the range. The values
// are the tables' documented ones: the last note frequency and the last prime rounding computed
// by python3, the rest as listed (entry 1024 of a wave row repeats entry 0, the last filter pair
// ends at 1 without a delta, every slope curve ends at 127/128).
TEST(ToolCli, TablesPrintTheirLastEntryAndRefuseOnePast) {
    const struct {
        const char *last, *printed, *past, *range;
    } tables[] = {
        {"note 193", "70959.422 4219.4702\n", "note 194", "note (expected 0..193)"},
        {"semitone 256", "1625.4987 0\n", "semitone 257", "semitone (expected 0..256)"},
        {"prime 4591", "0\n", "prime 4592", "prime (expected 0..4591)"},
        {"prime-index 44099", "44089 (position 4588)\n", "prime-index 44100", "prime-index (expected 0..44099)"},
        {"sync L11",
         "1//16\t0.25\n2//16\t0.5\n3//16\t0.75\n4//16\t1\n6//16\t1.5\n8//16\t2\n10//16\t2.5\n12//16\t3\n16//16\t4\n",
         "sync L12", "sync (expected L0..L11)"},
        {"sync-type 24", "1/128P\t0.01171875\n", "sync-type 25", "sync-type (expected 0..24)"},
        {"wave 8 1024", "0.000000\n", "wave 9 0", "wave (expected row 0..8 and entry 0..1024)"},
        {"wave 8 1024", "0.000000\n", "wave 8 1025", "wave (expected row 0..8 and entry 0..1024)"},
        {"wavestep 8 1024", "0.000000\n", "wavestep 8 1025", "wavestep (expected row 0..8 and entry 0..1024)"},
        {"filter1 120", "1 0\n", "filter1 121", "filter1 (expected 0..120)"},
        {"filter2 120", "1 0\n", "filter2 121", "filter2 (expected 0..120)"},
        {"slope 127 128", "0.9921875\n", "slope 128 0", "slope (expected curve 0..127 and entry 0..128)"},
        {"slope 127 128", "0.9921875\n", "slope 127 129", "slope (expected curve 0..127 and entry 0..128)"},
        {"scale 33", "Spanish 8 tone: 0 1 3 4 5 6 8 10 12 13 15 16 17\n", "scale 34", "scale (expected 0..33)"},
        {"chord 11", "?\n", "chord 12", "chord (expected 0..11)"},
        {"cc 127", "\"Poly ON\"\n", "cc 128", "cc (expected -3..127)"},
        {"cc -3", "\"Programmchange\"\n", "cc -4", "cc (expected -3..127)"},
        {"svf 127", "0.845684\n", "svf 128", "svf (expected 0..127)"},
    };
    const std::string tool = pathOf("tq-tables");
    for (const auto& t : tables) {
        SCOPED_TRACE(t.last);
        const Outcome last = run(tool, t.last);
        EXPECT_EQ(last.status, 0) << last.err;
        EXPECT_EQ(last.out, t.printed);
        const Outcome past = run(tool, t.past);
        EXPECT_EQ(past.status, 2) << t.past;
        EXPECT_EQ(past.out, "");
        EXPECT_EQ(past.err.rfind(std::string("tq-tables: bad or missing index for ") + t.range + "\n", 0), 0u)
            << past.err;
    }
}
