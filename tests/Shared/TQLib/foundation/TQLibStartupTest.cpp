/*
 * Checks that the library's global tables, lists and copy helpers are ready once the program is
 * loaded, and that their owners release what they hold. The first test needs the slope table that
 * the second one frees, so their order matters.
 */
#include <gtest/gtest.h>

#include "foundation/ChordAnalyse.h"
#include "foundation/TQCopyHelper.h"
#include "foundation/TQInitInterface.h"
#include "foundation/TQLibStartup.h"

TEST(TQLibStartup, GlobalsExistAfterLoad) {
    EXPECT_STREQ(getChordName(11), "?");
    EXPECT_STREQ(getChordName(8), "k6Plus");
    EXPECT_STREQ(getNoteName(11), "H");
    EXPECT_EQ(getOctPosition(11) - getScaleRow(11), 5);
    EXPECT_EQ(tqlib::s_ScaleOctPos[0], 12);
    ASSERT_NE(getDefaultPowerSyncList(), nullptr);
    EXPECT_EQ(getDefaultPowerSyncList()->full->count, 16u);
    EXPECT_NE(getStandartSlopeTable(), nullptr);
    const unsigned durScale[12] = {5, 0, 2, 4, 5, 7, 9, 11, 0, 0, 0, 0};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(s_durScale.values[i], durScale[i]);
    EXPECT_TRUE(zoneHandlerInstanceList.empty());
    EXPECT_TRUE(getStaticZoneHandlerContainerInstanceList()->empty());
    EXPECT_EQ(getStaticZoneHandlerContainerCopyHelper(), &s_TQZoneHandlerDimensionalCopyHelper);
    for (TQCopyHelper* h :
         {&s_datamatrixDimensionalCopyHelper, &s_datamatrixCopyHelper, &s_glidetableDimensionalCopyHelper,
          &s_glidetabletableCopyHelper, &s_slicerDimensionalCopyHelper})
        EXPECT_TRUE(h->clones.empty());
}

TEST(TQLibStartup, UnloadFreesTheSlopeTable) {
    ASSERT_NE(getStandartSlopeTable(), nullptr);
    {
        // The holder's destructor frees the one global table, even though that table was there
        // before the holder was made.
        TQSlopeTableInit holder;  // the same kind of object that frees the table at unload
    }
    EXPECT_EQ(getStandartSlopeTable(), nullptr);
}

TEST(TQCopyHelper, DeletesTheClonesItHolds) {
    // Static because a member of a local struct cannot use the function's automatic variables; it
    // is reset below so that repeated runs start from zero.
    static int destroyed;
    destroyed = 0;
    struct Clone : TQInitInterface {
        ~Clone() override { ++destroyed; }
    };
    {
        TQCopyHelper helper;
        // The helper owns these raw pointers and deletes them when the block ends.
        helper.clones.push_back(new Clone);
        helper.clones.push_back(new Clone);
    }
    EXPECT_EQ(destroyed, 2);
}
