#pragma once
// The filter words of the preset browser's tag list and tag cloud, and the helpers that count and
// combine them.
#include <cstdint>
#include <string>
#include <vector>

#include "vstgui/CRect.h"

struct TQTagInfo {
    std::string name;
    uint64_t count = 0;  // presets counted for the word
    VSTGUI::CRect rect;  // the word's place in the tag cloud
    VSTGUI::CRect previousRect;
    uint32_t index = 0;  // the entry in the storage's tag list (tags) or author list (authors)
    bool active = true;  // in the tag cloud: the tag occurs in the current result
};

struct TQTagEntry;

// The AND filter of the selected tags: a selected tag without presets is deselected, the preset
// lists of the others are intersected into result (emptied first). Returns how many selected
// tags have presets.
int32_t combineSelectedTags(std::vector<TQTagEntry>& tags, std::vector<unsigned>& result);

// Appends to out every value present in both ascending lists, ascending.
void resultInBoth(const std::vector<unsigned>& a, const std::vector<unsigned>& b, std::vector<unsigned>& out);

// Adds 1 to the count of every record whose name equals one of the four texts (at most 1 each).
void raiseCount(std::vector<TQTagInfo>& infos, const std::string& tag1, const std::string& tag2,
                const std::string& tag3, const std::string& tag4);

// Byte order of the names.
bool MyTagDataSortalpha(const TQTagInfo& a, const TQTagInfo& b);
