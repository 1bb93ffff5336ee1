// The host opens a plug-in's editor through the adapter's view object in a host parent view,
// idles it, zooms it and closes it; the view container takes or refuses the sizes asked for.
#include <gtest/gtest.h>

#ifdef TQ_EDITOR_TEST_BUNDLE

#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "Platform/aaxhost/Bundle.h"
#include "Platform/aaxhost/PluginInstance.h"
#include "Platform/view/HostView.h"
#include "Platform/view/ScrollView.h"
#include "bundle/EditorTestProbe.h"

using namespace platform::aaxhost;
namespace pv = platform::view;

namespace {

struct EditorProbes {
    EditorTestStateProc state = nullptr;
    EditorTestZoomProc zoom = nullptr;
    EditorTestBundleResourcesProc resources = nullptr;
};

std::shared_ptr<Bundle> editorBundle() {
    static std::shared_ptr<Bundle> b = [] {
        std::string error;
        auto opened = Bundle::open(TQ_EDITOR_TEST_BUNDLE, error);
        EXPECT_TRUE(opened) << error;
        return opened;
    }();
    return b;
}

const EditorProbes& probes() {
    static EditorProbes p = [] {
        EditorProbes q;
        auto b = editorBundle();
        if (!b)
            return q;
        void* handle = dlopen(b->modulePath().c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_TRUE(handle);
        if (!handle)
            return q;
        q.state = reinterpret_cast<EditorTestStateProc>(dlsym(handle, "editorTestState"));
        q.zoom = reinterpret_cast<EditorTestZoomProc>(dlsym(handle, "editorTestZoom"));
        q.resources = reinterpret_cast<EditorTestBundleResourcesProc>(dlsym(handle, "editorTestBundleResources"));
        EXPECT_TRUE(q.state && q.zoom && q.resources);
        dlclose(handle);  // the bundle keeps its own reference
        return q;
    }();
    return p;
}

EditorTestState state(PluginInstance& inst) {
    EditorTestState s;
    EXPECT_TRUE(probes().state(inst.parameters(), &s));
    return s;
}

std::string bundleResources() {
    char text[4096] = "";
    probes().resources(text, sizeof text);
    return text;
}

}  // namespace

TEST(HostEditorView, OpensIdlesZoomsAndClosesInAHostView) {
    ASSERT_TRUE(editorBundle() && probes().state);
    std::string error;
    auto inst = PluginInstance::create(editorBundle(), 0, 1, InstanceSettings{48000.0, 1024, 64}, error);
    ASSERT_TRUE(inst) << error;
    // The editor exists with the engine: the bundle's resources are where its bitmaps load from.
    const auto bundleDir = std::filesystem::canonical(TQ_EDITOR_TEST_BUNDLE);
    EXPECT_EQ(bundleResources(), (bundleDir / "Contents" / "Resources").string());

    pv::HostView host(1001, 681);
    ASSERT_TRUE(inst->openView(&host, error)) << error;
    EditorTestState s = state(*inst);
    ASSERT_TRUE(s.open);
    ASSERT_EQ(host.subviews().size(), 1u);
    EXPECT_EQ(static_cast<pv::View*>(s.nativeView)->enclosingScrollView(), host.subviews()[0]);
    EXPECT_DOUBLE_EQ(s.magnification, 0.5);
    AAX_Point size;
    ASSERT_TRUE(inst->viewSize(size, error));
    EXPECT_EQ(size.horz, 1001);
    EXPECT_EQ(size.vert, 681);

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(inst->timer(error)) << error;
    EXPECT_EQ(state(*inst).idles, 3);

    // 150 %: the host's view takes the size through the view container.
    ASSERT_TRUE(probes().zoom(inst->parameters(), 1.5f, false));
    s = state(*inst);
    EXPECT_DOUBLE_EQ(s.magnification, 0.75);
    EXPECT_EQ(s.rectWidth, 1501);
    EXPECT_EQ(inst->requestedViewSize().horz, 1501);
    EXPECT_EQ(inst->requestedViewSize().vert, 1021);
    EXPECT_DOUBLE_EQ(host.frame().width, 1501);
    EXPECT_DOUBLE_EQ(host.frame().height, 1021);

    // 200 % is the design size: no scroll view, a new native view.
    ASSERT_TRUE(probes().zoom(inst->parameters(), 2.0f, true));
    s = state(*inst);
    EXPECT_EQ(s.magnification, 0.0);
    EXPECT_EQ(static_cast<pv::View*>(s.nativeView)->superview(), &host);
    EXPECT_DOUBLE_EQ(host.frame().width, 2002);

    // A host that refuses the size leaves the editor at 100 %.
    inst->setRefuseViewSize(true);
    ASSERT_TRUE(probes().zoom(inst->parameters(), 1.8f, true));
    s = state(*inst);
    EXPECT_EQ(s.rectWidth, 1001);
    EXPECT_EQ(s.rectHeight, 681);
    EXPECT_DOUBLE_EQ(s.magnification, 0.5);
    EXPECT_EQ(inst->requestedViewSize().horz, 1801);
    EXPECT_DOUBLE_EQ(host.frame().width, 2002);  // the refused window kept its size
    ASSERT_TRUE(inst->viewSize(size, error));
    EXPECT_EQ(size.horz, 1001);
    ASSERT_TRUE(inst->timer(error)) << error;

    inst->closeView();
    EXPECT_FALSE(state(*inst).open);
    EXPECT_TRUE(host.subviews().empty());
    inst.reset();
    EXPECT_EQ(bundleResources(), "");  // the last editor released the bundle
}

#endif
