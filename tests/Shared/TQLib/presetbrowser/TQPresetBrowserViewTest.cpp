// The panel's shared state as its constructor leaves it, and the redraw every report causes.
#include <gtest/gtest.h>

#include "BrowserSupport.h"

using namespace browsertest;

TEST(TQPresetBrowserView, AnUnbuiltPanelIsEmptyWithTheSharedDefaults) {
    Browser s;
    const TQPresetBrowserView& p = *s.panel;
    EXPECT_TRUE(p.children.empty());
    EXPECT_EQ(p.storage, &s.storage);
    EXPECT_EQ(p.resultList, nullptr);
    EXPECT_EQ(p.tagCloud, nullptr);
    EXPECT_EQ(p.descriptionScreen, nullptr);
    EXPECT_EQ(p.tagList, nullptr);
    EXPECT_EQ(p.programList, nullptr);
    EXPECT_EQ(p.dragLabel, nullptr);
    EXPECT_EQ(p.resultScrollbar, nullptr);
    EXPECT_EQ(p.lastAction, 0);
    EXPECT_EQ(p.chosenRecord, 0);
    EXPECT_EQ(p.sortMode, 0);
    EXPECT_EQ(p.rowHeight, 14);
    EXPECT_EQ(p.textYOffset, 0);
    EXPECT_EQ(p.panelStyle, 0);
    EXPECT_TRUE(p.markEdits);
    EXPECT_FALSE(p.showDragLabel);
    TQPresetBrowserView fresh({0, 0, 10, 10}, nullptr, 0, s.frame, &s.storage, false);
    EXPECT_EQ(fresh.undoManager, nullptr);
}

TEST(TQPresetBrowserView, EveryReportRedrawsTheResultListAndThePanel) {
    Browser s;
    TQPresetResultList* list = s.addResults(0, 0, 100, 100);
    list->setDirty(false);
    s.panel->setDirty(false);
    s.panel->valueChanged(list);
    EXPECT_TRUE(list->isDirty());
    EXPECT_TRUE(s.panel->CView::isDirty());
}
