#include <dlfcn.h>
#include <gtest/gtest.h>

#include "gui/TQGuiStartup.h"

// Expected values computed in python3: x advances by 1/99 as a running double sum, each value
// rounded to float32.

TEST(TQGuiStartup, CurvesHoldAHundredPointsAfterLoad) {
    struct Case {
        const TQInterPolPointCurve* curve;
        float first, at33, at50, last;
    };
    for (const Case& c : {Case{&curve, 4.996003610813204e-16f, 0.2499999850988388f, 0.5079329609870911f, 1.0f},
                          Case{&curveSigmoid, 9.999989742937032e-07f, 0.009900989942252636f, 0.534831166267395f,
                               0.9999989867210388f}}) {
        ASSERT_EQ(c.curve->count, 101u);  // 100 points and the doubled last one
        EXPECT_EQ(c.curve->lastIndex, 99.0f);
        EXPECT_EQ(c.curve->points[0].value, c.first);
        EXPECT_EQ(c.curve->points[33].value, c.at33);
        EXPECT_EQ(c.curve->points[50].value, c.at50);
        EXPECT_EQ(c.curve->points[99].value, c.last);
        EXPECT_EQ(c.curve->points[100].value, c.last);
        EXPECT_EQ(c.curve->points[32].delta, c.curve->points[33].value - c.curve->points[32].value);
    }
}

#ifdef MORVELIN_MODULE
// Nothing in the product calls into the start-up objects: they must be linked into the module
// all the same.
TEST(TQGuiStartup, TheModuleCarriesTheCurves) {
    void* module = dlopen(MORVELIN_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    for (const char* name : {"curve", "curveSigmoid"}) {
        auto* loaded = static_cast<const TQInterPolPointCurve*>(dlsym(module, name));
        ASSERT_NE(loaded, nullptr) << name;
        EXPECT_NE(loaded, name[5] ? &curveSigmoid : &curve);  // the module's own copy
        EXPECT_EQ(loaded->count, 101u) << name;
    }
    dlclose(module);
}
#endif
