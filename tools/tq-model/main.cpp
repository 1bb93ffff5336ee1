// Prints the cells of a model chunk with their meaning.
//   tq-model dump FILE
// FILE is a chunk file (five header cells, then the model) or the model's cells alone.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/TQChunk.h"
#include "foundation/TQSystemInfo.h"
#include "models/TQBtnLine.h"
#include "models/TQDataMatrix.h"
#include "models/TQGlideTable.h"
#include "models/TQStepLineGrid.h"
#include "models/TQTable.h"
#include "models/TQTableXY.h"
#include "Platform/cli/ToolCli.h"

namespace {

// Lists a file of 32-bit cells with their index, hex form, meaning and value. dump reads the file,
// takes off a recognised header and offers the rest, the body, to the entries of kLayouts in
// order; the first dump function to return a nonzero count settles the layout. Cells past that
// count are listed too, and then the entry's check has the model itself read the same body. The
// model's verdict is only printed: the exit status depends on the complete flag, which the dump
// function clears when the counts ask for more cells than there are.
const char* const kUsage =
    "usage: tq-model dump FILE\n"
    "  Prints the cells of a model chunk (float table, with or without its marker; two-dimensional\n"
    "  table; button or list step line; data matrix; glide table) with their meaning. FILE is a\n"
    "  chunk file with its five header cells or the model's cells alone.\n";

using Cells = std::vector<uint32_t>;

// Copies the bits instead of converting the number: 0x3f800000 becomes 1.0, not 1065353216. memcpy
// does this without breaking the aliasing rules, as a pointer cast would.
float asFloat(uint32_t c) {
    float f;
    std::memcpy(&f, &c, 4);
    return f;
}

// index is the cell's place in the whole file, so dump functions pass base plus their place in the
// body; four times the index is the byte offset.
void line(std::size_t index, uint32_t c, const std::string& meaning, const std::string& value) {
    std::printf("%6zu  %08x  %-14s %s\n", index, c, meaning.c_str(), value.c_str());
}

// Nine significant digits are enough to tell any two 32-bit floats apart, so the printed value
// leads back to the same bits.
std::string floatText(uint32_t c) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.9g", asFloat(c));
    return buf;
}

// Cells are unsigned; the cast makes 0xffffffff print as -1.
std::string intText(uint32_t c) { return std::to_string(static_cast<int32_t>(c)); }

// A layout recognises its cells at the start of the body and prints them; it returns how many cells
// it explained (0 when the cells are not of its kind).
struct Layout {
    const char* name;
    // base serves only the printed indexes; body itself is indexed from 0. complete means
    // something only when the returned count is not 0.
    std::size_t (*dump)(const Cells& body, std::size_t base, bool& complete);
    void (*check)(const Cells& body);  // reads the cells with the model itself
};

// Float table: default, max, min, marker, version, count, values; or, without the marker, default, max,
// min, count, relative values (recognised when the count fits the body exactly).
std::size_t dumpFloatTable(const Cells& body, std::size_t base, bool& complete) {
    if (body.size() < 4)
        return 0;
    // The marker stands at index 3, where the form without it has its count. The size test comes
    // first so that cells 4 and 5, the version and the count, can be read later.
    const bool marked = body.size() >= 6 && static_cast<int32_t>(body[3]) == kTQTableChunkMarker;
    std::size_t head = marked ? 6 : 4;
    const int32_t count = static_cast<int32_t>(body[head - 1]);
    // Without a marker the exact count is the only evidence: a body of 20 cells needs 16 at index
    // 3. A marked table with a wrong count is not turned away here but listed and reported as
    // incomplete.
    if (!marked && (count < 0 || static_cast<std::size_t>(count) != body.size() - 4))
        return 0;
    const bool relative = !marked || static_cast<int32_t>(body[4]) <= 0;
    std::printf("float table%s, %d cells, %s values\n", marked ? "" : " (no marker)", count,
                relative ? "relative" : "absolute");
    line(base + 0, body[0], "default", floatText(body[0]));
    line(base + 1, body[1], "max", floatText(body[1]));
    line(base + 2, body[2], "min", floatText(body[2]));
    if (marked) {
        line(base + 3, body[3], "marker", intText(body[3]));
        line(base + 4, body[4], "version", intText(body[4]));
    }
    line(base + head - 1, body[head - 1], "count", intText(body[head - 1]));
    std::size_t i = head;
    // The second condition stops at the end of the body when the count is too high, so the values
    // that are there still get listed; a negative count lists none.
    for (int32_t k = 0; k < count && i < body.size(); ++k, ++i)
        line(base + i, body[i], "cell " + std::to_string(k), floatText(body[i]));
    // With a head of 6, a body of 10 cells and a count of 5, four values are printed and 5 <= 4
    // fails, so the table is incomplete.
    complete = count >= 0 && static_cast<std::size_t>(count) <= body.size() - head;
    if (!complete)
        std::printf("count %d goes beyond the %zu cells that follow it\n", count, body.size() - head);
    return i;
}

// Asks the table itself whether it takes the cells.
void checkWithTable(const Cells& body) {
    TQSystemInfo context(1, nullptr, nullptr, nullptr);
    TQTable table(context, 0);
    TQChunk chunk;
    // setData takes its size in bytes, hence the factor 4, while the cursor printed below is
    // reported in cells.
    chunk.setData(body.data(), body.size() * 4);
    const bool ok = table.read(chunk, false) == 1;
    std::printf("read as a float table: %s", ok ? "accepted" : "refused");
    if (ok)
        std::printf(" (%lu cells, %zu chunk cells used)", table.size, static_cast<std::size_t>(chunk.getCursor()));
    std::printf("\n");
}

// Two-dimensional table: magic, version, (a spare float up to version 1002), max, min, cell count,
// row count, the rows' values, then (from version 1001) the name as a string element.
std::size_t dumpTableXY(const Cells& body, std::size_t base, bool& complete) {
    if (body.size() < 2 || static_cast<int32_t>(body[0]) != kTQTableXYChunkMagic)
        return 0;
    const int32_t version = static_cast<int32_t>(body[1]);
    // The spare float of versions up to 1002 sits at index 2 and moves everything after it by one.
    // The two counts end the head either way, at indexes 5 and 6 or at 4 and 5, which is why they
    // are read back from head.
    const std::size_t head = version <= 1002 ? 7 : 6;
    if (body.size() < head) {
        std::printf("two-dimensional table whose header ends after %zu cells\n", body.size());
        complete = false;
        // Claims the whole body, so no other layout is tried and no cell is listed as coming after
        // the model.
        return body.size();
    }
    const int32_t n = static_cast<int32_t>(body[head - 2]);
    const int32_t m = static_cast<int32_t>(body[head - 1]);
    // This limit is one lower than the one for the spare float: version 1002 has the spare float
    // but absolute values.
    std::printf("two-dimensional table, %d rows of %d cells, %s values\n", m, n,
                version <= 1001 ? "relative" : "absolute");
    line(base, body[0], "magic", intText(body[0]));
    line(base + 1, body[1], "version", intText(body[1]));
    std::size_t i = 2;
    if (head == 7) {
        line(base + i, body[i], "(unused)", floatText(body[i]));
        ++i;
    }
    line(base + i, body[i], "max", floatText(body[i]));
    line(base + i + 1, body[i + 1], "min", floatText(body[i + 1]));
    line(base + i + 2, body[i + 2], "cells", intText(body[i + 2]));
    line(base + i + 3, body[i + 3], "rows", intText(body[i + 3]));
    i += 4;
    // Multiplied in 64 bits, because in 32 bits 65536 x 65536 would wrap to 0 and seem to fit. Two
    // non-negative 32-bit counts cannot overflow 64 bits.
    complete = n >= 0 && m >= 0 && static_cast<uint64_t>(n) * static_cast<uint64_t>(m) <= body.size() - i;
    for (int32_t y = 0; y < m && i < body.size(); ++y)
        for (int32_t x = 0; x < n && i < body.size(); ++x, ++i)
            line(base + i, body[i], "row " + std::to_string(y) + " cell " + std::to_string(x), floatText(body[i]));
    if (!complete) {
        std::printf("%d x %d values go beyond the %zu cells that follow the counts\n", m, n, body.size() - head);
        // Leaves before the name: its place follows from the counts, which have just proved wrong.
        return i;
    }
    // A body that ends right after the values has no name and still counts as complete.
    if (version >= 1001 && i < body.size()) {
        const int32_t length = static_cast<int32_t>(body[i]);
        // Rounds up to whole cells: 5 bytes take (5 + 3) / 4 = 2 cells. Widening before the
        // addition keeps a length near the 32-bit maximum from overflowing.
        const std::size_t textCells = length > 0 ? (static_cast<std::size_t>(length) + 3) / 4 : 0;
        line(base + i, body[i], "name length", intText(body[i]));
        ++i;
        // i is already past the length cell, so the difference is the room left for text. A
        // negative length needs its own test, since it gave textCells 0 and would pass the other
        // one.
        if (length < 0 || textCells > body.size() - i) {
            std::printf("name of %d bytes goes beyond the data\n", length);
            complete = false;
            return i;
        }
        // Built from the exact byte length, so padding in the last cell is left out: a name of 5
        // bytes shows four characters and then one.
        const std::string text(reinterpret_cast<const char*>(body.data() + i), static_cast<std::size_t>(length));
        for (std::size_t k = 0; k < textCells; ++k, ++i)
            line(base + i, body[i], "name", "\"" + text.substr(k * 4, 4) + "\"");
    }
    return i;
}

void checkWithTableXY(const Cells& body) {
    TQSystemInfo context(1, nullptr, nullptr, nullptr);
    TQTableXY table(context, 0, 0, true);
    TQChunk chunk;
    chunk.setData(body.data(), body.size() * 4);
    const bool ok = table.read(chunk, false) == 1;
    std::printf("read as a two-dimensional table: %s", ok ? "accepted" : "refused");
    if (ok)
        std::printf(" (%lu rows of %lu cells, %zu chunk cells used)", table.getSizeY(), table.size,
                    static_cast<std::size_t>(chunk.getCursor()));
    std::printf("\n");
}

// Step line (button or list line): magic, version, lines, steps, current line, maximum, values.
std::size_t dumpStepLine(const Cells& body, std::size_t base, bool& complete) {
    if (body.empty() || static_cast<int32_t>(body[0]) != kTQStepLineChunkMagic)
        return 0;
    const char* const names[] = {"magic", "version", "lines", "steps", "current line", "maximum"};
    // A short head is clamped to what is there, so the loop below names the cells that exist
    // before the layout is reported as incomplete.
    const std::size_t head = std::min<std::size_t>(6, body.size());
    if (head < 6)
        std::printf("step line whose header ends after %zu cells\n", head);
    else
        std::printf("step line, %d lines of %d steps\n", static_cast<int32_t>(body[2]), static_cast<int32_t>(body[3]));
    for (std::size_t i = 0; i < head; ++i)
        line(base + i, body[i], names[i], intText(body[i]));
    if (head < 6) {
        complete = false;
        return head;
    }
    const int32_t lines = static_cast<int32_t>(body[2]);
    const int32_t steps = static_cast<int32_t>(body[3]);
    complete =
        lines >= 0 && steps >= 0 && static_cast<uint64_t>(lines) * static_cast<uint64_t>(steps) <= body.size() - 6;
    std::size_t i = 6;
    for (int32_t l = 0; l < lines && i < body.size(); ++l)
        for (int32_t s = 0; s < steps && i < body.size(); ++s, ++i)
            line(base + i, body[i], "line " + std::to_string(l) + " step " + std::to_string(s), floatText(body[i]));
    if (!complete)
        std::printf("%d x %d values go beyond the %zu cells that follow the counts\n", lines, steps, body.size() - 6);
    return i;
}

void checkWithStepLine(const Cells& body) {
    // A TQBtnLine does the reading for button and list lines alike, as the dump does not tell the
    // two apart.
    TQBtnLine stepLine(nullptr, 0, 0, 0, true);
    TQChunk chunk;
    chunk.setData(body.data(), body.size() * 4);
    const bool ok = stepLine.read(chunk, false) == 1;
    std::printf("read as a step line: %s", ok ? "accepted" : "refused");
    if (ok)
        std::printf(" (%lu lines of %lu steps, %zu chunk cells used)", stepLine.lines, stepLine.steps,
                    static_cast<std::size_t>(chunk.getCursor()));
    std::printf("\n");
}

// Data matrices and the glide table: recognised by their tag cell.
std::size_t dumpHead(const Cells& body, std::size_t base, const char* const names[6]) {
    // Reads six cells without looking at the size, so callers must have checked for them first.
    // The returned 6 is also the index of the first value.
    for (std::size_t i = 0; i < 6; ++i)
        line(base + i, body[i], names[i], intText(body[i]));
    return 6;
}

// True when the cells after the head hold a x b x c cells (all three not negative).
bool fits(const Cells& body, std::size_t head, long long a, long long b, long long c) {
    if (a < 0 || b < 0 || c < 0)
        return false;
    // Settles zero sizes before the divisions below, which would otherwise divide by zero.
    if (a == 0 || b == 0 || c == 0)
        return true;
    // Needs a body of at least head cells, or the unsigned difference would wrap to a huge room.
    const unsigned long long room = body.size() - head;
    const auto ua = static_cast<unsigned long long>(a), ub = static_cast<unsigned long long>(b);
    // Divides because three 32-bit factors can overflow a 64-bit product. The middle test ensures
    // that ua * ub is at most room before it is multiplied. With a room of 64, a = 16 and b = 2
    // pass, and c may be up to 64 / 32 = 2.
    return ua <= room && ub <= room / ua && static_cast<unsigned long long>(c) <= room / (ua * ub);
}

std::size_t dumpPolyMatrix(const Cells& body, std::size_t base, bool& complete) {
    if (body.size() < 6 || static_cast<int32_t>(body[0]) != kTQDataMatrixPolyTag)
        return 0;
    const long long x = static_cast<int32_t>(body[2]), y = static_cast<int32_t>(body[3]);
    const long long p = static_cast<int32_t>(body[4]);
    std::printf("data matrix (poly), %lld steps x %lld lanes x %lld pages\n", x, y, p);
    static const char* const names[6] = {"tag", "version", "steps", "lanes", "pages", "value count"};
    std::size_t i = dumpHead(body, base, names);
    // Only the three sizes are tested; the head's value count is printed but not compared with
    // them.
    complete = fits(body, 6, x, y, p);
    // Unlike the tables above, this lists values only if all of them fit. Otherwise i stays 6 and
    // dump prints the rest as cells after the model. The lane runs fastest: with 2 lanes, page 0
    // step 3 lane 1 is at 6 + 3 * 2 + 1 = 13.
    for (long long page = 0; complete && page < p; ++page)
        for (long long step = 0; step < x; ++step)
            for (long long lane = 0; lane < y; ++lane, ++i)
                line(base + i, body[i],
                     "p" + std::to_string(page) + " s" + std::to_string(step) + " l" + std::to_string(lane),
                     floatText(body[i]));
    if (!complete)
        std::printf("the sizes ask for cells that the %zu cells after them do not hold\n", body.size() - 6);
    return i;
}

std::size_t dumpMonoMatrix(const Cells& body, std::size_t base, bool& complete) {
    if (body.size() < 6 || static_cast<int32_t>(body[0]) != kTQDataMatrixMonoTag)
        return 0;
    std::printf("data matrix (mono), %d steps x %d lanes x %d pages\n", static_cast<int32_t>(body[2]),
                static_cast<int32_t>(body[3]), static_cast<int32_t>(body[4]));
    static const char* const names[6] = {"tag", "version", "steps", "lanes", "pages", "max count"};
    // Only the head is interpreted. Whatever follows it is listed by dump as cells after the
    // model, so the sizes are not held against the body.
    complete = true;
    return dumpHead(body, base, names);
}

std::size_t dumpGlideTable(const Cells& body, std::size_t base, bool& complete) {
    if (body.size() < 6 || static_cast<int32_t>(body[0]) != kTQGlideTableTag)
        return 0;
    const long long rows = static_cast<int32_t>(body[2]), steps = static_cast<int32_t>(body[3]);
    std::printf("glide table, %lld rows x %lld steps\n", rows, steps);
    static const char* const names[6] = {"tag", "version", "rows", "steps", "current row", "max value"};
    std::size_t i = dumpHead(body, base, names);
    // The factor 2 is there because each step takes two cells, a value and its glide. With 16
    // steps, row 1 step 0 has its value at 6 + 2 * 16 = 38 and its glide at 39.
    complete = fits(body, 6, 2, rows, steps);
    for (long long r = 0; complete && r < rows; ++r) {
        for (long long k = 0; k < steps; ++k, i += 2) {
            const std::string at = "r" + std::to_string(r) + " s" + std::to_string(k);
            line(base + i, body[i], at + " value", floatText(body[i]));
            line(base + i + 1, body[i + 1], at + " glide", intText(body[i + 1]));
        }
    }
    if (!complete)
        std::printf("the sizes ask for cells that the %zu cells after them do not hold\n", body.size() - 6);
    return i;
}

// Asks the model itself whether it takes the cells.
template <class Model>
void checkWithModel(const Cells& body, const char* what) {
    TQSystemInfo context(1, nullptr, nullptr, nullptr);
    // Any Model used here must be constructible from a TQSystemInfo pointer and have a read that
    // returns 1 on success. The context is declared first, so it is destroyed after the model that
    // was given its address.
    Model model(&context);
    TQChunk chunk;
    chunk.setData(body.data(), body.size() * 4);
    const bool ok = model.read(chunk, false) == 1;
    std::printf("read as a %s: %s", what, ok ? "accepted" : "refused");
    if (ok)
        std::printf(" (%zu chunk cells used)", static_cast<std::size_t>(chunk.getCursor()));
    std::printf("\n");
}

// These wrappers give the template the plain signature that Layout::check needs, with the model
// type and its printed name filled in.
void checkPolyMatrix(const Cells& body) { checkWithModel<TQDataMatrixPolyFloat>(body, "data matrix"); }
void checkMonoMatrix(const Cells& body) { checkWithModel<TQDataMatrixMonoFloat>(body, "data matrix"); }
void checkGlideTable(const Cells& body) { checkWithModel<TQGlideTable>(body, "glide table"); }

// Layouts with a tag first: a float table's count test could take their cells by chance.
const Layout kLayouts[] = {
    {"two-dimensional table", dumpTableXY, checkWithTableXY}, {"step line", dumpStepLine, checkWithStepLine},
    {"data matrix (poly)", dumpPolyMatrix, checkPolyMatrix},  {"data matrix (mono)", dumpMonoMatrix, checkMonoMatrix},
    {"glide table", dumpGlideTable, checkGlideTable},         {"float table", dumpFloatTable, checkWithTable},
};

// A failure: "tq-model: FILE: what" on stderr (after what was printed so far) and status 1.
int failed(const char* path, const std::string& what) {
    // stdout is buffered and stderr is not; without the flush the message could appear ahead of
    // the listing when both go to the same place.
    std::fflush(stdout);
    std::fprintf(stderr, "tq-model: '%s': %s\n", path, what.c_str());
    return toolcli::kFailed;
}

bool readCells(const char* path, Cells& out, std::string& why) {
    // The stream gives no reason of its own, so errno is cleared first: a value left from an
    // earlier call would otherwise be printed as the cause.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = std::string("cannot read it: ") + (errno ? std::strerror(errno) : "it cannot be opened");
        return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        why = std::string("cannot read it: ") + (errno ? std::strerror(errno) : "a read failed");
        return false;
    }
    // The division drops an incomplete last cell: 10 bytes give 2 cells, and the 2 bytes left over
    // are only noted below, not treated as a failure. The bytes are copied as they are, so cells
    // are read in the machine's own byte order.
    out.assign(bytes.size() / 4, 0);
    if (!out.empty())
        std::memcpy(out.data(), bytes.data(), out.size() * 4);
    if (bytes.size() % 4 != 0)
        std::printf("note: %zu trailing bytes are not a whole cell\n", bytes.size() % 4);
    return true;
}

int dump(const char* path) {
    Cells all;
    if (std::string why; !readCells(path, all, why))
        return failed(path, why);
    std::size_t base = 0;
    // A header is recognised by its fifth cell alone. Without an accepted magic there, base stays
    // 0 and the whole file is taken as the model's cells.
    if (all.size() >= 5 && isAcceptedChunkMagic(all[4])) {
        if (all[4] != kTQChunkMagicPlain)
            return failed(path, "it holds a chunk with a description block or compressed cells, which are not listed");
        std::printf("header\n");
        line(0, all[0], "size", intText(all[0]));
        line(1, all[1], "preset version", intText(all[1]));
        line(2, all[2], "tempo", floatText(all[2]));
        line(3, all[3], "sample rate", floatText(all[3]));
        line(4, all[4], "magic", intText(all[4]));
        base = 5;
        // The size cell counts the header too, so a size of 20 in a file of 30 cells leaves a body
        // of 15. Cutting the surplus matters to a float table without marker, whose count must
        // match the body exactly. The minimum of 5 keeps the body's start within the cells, and a
        // size beyond the file changes nothing.
        const std::size_t sized = static_cast<int32_t>(all[0]) >= 5 ? all[0] : 5;
        if (sized < all.size())
            all.resize(sized);
    }
    const Cells body(all.begin() + static_cast<std::ptrdiff_t>(base), all.end());
    for (const Layout& layout : kLayouts) {
        // Set afresh for each layout, so a dump function only has to clear it on a failure.
        bool complete = true;
        const std::size_t used = layout.dump(body, base, complete);
        if (used == 0)
            continue;
        // Nothing tells the type of these cells, so they are shown both as an integer and as a
        // float.
        for (std::size_t i = used; i < body.size(); ++i)
            line(base + i, body[i], "(after the model)", intText(body[i]) + "  " + floatText(body[i]));
        // Runs for an incomplete layout as well, so the model's verdict is printed before the
        // failure is reported.
        layout.check(body);
        return complete
                   ? 0
                   : failed(path, std::string("the ") + layout.name + "'s counts ask for more cells than it holds");
    }
    // An empty body ends up here too, since each dump function turns it away; a file with nothing
    // but a header therefore fails with 0 cells.
    std::printf("unknown layout, %zu cells\n", body.size());
    for (std::size_t i = 0; i < body.size(); ++i)
        line(base + i, body[i], "?", intText(body[i]) + "  " + floatText(body[i]));
    return failed(path, "no model layout fits its " + std::to_string(body.size()) + " cells");
}

}  // namespace

int main(int argc, char** argv) {
    if (toolcli::asksForHelp(argc, argv))
        return toolcli::printHelp(kUsage);
    auto usageError = [](const std::string& why) { return toolcli::usageError("tq-model", why.c_str(), kUsage); };
    if (argc < 2)
        return usageError("no command given");
    // The command is judged before the number of arguments, so a mistyped command without a FILE
    // is named as unknown instead of being told that a FILE is needed.
    if (std::strcmp(argv[1], "dump") != 0)
        return usageError(std::string("unknown command '") + argv[1] + "'");
    if (argc != 3)
        return usageError("dump takes one FILE");
    if (toolcli::isOption(argv[2]))
        return usageError(std::string("unknown option ") + argv[2]);
    return dump(argv[2]);
}
