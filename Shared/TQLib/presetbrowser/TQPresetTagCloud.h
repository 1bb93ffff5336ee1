#pragma once
// The preset browser's tag cloud: every tag of the preset storage is a word sized by how many
// presets carry it. A click adds the tag to or removes it from the AND filter the tag list uses
// (the selection lives in the storage's tag list, so both always show one filter). The words are
// laid out in fixed lines around the strongest one (or, on request, in a rectangular spiral) and
// glide from their old places to their new ones over 19 frames after every click.
#include <cstdint>
#include <string>
#include <vector>

#include "gui/TQControl.h"
#include "presetbrowser/TQTagInfo.h"
#include "vstgui/CColor.h"

namespace VSTGUI {
class CBitmap;
class CFontDesc;
}  // namespace VSTGUI

class TQPictureFont;
class TQPresetBrowserView;
class TQPresetStorage;

class TQPresetTagCloud : public TQControl {
public:
    // One entry of the draw order.
    struct TQTagInfoToDraw {
        int32_t index = 0;      // position of the word in tagInfos
        uint64_t count = 0;     // the word's weight in the layout
        int32_t fontIndex = 0;  // 0 (smallest) to 4 (the centre word)
    };
    // The filter's count of one tag string over the result.
    struct TQTagHint {
        int32_t count = 0;
        int32_t index = 0;  // the first tag-list entry of that name, or the entry count
    };

    static constexpr int32_t kAnimationFrames = 19;
    static constexpr long kBytePixels = 15;  // width of a byte of a name without a picture font

    TQPresetTagCloud(VSTGUI::CRect size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame,
                     TQPresetStorage* storage, TQPresetBrowserView* panel);
    ~TQPresetTagCloud() override;

    // Rebuilds the words from the storage's tag list.
    void initalSetup();
    // The AND filter of the selected tags: the words' active flags, the draw order and the result
    // list's result.
    void applyFilter();

    // The list layout, its line filler (returns the width left) and the spreading pass.
    void setupListView();
    long collectTags(std::vector<TQTagInfoToDraw>& line, std::vector<TQTagInfoToDraw>::iterator& next,
                     std::vector<TQTagInfoToDraw>::iterator end, int width, TQPictureFont* font);
    void tryToExpand();
    // The spreading of one side: n bands for a free gap, each moving a word s pixels.
    static void spreadBands(int32_t gap, int32_t& n, int32_t& s);
    // setupListView and tryToExpand while mode is 0 or 1.
    void updateCloud();
    // The second layout: the words wound around the centre word in rectangular rings.
    void setupTextSpiral();

    void setCloudPicFont(TQPictureFont* f0, TQPictureFont* f1, TQPictureFont* f2, TQPictureFont* f3, TQPictureFont* f4);
    // Draws with the font descriptor from now on, at the five sizes.
    void setFont_Col_Sizes(VSTGUI::CFontDesc* fontDesc, VSTGUI::CColor colour, int s0, int s1, int s2, int s3, int s4);
    void updateTags() {}
    void setupFolderView() {}

    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    void onMouseCancelled(unsigned) override {}
    void update(VSTGUI::CDrawContext* context) override;
    void draw(VSTGUI::CDrawContext* context) override;
    // The words' rects are in frame coordinates: in its own layer the cloud draws them moved with
    // its rectangle.
    void drawInLayer(VSTGUI::CDrawContext* context) override;

    // The animation's pull towards the previous rects: (frames / 19)^3, 0 without frames.
    float animationWeight() const;
    // The word of a record; null for an index outside the words.
    TQTagInfo* wordOf(const TQTagInfoToDraw& record);
    // The storage's selected flag of the tag behind a word.
    bool tagSelected(const TQTagInfo& word) const;

    TQPresetStorage* storage;
    TQPresetBrowserView* panel;
    TQPictureFont* levelFonts[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    TQPictureFont* selectedCentreFont = nullptr;
    TQPictureFont* selectedFont = nullptr;
    int32_t levelSizes[5] = {0, 0, 0, 0, 0};
    VSTGUI::CBitmap* centreDecorLeft = nullptr;
    VSTGUI::CBitmap* centreDecorRight = nullptr;
    VSTGUI::CBitmap* decorLeft = nullptr;
    VSTGUI::CBitmap* decorRight = nullptr;
    std::vector<TQTagInfo> tagInfos;
    std::vector<TQTagInfoToDraw> drawOrder;
    float scrollPosition = 0.0f;  // the panel's cloud scrollbar points here
    int32_t selectedTagCount = 0;
    int32_t animationFrames = 0;
    int32_t mode = 0;  // 0 and 1: the list layout runs after every change; 2 and more: it does not
    int32_t hoveredTag = -1;
    int32_t hoverTick = 0;
    bool usePictureFonts = true;

private:
    // Sorts the draw order (selected tags first while there is a selection) and moves records
    // without a word to the end; returns the end of the records with a word.
    std::vector<TQTagInfoToDraw>::iterator orderRecords();
    long levelHeight(int level) const;
    // The first active word whose rect holds the point (edges included); null for none.
    TQTagInfo* wordAt(const VSTGUI::CPoint& where);
    VSTGUI::CPoint drawShift;  // added to the words' rects while drawing
    void drawDecorations(VSTGUI::CDrawContext* context, const VSTGUI::CRect& word, bool centre);
};

bool MyDataSortPredicate(const TQPresetTagCloud::TQTagInfoToDraw& a, const TQPresetTagCloud::TQTagInfoToDraw& b);
// Byte order of the names of the words in spThis; a record without a word sorts last.
bool MyDataSortalpha(const TQPresetTagCloud::TQTagInfoToDraw& a, const TQPresetTagCloud::TQTagInfoToDraw& b);

// The cloud laid out most recently.
extern TQPresetTagCloud* spThis;
