// The transcribed parameter table against figures taken from the product's own parameter lists
// (counted and checksummed by an independent script when these tests were written).
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Plugin/params/TQParameterTable.h"
#include "support/TestEnv.h"
#include "support/FloatBits.h"

namespace {

std::string hex8(unsigned u) {
    char b[16];
    std::snprintf(b, sizeof b, "%08x", u);
    return b;
}

// Every field of every row, one canonical line per row.
std::vector<std::string> valueRows() {
    // The field order must match the column names that RowsMatchTheReference hands to expectRows,
    // since fields are compared by position. The bar is not escaped, so a name containing one
    // would shift the fields after it.
    std::vector<std::string> rows;
    for (const auto& p : tqValueParams()) {
        // Floats enter the row as hex of bitsOf instead of decimals, so no rounding in the
        // printing can hide a small difference in a default or reset value.
        rows.push_back(std::to_string(p.index) + "|" + std::to_string(p.snapId) + "|" + p.name + "|" +
                       tqParamKindName(p.kind) + "|" + std::to_string(p.steps) + "|" +
                       hex8(tqtest::bitsOf(p.defaultValue)) + "|" + tqParamFeatureName(p.feature) + "|" +
                       std::to_string(p.notes) + "|" + hex8(tqtest::bitsOf(p.resetValue)) + "|" +
                       std::to_string(p.settingIndex));
    }
    return rows;
}

std::vector<std::string> arrayRows() {
    std::vector<std::string> rows;
    for (const auto& a : tqArrayParams()) {
        // The defaults are joined with commas, not bars, so a whole array stays one field when the
        // row is split: an array of 12 adds one field of 12 hex values, and the row keeps its six
        // fields.
        std::string s = std::to_string(a.snapId) + "|" + a.name + "|" + std::to_string(a.count) + "|";
        for (int i = 0; i < a.count; ++i)
            s += (i ? "," : "") + hex8(tqtest::bitsOf(a.defaultAt(i)));
        rows.push_back(s + "|" + tqParamFeatureName(a.feature) + "|" + tqArrayBlockName(a.block));
    }
    return rows;
}

// Keeps empty fields, so n delimiters give n + 1 parts and column positions stay put: "a||b" gives
// "a", "" and "b". A text ending in the delimiter gives a last empty part, which
// RowsMatchTheReference skips when it reads lines.
std::vector<std::string> split(const std::string& text, char by) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at; (at = text.find(by, from)) != std::string::npos; from = at + 1)
        parts.push_back(text.substr(from, at - from));
    parts.push_back(text.substr(from));
    return parts;
}

uint32_t crcOf(const std::string& s) {
    return crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size()));
}

// Compares the rows with the reference lines field by field and names each row and column that
// differs.
void expectRows(const std::vector<std::string>& rows, const std::vector<std::string>& reference,
                const std::vector<std::string>& columns) {
    EXPECT_EQ(rows.size(), reference.size());
    for (size_t r = 0; r < std::min(rows.size(), reference.size()); ++r) {
        const auto got = split(rows[r], '|'), want = split(reference[r], '|');
        // A fatal assertion returns from this helper alone, and the caller goes on to its next
        // comparison. It has to come before the column loop, which indexes want by column.
        ASSERT_EQ(want.size(), columns.size()) << "reference row " << r;
        for (size_t c = 0; c < columns.size(); ++c) {
            EXPECT_EQ(c < got.size() ? got[c] : "(missing)", want[c])
                << "row " << r << ", column " << columns[c] << "; the reference row: " << reference[r];
        }
    }
}

}  // namespace

// The rows against the reference list in parameter_rows.txt, whose CRC-32 values (of the value
// rows and of the array rows, each line ending in a newline) come from the product's parameter
// lists.
TEST(ParameterTable, RowsMatchTheReference) {
    const auto lines = split(tqtest::readFile(tqtest::sourceDir() / "tests/Morvelin/Plugin/parameter_rows.txt"), '\n');
    std::vector<std::string> values, arrays;
    std::string valueText, arrayText;
    bool inArrays = false;
    for (const auto& line : lines) {
        if (line.empty())
            continue;
        // This marker has to be tested before the general '#' case, which drops comment lines.
        // Rows above it are value rows, rows below it array rows.
        if (line == "# arrays") {
            inArrays = true;
        } else if (line[0] != '#') {
            (inArrays ? arrays : values).push_back(line);
            (inArrays ? arrayText : valueText) += line + "\n";
        }
    }
    // The checksums cover the rows as kept, without comments and blank lines. They are fatal and
    // come first, so an edited reference row stops the test here instead of changing what the
    // table is compared with.
    ASSERT_EQ(crcOf(valueText), 0x3fb33d51u) << "parameter_rows.txt is not the reference list";
    ASSERT_EQ(crcOf(arrayText), 0x9a3d87e4u) << "parameter_rows.txt is not the reference list";

    expectRows(valueRows(), values,
               {"index", "snapshot id", "name", "kind", "steps", "default", "feature", "notes", "reset", "setting"});
    expectRows(arrayRows(), arrays, {"snapshot id", "name", "count", "defaults", "feature", "block"});
}

// Value parameters and arrays share one space of snapshot ids, while parameter indexes are a
// separate space: 53 is an index in the random set and also an unused snapshot id.
TEST(ParameterTable, CountsAndIdentifierSpaces) {
    const auto vals = tqValueParams();
    const auto arrs = tqArrayParams();
    ASSERT_EQ(vals.size(), 168u);
    ASSERT_EQ(arrs.size(), 32u);

    int host = 0, switches = 0;
    std::set<int> hostIds, internalIds, snaps, noUndo, random;
    for (const auto& p : vals) {
        if (p.notes & kTQParamHost) {
            ++host;
            hostIds.insert(p.index);
        } else {
            internalIds.insert(p.index);
        }
        if (p.kind == TQParamKind::Switch)
            ++switches;
        // -1 marks a value parameter without a snapshot id and may repeat. The other ids go into
        // one set with the array ids, where insert reports a duplicate through second.
        if (p.snapId != -1) {
            EXPECT_TRUE(snaps.insert(p.snapId).second) << p.snapId;
        }
        if (p.notes & kTQParamNoUndo)
            noUndo.insert(p.index);
        if (p.notes & kTQParamRandom)
            random.insert(p.index);
    }
    for (const auto& a : arrs)
        EXPECT_TRUE(snaps.insert(a.snapId).second) << a.snapId;

    EXPECT_EQ(host, 89);
    EXPECT_EQ(vals.size() - host, 79u);
    // 89 different indexes with lowest 0 and highest 88 leave no gap and no duplicate.
    EXPECT_EQ(hostIds.size(), 89u);
    EXPECT_EQ(*hostIds.begin(), 0);
    EXPECT_EQ(*hostIds.rbegin(), 88);

    // Inclusive ranges, whose lengths add up to 6 + 1 + 15 + 11 + 3 + 1 + 3 + 8 + 29 + 1 + 1 = 79.
    // That equals the number of internal rows expected above, which rules out a repeated index
    // that the set alone would hide.
    std::set<int> expectedInternal;
    for (auto [a, b] : std::vector<std::pair<int, int>>{{89, 94},
                                                        {229, 229},
                                                        {233, 247},
                                                        {249, 259},
                                                        {266, 268},
                                                        {273, 273},
                                                        {280, 282},
                                                        {286, 293},
                                                        {295, 323},
                                                        {325, 325},
                                                        {331, 331}})
        for (int i = a; i <= b; ++i)
            expectedInternal.insert(i);
    EXPECT_EQ(internalIds, expectedInternal);

    // The 158 ids in use and the 27 listed as unused make up 1 to 185. Arrays take 32 of the 158,
    // so 126 value parameters have a snapshot id and 42 have -1.
    EXPECT_EQ(snaps.size(), 158u);
    EXPECT_EQ(*snaps.begin(), 1);
    EXPECT_EQ(*snaps.rbegin(), 185);
    std::vector<int> unused;
    for (int i = 1; i <= 185; ++i)
        if (!snaps.count(i))
            unused.push_back(i);
    const std::vector<int> expectedUnused = {22, 23, 24, 25, 26, 27,  28,  35,  46,  53,  70,  74,  75, 76,
                                             82, 83, 84, 85, 93, 105, 106, 107, 108, 109, 125, 170, 175};
    EXPECT_EQ(unused, expectedUnused);

    EXPECT_EQ(noUndo, (std::set<int>{63, 86, 87}));
    EXPECT_EQ(random, (std::set<int>{53, 54, 55, 56, 57, 58}));
    EXPECT_EQ(switches, 80);

    std::map<int, int> sizes;
    for (const auto& a : arrs)
        ++sizes[a.count];
    EXPECT_EQ(sizes, (std::map<int, int>{{1, 19}, {12, 6}, {16, 7}}));
}

// Checks the sequence, which the sets in CountsAndIdentifierSpaces cannot see. The list holds 168
// indexes and then 32 negated snapshot ids; as snapshot ids start at 1, a negated one cannot be
// mistaken for index 0.
TEST(ParameterTable, DeclarationOrder) {
    // Indexes of value parameters, then the array parameters as minus their snapshot id.
    const std::vector<int> expected = {
        67,  1,   2,   60,  59,  0,   20,  86,  87,   89,  34,  35,  36,   37,  38,   39,   40,   41,   42,  43,
        44,  45,  90,  91,  92,  47,  48,  46,  49,   72,  70,  71,  13,   4,   5,    6,    9,    7,    10,  11,
        12,  14,  15,  8,   3,   65,  66,  68,  53,   54,  55,  51,  50,   52,  56,   57,   58,   93,   94,  229,
        62,  61,  233, 234, 235, 236, 237, 238, 239,  240, 241, 242, 73,   74,  75,   76,   77,   78,   79,  80,
        81,  82,  83,  84,  243, 244, 22,  23,  24,   25,  26,  27,  28,   29,  30,   31,   32,   33,   245, 246,
        247, 249, 250, 251, 252, 253, 254, 255, 256,  257, 258, 259, 266,  267, 21,   17,   18,   85,   19,  88,
        268, 273, 16,  280, 64,  69,  281, 282, 286,  287, 288, 289, 290,  291, 292,  293,  295,  296,  297, 298,
        299, 300, 301, 302, 303, 304, 305, 306, 307,  308, 309, 310, 311,  312, 313,  314,  315,  316,  317, 318,
        319, 320, 321, 322, 323, 325, 63,  331, -123, -90, -50, -51, -54,  -81, -79,  -80,  -77,  -49,  -73, -78,
        -48, -42, -10, -6,  -11, -7,  -8,  -9,  -13,  -14, -15, -12, -120, -16, -114, -113, -112, -116, -21, -17};
    std::vector<int> order;
    for (const auto& p : tqValueParams())
        order.push_back(p.index);
    for (const auto& a : tqArrayParams())
        order.push_back(-a.snapId);
    EXPECT_EQ(order, expected);

    std::set<int> once(order.begin(), order.begin() + 168);
    EXPECT_EQ(once.size(), 168u);  // every value parameter exactly once
}

// Names are compared with their trailing blanks. Two pairs of cases share a name ("PIso c c" and
// "Assign"), so a name does not identify a row and the lookups go by index or snapshot id.
TEST(ParameterTable, NamesKeepTrailingBlanksAndLookups) {
    struct Case {
        int index;
        const char* name;
        int snap;
    } cases[] = {
        {kParamDryWet, "Dry Wet", 104},
        {kParamMidiSlice, "MIDI Slice", 185},
        {kParamRecTrigDivide, "Rec Trig Divide  ", 91},
        {kParamDWEnvTrgSource, "DW Env TrgSource ", 118},
        {kParamHarvGrainSzOnOff, "Harv GrainSz OnO ", -1},
        {kParamModOnOff8, "Mod OnOff 8", 156},
        {kParamHostClkDivButton1, "Button", 29},
        {kParamPIsoCC, "PIso c c", -1},
        {kParamPIsoCCIsolate, "PIso c c", -1},
        {kParamAssign, "Assign", 56},
        {kParamAssignTarget, "Assign", 178},
    };
    for (const auto& c : cases) {
        const TQValueParamRow* p = tqFindValueParam(c.index);
        ASSERT_NE(p, nullptr) << c.index;
        EXPECT_STREQ(p->name, c.name) << c.index;
        EXPECT_EQ(p->snapId, c.snap) << c.index;
    }
    EXPECT_EQ(tqFindValueParam(95), nullptr);
    EXPECT_EQ(tqFindValueParam(232), nullptr);
    EXPECT_EQ(tqFindValueParamBySnap(22), nullptr);
    // Rows without a snapshot id store -1, so a lookup that merely compared ids would return the
    // first of them. The expected answer is null.
    EXPECT_EQ(tqFindValueParamBySnap(-1), nullptr);
    EXPECT_EQ(tqFindValueParamBySnap(29)->index, 245);
    ASSERT_NE(tqFindArrayParamBySnap(48), nullptr);
    EXPECT_STREQ(tqFindArrayParamBySnap(48)->name, "closeview");

    int trailing = 0;
    // The length test comes first, because for an empty name the length minus one would wrap to a
    // huge index.
    for (const auto& p : tqValueParams())
        trailing += std::strlen(p.name) && p.name[std::strlen(p.name) - 1] == ' ';
    EXPECT_EQ(trailing, 10);

    // Only 299 of the two "PIso c c" is settings-backed; the two reset-on-load host switches.
    EXPECT_FALSE(tqFindValueParam(288)->notes & kTQParamSettings);
    EXPECT_EQ(tqFindValueParam(299)->settingIndex, 1);
    EXPECT_EQ(tqFindValueParam(286)->settingIndex, 0);
    EXPECT_EQ(tqFindValueParam(320)->resetValue, 2.0f);
    EXPECT_TRUE(tqFindValueParam(85)->notes & kTQParamReset);
}

TEST(ParameterTable, CommandIdentifiers) {
    // 31 identifiers from 229 to 332 without an object, 56 commands from 464 to 523.
    int low = 0, high = 0;
    // The scan runs past both ranges, so a stray command up to 600 upsets the counts. 229 to 332
    // has 104 ids, 73 of them value parameters, which leaves 31; 464 to 523 has 60, of which 468,
    // 482, 483 and 521 are free, which leaves 56.
    for (int id = 0; id <= 600; ++id) {
        const TQCommandRange* c = tqFindCommand(id);
        if (!c)
            continue;
        EXPECT_EQ(tqFindValueParam(id), nullptr) << id;
        (id <= 332 ? low : high)++;
    }
    EXPECT_EQ(low, 31);
    EXPECT_EQ(high, 56);
    for (int id : {468, 482, 483, 521, 333, 463, 524, 95, 228})
        EXPECT_EQ(tqFindCommand(id), nullptr) << id;
    // The commands that keep their value are exactly those the sample-rate set-up re-sends.
    std::set<int> remembered;
    for (int id = 0; id <= 523; ++id)
        if (const auto* c = tqFindCommand(id); c && c->remembered)
            remembered.insert(id);
    // 31 + 56 gives 87 commands, so 64 remembered ones leave 23 that are not. The eight named
    // below belong to those.
    EXPECT_EQ(remembered.size(), 64u);  // 232, 324, 326..330, 332, 464..467, 469..481, 484..520, 522, 523
    for (int id : {kCmdHeaderIncrement, kCmdHeaderDecrement, kCmdMatrixListClear, kCmdValueRowRamp,
                   kCmdValueRowRotateEarlier2, kCmdUndo, kCmdSettingsPanel, kCmdSettingsClose})
        EXPECT_FALSE(tqFindCommand(id)->remembered) << id;
}
