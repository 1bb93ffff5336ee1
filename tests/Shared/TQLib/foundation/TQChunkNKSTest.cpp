/*
 * Checks the NKS preset container from both sides: the bytes TQChunkNKS writes and what it makes
 * of files that come from elsewhere. Written files go to a python script that unpacks them without
 * any of the library's code, so an error shared by the C++ writer and reader can't hide. Reading
 * is tested on files packed by python, on files the class wrote itself, and on damaged files
 * assembled in memory by the small chunk helpers. Sound information and the state chunk come back
 * from a file, while parameter assignments are written but not restored, and the plugin id stays
 * the one given to the constructor.
 */
#include "foundation/TQChunkNKS.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

// The python check of the written file repeats this value as a literal for "VST.magic", so both
// must change together.
const unsigned kPluginId = 0x54515045;  // 'TQPE'

// Returns the raw status of std::system, which is 0 when the script ran to its end; a failed
// python assert or a missing msgpack module makes it nonzero. The paths stand in single quotes for
// the shell, so they must not contain one.
int runPython(const fs::path& dir, const std::string& script, const std::string& arg) {
    tqtest::writeFile(dir / "check.py", script);
    const std::string cmd = "/usr/bin/python3 '" + (dir / "check.py").string() + "' '" + arg + "'";
    return std::system(cmd.c_str());
}

// Shifts instead of copying memory, so the bytes are little-endian on any host: 7 becomes 07 00 00
// 00.
std::string le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

// The length field counts the 4-byte version as well as the payload, but neither the id, itself
// nor the pad. "abc" gets length 7 and takes 16 bytes in all: 4 id, 4 length, 4 version, 3
// payload, 1 pad. A nonzero length argument replaces the true one, which is how the damaged files
// lie about their size.
std::string chunk(const char* id, const std::string& payload, uint32_t length = 0) {
    std::string s = std::string(id, 4) + le32(length ? length : uint32_t(payload.size() + 4)) + le32(1) + payload;
    // The pad follows the real payload size, even when the length field was overridden.
    if (payload.size() & 1)
        s += '\0';
    return s;
}

// The size field covers the form type and the chunks but not the first 8 bytes, so an empty chunk
// list gives 4.
std::string riff(const std::string& chunks, const char* form = "NIKS") {
    return "RIFF" + le32(uint32_t(chunks.size() + 4)) + form + chunks;
}

// A string literal with its embedded zero bytes.
template <size_t N>
std::string bin(const char (&s)[N]) {
    // N includes the terminating zero, hence N - 1. Building the string from the bare pointer
    // would stop at the first embedded zero and cut "RIFF\0\0" from 6 bytes to 4.
    return std::string(s, N - 1);
}

// {"name": "N"} as MessagePack.
const std::string kNameMap = bin("\x81\xa4name\xa1N");

// The expected values in the python script of the first test mirror these, so a change here needs
// the same change there.
void fillExample(TQChunkNKS& nks) {
    auto& si = nks.soundInfo;
    si.author = "Teal Quarry";
    si.name = std::string(31, 'n');     // longest fixstr
    si.comment = std::string(32, 'c');  // shortest str 8
    si.vendor = "Teal Quarry";
    si.deviceType = "FX";
    si.uuid = "1234-abcd";
    si.bankchain = {"Morvelin", "Factory"};
    // A category is flattened on writing: "Synth" becomes ["Synth"], ["Synth", "Pad"] and
    // ["Synth", "Lead"], and "Texture" without subtypes becomes ["Texture"] alone.
    si.types = {{"Synth", {"Pad", "Lead"}}, {"Texture", {}}};
    si.modes = {"Granular"};
    // The ids sit on both sides of MessagePack's integer size limits: 127 is the last one-byte
    // form, 128 to 255 take uint 8, 256 to 65535 uint 16, and larger ones uint 32. There are nine
    // because a page holds eight: the last one opens a second page, which is filled up with seven
    // filler entries.
    const uint32_t ids[] = {0, 127, 128, 255, 256, 65535, 65536, 4000000000u, 7};
    for (int i = 0; i < 9; ++i) {
        tqnks::ParameterAssignment a;
        a.id = ids[i];
        a.name = "P" + std::to_string(i);
        // An empty section is left out of the written map, so one assignment alone shows the key.
        a.section = i == 1 ? "Grains" : "";
        a.autoname = i % 2 == 0;
        a.vflag = i == 3;
        nks.assignments.push_back(a);
    }
}

}  // namespace

// The file is decoded independently: RIFF sizes and pads, and each MessagePack payload compared
// byte for byte with python's packer (which also uses the smallest forms) and by value.
TEST(TQChunkNKS, WrittenFileDecodesWithPython) {
    const auto dir = tqtest::makeTempDir();
    unsigned char state[5] = {1, 2, 3, 4, 5};  // odd size: padded
    TQChunkNKS nks(state, sizeof state, kPluginId);
    fillExample(nks);
    const fs::path file = dir / "Example.nksf";
    ASSERT_TRUE(nks.writeNKS(file.c_str()));

    // A chunk's payload ends at pos + 8 + length because the length includes the version. The
    // 5-byte state has length 9: its payload is bytes 12 to 16 of the chunk, and one pad byte
    // follows. Key order is compared separately since equal dicts may differ in order. zip stops
    // after the three MessagePack chunks; the raw state is checked on its own.
    const std::string script = R"PY(
import struct, sys, msgpack
data = open(sys.argv[1], "rb").read()
assert data[0:4] == b"RIFF" and data[8:12] == b"NIKS", data[:12]
assert struct.unpack("<I", data[4:8])[0] == len(data) - 8
pos, chunks = 12, []
while pos < len(data):
    cid, length, version = struct.unpack("<4sII", data[pos:pos + 12])
    assert version == 1
    payload = data[pos + 12:pos + 8 + length]
    pos += 8 + length
    if (length - 4) % 2:
        assert data[pos:pos + 1] == b"\0", "pad byte"
        pos += 1
    chunks.append((cid, payload))
assert pos == len(data)
assert [c[0] for c in chunks] == [b"NISI", b"NICA", b"PLID", b"PCHK"], chunks
nisi = {"author": "Teal Quarry", "name": "n" * 31, "comment": "c" * 32, "vendor": "Teal Quarry",
        "deviceType": "FX", "UUID": "1234-abcd", "bankchain": ["Morvelin", "Factory"],
        "types": [["Synth"], ["Synth", "Pad"], ["Synth", "Lead"], ["Texture"]], "modes": ["Granular"]}
ids = [0, 127, 128, 255, 256, 65535, 65536, 4000000000, 7]
def assignment(i):
    m = {"autoname": i % 2 == 0, "id": ids[i], "name": "P%d" % i}
    if i == 1:
        m["section"] = "Grains"
    m["vflag"] = i == 3
    return m
filler = {"autoname": True, "vflag": False}
nica = {"ni8": [[assignment(i) for i in range(8)], [assignment(8)] + [filler] * 7]}
plid = {"VST.magic": 0x54515045}
for (cid, payload), expected in zip(chunks, [nisi, nica, plid]):
    assert msgpack.unpackb(payload) == expected, (cid, msgpack.unpackb(payload))
    assert list(msgpack.unpackb(payload).keys()) == list(expected.keys()), cid
    assert msgpack.packb(expected) == payload, (cid, payload.hex())
assert chunks[3][1] == bytes([1, 2, 3, 4, 5])
# A few smallest forms spelled out.
nica_bytes = chunks[1][1]
for form in [b"\xa2id\x7f", b"\xa2id\xcc\x80", b"\xa2id\xce\x00\x01\x00\x00"]:
    assert form in nica_bytes, form
assert b"\xa4name\xbf" + b"n" * 31 in chunks[0][1]
assert b"\xa7comment\xd9\x20" + b"c" * 32 in chunks[0][1]
)PY";
    EXPECT_EQ(runPython(dir, script, file.string()), 0);
}

TEST(TQChunkNKS, SmallestMapsForSparseInput) {
    // Only the entries that are always written: a fixmap of 4, "bankchain" an empty fixarray.
    tqnks::SoundInfoChunk si;
    si.name = "A";
    si.vendor = "V";
    si.deviceType = "D";
    unsigned char* bytes = nullptr;
    // toBinary hands over an array that the caller must release with delete[], and returns its
    // length.
    unsigned n = TQChunkNKS::toBinary(si, &bytes);
    // The literal is split where a hex escape is followed by a letter that is also a hex digit:
    // "\xa1A" would be read as one escape.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), n), bin("\x84\xa4name\xa1"
                                                                  "A"
                                                                  "\xa6vendor\xa1V\xaa"
                                                                  "deviceType\xa1"
                                                                  "D\xa9"
                                                                  "bankchain\x90"));
    delete[] bytes;

    // No assignments: "ni8" is an empty array. Eight: one page, no filler.
    std::vector<tqnks::ParameterAssignment> list;
    n = TQChunkNKS::toBinary(list, &bytes);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), n), bin("\x81\xa3ni8\x90"));
    delete[] bytes;
    list.resize(8);
    n = TQChunkNKS::toBinary(list, &bytes);
    // One page (0x91) of eight entries (0x98). Each default assignment is a map of four: the empty
    // name is still written, as 0xa0, while the empty section is not.
    std::string page = bin("\x81\xa3ni8\x91\x98");
    for (int i = 0; i < 8; ++i)
        page +=
            bin("\x84\xa8"
                "autoname\xc2\xa2id\x00\xa4name\xa0\xa5vflag\xc2");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), n), page);
    delete[] bytes;
}

// A file made by python, with extra and reordered chunks, pads, the lower-case "uuid" key and
// values of the wrong type, reads back what is sound and skips the rest.
TEST(TQChunkNKS, PythonWrittenFileReadsBack) {
    const auto dir = tqtest::makeTempDir();
    const fs::path file = dir / "FromPython.nksf";
    const std::string script = R"PY(
import struct, sys, msgpack
def chunk(cid, payload):
    c = cid + struct.pack("<II", len(payload) + 4, 1) + payload
    return c + (b"\0" if len(payload) % 2 else b"")
nisi = msgpack.packb({"name": "Dusty Orbit", "author": 7, "vendor": "TQ", "deviceType": "FX",
                      "uuid": "u-1", "comment": "x" * 300, 5: "not a key",
                      "bankchain": ["Morvelin", 3, "Clouds"], "modes": "not a list",
                      "types": [["Synth", "Pad"], [], ["Bad", 1], "Bad", ["FX"]]})
body = (chunk(b"JUNK", b"abc") + chunk(b"PCHK", b"first") + chunk(b"PLID", msgpack.packb({"VST.magic": 1}))
        + chunk(b"NISI", nisi) + chunk(b"PCHK", bytes(range(7))))
open(sys.argv[1], "wb").write(b"RIFF" + struct.pack("<I", len(body) + 4) + b"NIKS" + body)
)PY";
    ASSERT_EQ(runPython(dir, script, file.string()), 0);

    testing::internal::CaptureStdout();
    TQChunkNKS nks(file.c_str(), kPluginId);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // nothing printed
    const auto& si = nks.soundInfo;
    EXPECT_EQ(si.name, "Dusty Orbit");
    // The file has the number 7 here; a value of the wrong type leaves the field empty.
    EXPECT_EQ(si.author, "");
    EXPECT_EQ(si.vendor, "TQ");
    EXPECT_EQ(si.deviceType, "FX");
    EXPECT_EQ(si.uuid, "u-1");
    EXPECT_EQ(si.comment, std::string(300, 'x'));
    // The number between the two strings is dropped without losing its neighbours.
    EXPECT_EQ(si.bankchain, (std::vector<std::string>{"Morvelin", "Clouds"}));
    EXPECT_TRUE(si.modes.empty());
    // Five elements in the file give three categories in file order: the first, one with an empty
    // type, and the last. Neither "Bad" appears as a type.
    ASSERT_EQ(si.types.size(), 3u);
    EXPECT_EQ(si.types[0].type, "Synth");
    EXPECT_EQ(si.types[0].subtypes, std::vector<std::string>{"Pad"});
    EXPECT_EQ(si.types[1].type, "");
    EXPECT_EQ(si.types[2].type, "FX");
    EXPECT_TRUE(nks.assignments.empty());
    // The file's "VST.magic" is 1, and it does not replace the constructor's id.
    EXPECT_EQ(nks.pluginId, kPluginId);
    void* data = nullptr;
    unsigned size = 0;
    ASSERT_TRUE(nks.getChunk(&data, &size));  // the last "PCHK"; the first is freed
    EXPECT_EQ(std::string(static_cast<char*>(data), size), std::string("\0\1\2\3\4\5\6", 7));
}

TEST(TQChunkNKS, RoundTripAndChunkOwnership) {
    const auto dir = tqtest::makeTempDir();
    const fs::path file = dir / "Round.nksf";
    unsigned char state[6] = {9, 8, 7, 6, 5, 4};
    {
        TQChunkNKS nks(state, sizeof state, kPluginId);
        fillExample(nks);
        ASSERT_TRUE(nks.writeNKS(file.c_str()));
    }
    TQChunkNKS back(file.c_str(), 1);
    const auto& si = back.soundInfo;
    EXPECT_EQ(si.author, "Teal Quarry");
    EXPECT_EQ(si.name, std::string(31, 'n'));
    EXPECT_EQ(si.comment, std::string(32, 'c'));
    EXPECT_EQ(si.uuid, "1234-abcd");  // written as "UUID", read under either spelling
    EXPECT_EQ(si.bankchain, (std::vector<std::string>{"Morvelin", "Factory"}));
    EXPECT_EQ(si.modes, std::vector<std::string>{"Granular"});
    // Two categories went in and four come back, since reading does not merge the flattened
    // arrays: "Synth" alone, then with "Pad", then with "Lead", then "Texture".
    ASSERT_EQ(si.types.size(), 4u);  // one category per inner array
    EXPECT_EQ(si.types[1].type, "Synth");
    EXPECT_EQ(si.types[1].subtypes, std::vector<std::string>{"Pad"});
    EXPECT_EQ(si.types[3].type, "Texture");
    EXPECT_TRUE(back.assignments.empty());
    EXPECT_EQ(back.pluginId, 1u);
    void* data = nullptr;
    unsigned size = 0;
    ASSERT_TRUE(back.getChunk(&data, &size));
    EXPECT_EQ(std::memcmp(data, state, sizeof state), 0);
    EXPECT_EQ(size, sizeof state);

    // The read chunk is freed on replacement (the sanitizer sees a leak otherwise); a chunk handed
    // in stays the caller's, so freeing a stack buffer would be caught too.
    back.setChunk(state, sizeof state);
    EXPECT_FALSE(back.chunkFromConstructor);
    back.setChunk(nullptr, 0);
    EXPECT_FALSE(back.getChunk(&data, &size));

    // A null pointer with a length and a pointer without one both count as no chunk, and the
    // stored size is 0 even when 4 was passed.
    for (auto [ptr, n] : {std::pair<void*, unsigned>{nullptr, 4}, {state, 0}}) {
        TQChunkNKS mem(ptr, n, kPluginId);
        EXPECT_FALSE(mem.getChunk(&data, &size));
        EXPECT_EQ(mem.chunkSize, 0u);
    }
}

TEST(TQChunkNKS, DamagedFilesAreReadSafely) {
    const auto dir = tqtest::makeTempDir();
    const std::string pchk = chunk("PCHK", "abc");
    struct Case {
        const char* what;
        std::string bytes;
        std::string name;   // expected sound-information name
        std::string state;  // expected state chunk, empty for none
    };
    // The sound information comes before the state, so a case can show that a bad NISI payload
    // doesn't stop the state behind it from being read, or that a bad state keeps the name. The
    // cuts add up as 12 bytes of RIFF header, 20 of NISI (12 + 8), then PCHK: 12 + 2 loses a state
    // byte and the state with it, while 15 loses just the pad and is accepted. The RIFF size still
    // announces the uncut file in both.
    const Case cases[] = {
        {"only the header", riff(""), "", ""},
        {"foreign form type", riff(chunk("NISI", kNameMap) + pchk, "WAVE"), "", ""},
        {"foreign file", "RIFX" + riff(pchk).substr(4), "", ""},
        {"shorter than a header", bin("RIFF\0\0"), "", ""},
        {"length below the version field", riff(chunk("NISI", kNameMap) + chunk("PCHK", "", 2) + pchk), "N", ""},
        {"state larger than the file", riff(chunk("NISI", kNameMap) + chunk("PCHK", "abc", 0xFFFFFFF0u)), "N", ""},
        {"truncated state", riff(chunk("NISI", kNameMap) + pchk).substr(0, 12 + 20 + 12 + 2), "N", ""},
        {"sound information not a map",
         riff(chunk("NISI",
                    "\x92\xa1"
                    "a\xa1"
                    "b") +
              pchk),
         "", "abc"},
        {"array announcing 2^32-1 elements", riff(chunk("NISI", bin("\x81\xa5modes\xdd\xff\xff\xff\xff")) + pchk), "",
         "abc"},
        {"map announcing more than it holds", riff(chunk("NISI", bin("\xdf\x00\x10\x00\x00\xa4name")) + pchk), "",
         "abc"},
        {"nesting deeper than the unpacker's stack",
         riff(chunk("NISI", bin("\x81\xa5modes") + std::string(5000, '\x91') + bin("\xc0")) + pchk), "", "abc"},
        {"cut MessagePack", riff(chunk("NISI", kNameMap.substr(0, 6)) + pchk), "", "abc"},
        {"missing last pad", riff(chunk("NISI", kNameMap) + pchk).substr(0, 12 + 20 + 15), "N", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir / "damaged.nksf";
        tqtest::writeFile(file, c.bytes);
        testing::internal::CaptureStdout();
        TQChunkNKS nks(file.c_str(), kPluginId);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(nks.soundInfo.name, c.name);
        void* data = nullptr;
        unsigned size = 0;
        EXPECT_EQ(nks.getChunk(&data, &size), !c.state.empty());
        if (!c.state.empty()) {
            EXPECT_EQ(std::string(static_cast<char*>(data), size), c.state);
        }
    }
    // The constructor can't return a failure, so a file that doesn't exist shows as an empty
    // object.
    TQChunkNKS missing((dir / "missing.nksf").c_str(), kPluginId);
    EXPECT_EQ(missing.chunkSize, 0u);
    EXPECT_TRUE(missing.soundInfo.name.empty() && missing.soundInfo.bankchain.empty());
}

TEST(TQChunkNKS, FailedWriteLeavesNothingBehind) {
    const auto dir = tqtest::makeTempDir();
    TQChunkNKS nks(nullptr, 0, kPluginId);
    fillExample(nks);
    fs::create_directory(dir / "taken");  // a folder in the file's place: the rename fails
    EXPECT_FALSE(nks.writeNKS((dir / "taken").c_str()));
    EXPECT_FALSE(nks.writeNKS((dir / "no" / "such" / "folder.nksf").c_str()));
    // The listing would reveal a leftover temporary file, and also a "no" folder had the second
    // write created the missing path.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"taken"});
}
