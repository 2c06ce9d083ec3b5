// The editor view: what the host sizes, scales, attaches to its parent window
// and removes again. It draws nothing itself; while attached it owns one editor
// window and hands it the edit bridge to the controller.
#pragma once

#include "editor_window.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "public.sdk/source/common/pluginview.h"

namespace vk {

class Controller;

class Editor : public Steinberg::CPluginView, public Steinberg::IPlugViewContentScaleSupport {
public:
    using tresult = Steinberg::tresult;

    // Takes a reference on the controller, held until the view is destroyed.
    explicit Editor(Controller* controller);
    ~Editor() override;

    tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    REFCOUNT_METHODS(FObject)
    OBJ_METHODS(Editor, CPluginView)

    tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
    tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
    tresult PLUGIN_API removed() override;
    tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
    tresult PLUGIN_API onFocus(Steinberg::TBool state) override;
    tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override;
    tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) override;
    tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;

    tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;

    Controller* controller;
    EditorWindow* window;
    float contentScale;
    // The size the host last learnt of: what getSize handed out or what the
    // host gave with onSize.
    Steinberg::ViewRect reportedSize;
};

} // namespace vk
