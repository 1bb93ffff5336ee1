// The view families of the gallery, one line each: TQ_GALLERY_FAMILY(function), where function
// is `void function(gallery::SceneRegistry&)` defined in the family's own file in this folder.
// The help lists the scenes in this order. No include guard: read twice by Scene.cpp.
TQ_GALLERY_FAMILY(addBufferDrawScenes)
TQ_GALLERY_FAMILY(addTableViewScenes)
TQ_GALLERY_FAMILY(addFlexEnvelopeScenes)
TQ_GALLERY_FAMILY(addZoneScenes)
TQ_GALLERY_FAMILY(addKeyboardScenes)
TQ_GALLERY_FAMILY(addBrowserScenes)
TQ_GALLERY_FAMILY(addAlphaGraphScenes)
TQ_GALLERY_FAMILY(addStepCellScenes)
TQ_GALLERY_FAMILY(addSampleViewScenes)
TQ_GALLERY_FAMILY(addBezierScenes)
TQ_GALLERY_FAMILY(addCableScenes)
TQ_GALLERY_FAMILY(addTagCloudScenes)
TQ_GALLERY_FAMILY(addBrushScenes)
TQ_GALLERY_FAMILY(addBrowserPanelScenes)
