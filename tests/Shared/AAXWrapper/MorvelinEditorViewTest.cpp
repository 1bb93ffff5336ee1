// The product's editor as the host drives it through the adapter's view object: open in the
// host's view, idle, close, open again, close; the shared bitmap set lives exactly while a view
// is open.
#ifdef MORVELIN_EDITOR_PROBE_BUNDLE
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "Platform/aaxhost/Bundle.h"
#include "Platform/aaxhost/PluginInstance.h"
#include "Platform/view/HostView.h"
#include "bundle/MorvelinEditorProbe.h"

using platform::aaxhost::Bundle;
using platform::aaxhost::InstanceSettings;
using platform::aaxhost::PluginInstance;

TEST(MorvelinEditorView, OpensIdlesAndClosesTwiceThroughTheHostsViewContainer) {
    std::string error;
    auto bundle = Bundle::open(MORVELIN_EDITOR_PROBE_BUNDLE, error);
    ASSERT_TRUE(bundle) << error;
    // RTLD_NOLOAD loads nothing: it yields a handle only if the bundle has already loaded this
    // module, so the probe reads the same copy the instance runs in.
    void* handle = dlopen(bundle->modulePath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_TRUE(handle);
    auto probe = reinterpret_cast<MorvelinEditorProbeProc>(dlsym(handle, "morvelinEditorProbe"));
    dlclose(handle);  // the bundle keeps its own reference
    ASSERT_TRUE(probe);

    auto inst = PluginInstance::create(bundle, 0, 1, InstanceSettings{48000.0, 1024, 64}, error);
    ASSERT_TRUE(inst) << error;
    // Each call takes a fresh snapshot. The check is an EXPECT because a fatal ASSERT needs a
    // function returning void, and this one returns the state.
    auto state = [&] {
        MorvelinEditorProbeState s;
        EXPECT_TRUE(probe(inst->parameters(), &s));
        return s;
    };
    // Creating the instance alone must not load the bitmaps.
    MorvelinEditorProbeState s = state();
    EXPECT_FALSE(s.open);
    EXPECT_EQ(s.bitmapReferences, 0);

    platform::view::HostView host(1001, 681);
    // The second round catches leftovers of the first: a reference kept over the close would make
    // the count 2 here, not 1.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(inst->openView(&host, error)) << error;
        s = state();
        EXPECT_TRUE(s.open);
        EXPECT_TRUE(s.hasFrame);
        EXPECT_EQ(s.bitmapReferences, 1);
        EXPECT_EQ(s.bitmapsLoaded, 184);
        EXPECT_TRUE(s.backgroundShown);
        EXPECT_EQ(host.subviews().size(), 1u);
        AAX_Point size;
        ASSERT_TRUE(inst->viewSize(size, error)) << error;
        EXPECT_EQ(size.horz, 1001);
        EXPECT_EQ(size.vert, 681);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(inst->timer(error)) << error;

        inst->closeView();
        s = state();
        EXPECT_FALSE(s.open);
        EXPECT_FALSE(s.hasFrame);
        // The count and the bitmaps are checked apart, since a count of 0 alone would not show
        // that the 184 bitmaps were released.
        EXPECT_EQ(s.bitmapReferences, 0);
        EXPECT_EQ(s.bitmapsLoaded, 0);
        EXPECT_TRUE(host.subviews().empty());
    }
    // Locals die in reverse order, so without this the host view would go before the instance.
    inst.reset();
}

#endif
