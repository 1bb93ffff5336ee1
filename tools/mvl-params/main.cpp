// Prints the engine's 200 parameter objects as registration leaves them, one per line in
// registration order, tab-separated:
//   order, index, snapshot id, name (quoted, blanks kept), kind, default, flags, randomise range,
//   notes, and for array parameters N and the block.
// Options: --host (only the 89 host parameters, by index), --summary (counts only).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "Plugin/params/TQParameterLists.h"
#include "Plugin/params/TQParameterTable.h"
#include "Plugin/state/TQUniClientState.h"
#include "Platform/cli/ToolCli.h"

namespace {

// The shortest decimal that reads back as the same float.
std::string shortest(float v) {
    char buf[32];
    // Whole numbers below 1e9 in size are printed as integers, which avoids exponents: 20000 stays
    // 20000, where one significant digit would give 2e+04. Minus zero equals 0 and prints as 0.
    if (v == static_cast<float>(static_cast<long>(v)) && v > -1e9f && v < 1e9f) {
        std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(v));
        return buf;
    }
    // Adds a digit until strtof returns v again: 0.1 is done at the first try, 0.125 at the third.
    // Nine digits identify any finite float, so the loop needs no more.
    for (int precision = 1; precision <= 9; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(v));
        if (std::strtof(buf, nullptr) == v)
            break;
    }
    return buf;
}

// Lists the set bits in a fixed order, as in host,reset=0.5. The dash stands for no bits at all,
// so the column is never blank.
std::string notesText(unsigned notes, const TQValueParamRow& row) {
    std::string s;
    auto add = [&](const std::string& t) { s += (s.empty() ? "" : ",") + t; };
    if (notes & kTQParamHost)
        add("host");
    if (notes & kTQParamNoUndo)
        add("no-undo");
    if (notes & kTQParamRandom)
        add("random");
    if (notes & kTQParamReset)
        add("reset=" + shortest(row.resetValue));
    if (notes & kTQParamIsolate)
        add("isolate");
    if (notes & kTQParamSettings)
        add("settings=" + std::to_string(row.settingIndex));
    return s.empty() ? "-" : s;
}

const char* const kUsage = "usage: mvl-params [--host | --summary]\n";

int usageError(const std::string& why) { return toolcli::usageError("mvl-params", why.c_str(), kUsage); }

}  // namespace

int main(int argc, char** argv) {
    if (toolcli::asksForHelp(argc, argv))
        return toolcli::printHelp(kUsage);
    bool hostOnly = false, summary = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--host"))
            hostOnly = true;
        else if (!std::strcmp(argv[i], "--summary"))
            summary = true;
        else if (toolcli::isOption(argv[i]))
            return usageError(std::string("unknown option ") + argv[i]);
        else
            return usageError(std::string("unexpected argument '") + argv[i] + "'");
    }

    auto state = std::make_unique<TQUniClientState>();
    TQParameterLists lists;
    // Fills lists with pointers to the parameter objects and has to run before any of the three
    // outputs below, which read what it leaves.
    state->registerParameters(lists);

    // Tested before hostOnly, so --summary wins when both options are given.
    if (summary) {
        int host = 0, switches = 0, arrays = 0;
        for (const TQParameterObject* p : lists.all) {
            // An object with an owner counts as an array parameter.
            arrays += p->owner != nullptr;
            switches += p->isSwitch();
        }
        // The host list may have empty slots, so only filled ones are counted.
        for (const TQParameterObject* p : lists.host)
            host += p != nullptr;
        // Internal parameters are what remains after the other two groups: 200 objects with 89
        // host and, say, 20 array parameters would leave 91. size() makes the result a size_t, as
        // %zu needs.
        std::printf("objects %zu\nhost %d\ninternal %zu\narrays %d\nsnapshot %zu\nswitches %d\nundo %zu\n",
                    lists.all.size(), host, lists.all.size() - host - arrays, arrays, lists.snapshots.size(), switches,
                    lists.undoIds.size());
        return 0;
    }

    if (hostOnly) {
        for (int i = 0; i < kTQHostParamCount; ++i) {
            const TQParameterObject* p = lists.hostParameter(i);
            // Nothing has changed the parameters since registration, so the current value is the
            // default.
            std::printf("%d\t%d\t\"%s\"\t%s\n", i, p->snapId, p->name.c_str(), shortest(*p->value).c_str());
        }
        return 0;
    }

    const auto vals = tqValueParams();
    const auto arrs = tqArrayParams();
    // The value parameters are registered first and the arrays after them, so order alone picks
    // the table and the row. With 5 value parameters, order 7 would be arrs[2].
    for (int order = 0; order < kTQParamObjectCount; ++order) {
        const TQParameterObject* p = state->objectAt(order);
        if (order < kTQValueParamCount) {
            const TQValueParamRow& row = vals[order];
            std::string kind = tqParamKindName(row.kind);
            // Only a choice has its number of steps added to the kind.
            if (row.kind == TQParamKind::Choice)
                kind += " " + std::to_string(row.steps);
            std::printf("%d\t%d\t%d\t\"%s\"\t%s\t%s\t%u\t%s\t%s\n", order + 1, p->index, p->snapId, p->name.c_str(),
                        kind.c_str(), shortest(*p->value).c_str(), p->flags, shortest(p->randomRange).c_str(),
                        notesText(row.notes, row).c_str());
        } else {
            const TQArrayParamRow& row = arrs[order - kTQValueParamCount];
            std::string values;
            // The defaults of all elements are joined with commas, as in 0,0,0.5, so that they
            // stay within one tab-separated column.
            for (int k = 0; k < row.count; ++k)
                values += (k ? "," : "") + shortest(row.defaultAt(k));
            // Keeps the columns of the value parameters, but the kind carries the element count
            // and the last column names the block in place of the notes.
            std::printf("%d\t%d\t%d\t\"%s\"\tarray %d\t%s\t%u\t%s\t%s\n", order + 1, p->index, p->snapId,
                        p->name.c_str(), row.count, values.c_str(), p->flags, shortest(p->randomRange).c_str(),
                        tqArrayBlockName(row.block));
        }
    }
    return 0;
}
