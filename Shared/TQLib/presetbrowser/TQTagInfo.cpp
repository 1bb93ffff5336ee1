/*
 * Works out which presets the selected tags share and how often each word occurs. The result is
 * narrowed tag by tag by walking two ascending index lists side by side.
 */
#include "presetbrowser/TQTagInfo.h"

#include "foundation/TQPresetStorage.h"

int32_t combineSelectedTags(std::vector<TQTagEntry>& tags, std::vector<unsigned>& result) {
    result.clear();
    int32_t count = 0;
    for (TQTagEntry& entry : tags) {
        if (!entry.selected)
            continue;
        if (entry.presets.empty()) {
            entry.selected = false;
            continue;
        }
        const std::vector<unsigned> presets(entry.presets.begin(), entry.presets.end());
        // Tests the count, not whether result is empty: after two tags without a common preset, a
        // third must not start the list afresh.
        if (++count == 1) {
            result = presets;
        } else {
            std::vector<unsigned> both;
            resultInBoth(result, presets, both);
            result.swap(both);
        }
    }
    return count;
}

void resultInBoth(const std::vector<unsigned>& a, const std::vector<unsigned>& b, std::vector<unsigned>& out) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] == b[j]) {
            out.push_back(a[i]);
            ++i, ++j;
        } else if (a[i] < b[j]) {
            // The smaller value cannot occur later in the other ascending list, so it is skipped:
            // {1, 4, 7} and {4, 9} give {4}.
            ++i;
        } else {
            ++j;
        }
    }
}

void raiseCount(std::vector<TQTagInfo>& infos, const std::string& tag1, const std::string& tag2,
                const std::string& tag3, const std::string& tag4) {
    for (TQTagInfo& info : infos)
        if (info.name == tag1 || info.name == tag2 || info.name == tag3 || info.name == tag4)
            ++info.count;
}

bool MyTagDataSortalpha(const TQTagInfo& a, const TQTagInfo& b) { return TQByteOrderLess(a.name, b.name); }
