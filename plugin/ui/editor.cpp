#include "editor.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "controller.h"
#include "edit_bridge.h"

namespace vk {

using namespace Steinberg;

namespace {

// The panel's size at a scale: single-precision products truncated toward zero.
int32 scaledWidth(float scale) { return static_cast<int32>(static_cast<float>(kEditorWidth) * scale); }
int32 scaledHeight(float scale) { return static_cast<int32>(static_cast<float>(kEditorHeight) * scale); }

// An edge plus an extent, kept within 32 bits for any host rectangle.
int32 offsetEdge(int32 edge, int32 extent)
{
    const int64_t sum = static_cast<int64_t>(edge) + extent;
    if (sum > INT32_MAX)
        return INT32_MAX;
    if (sum < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32>(sum);
}

bool sameRect(const ViewRect& a, const ViewRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

Editor::Editor(Controller* owner) : CPluginView(nullptr), controller(owner), window(nullptr), contentScale(1.0f)
{
    controller->addRef();
    rect = ViewRect(0, 0, kEditorWidth, kEditorHeight);
    reportedSize = rect;
}

Editor::~Editor()
{
    // A host may release the view without removing it first.
    if (window) {
        EditorWindow::destroy(window);
        window = nullptr;
    }
    systemWindow = nullptr;
    if (controller) {
        controller->release();
        controller = nullptr;
    }
    if (plugFrame) {
        plugFrame->release();
        plugFrame = nullptr;
    }
}

tresult PLUGIN_API Editor::queryInterface(const TUID iid, void** obj)
{
    QUERY_INTERFACE(iid, obj, IPlugViewContentScaleSupport::iid, IPlugViewContentScaleSupport)
    QUERY_INTERFACE(iid, obj, IPlugView::iid, IPlugView)
    return FObject::queryInterface(iid, obj);
}

tresult PLUGIN_API Editor::isPlatformTypeSupported(FIDString type)
{
    if (type && std::strcmp(type, kPlatformTypeHWND) == 0)
        return kResultTrue;
    return kResultFalse;
}

tresult PLUGIN_API Editor::attached(void* parent, FIDString type)
{
    if (!parent || !type || window || std::strcmp(type, kPlatformTypeHWND) != 0)
        return kResultFalse;

    // The window copies the table; the view keeps none.
    const EditorBridge bridge = {controller, bridgeGetPlainValue, bridgeSetPlainValue, bridgeSetEditing,
                                 bridgeRequestMeters};
    // The window is made at the size the host has. Without a frame that is
    // the view's own size; with one, it is what the host last learnt, so a
    // host that refused or changed a request gets the panel stretched into
    // its own size. A host that scaled the view before it had a frame learnt
    // the size getSize gave it then, and asks no more: it is asked below.
    const ViewRect& hostHas = plugFrame ? reportedSize : rect;
    const bool askHost = !sameRect(rect, hostHas);
    window = EditorWindow::create(static_cast<HWND>(parent), &bridge, hostHas.right - hostHas.left,
                                  hostHas.bottom - hostHas.top, contentScale);
    if (!window)
        return kResultFalse;
    const tresult result = CPluginView::attached(parent, type);
    if (askHost) {
        // Until its onSize arrives the view has the host's size, since hosts
        // compare getSize with a request and grant only what differs.
        ViewRect wanted = rect;
        rect = reportedSize;
        plugFrame->resizeView(static_cast<IPlugView*>(this), &wanted);
    }
    return result;
}

tresult PLUGIN_API Editor::removed()
{
    if (window) {
        EditorWindow::destroy(window);
        window = nullptr;
    }
    systemWindow = nullptr;
    return kResultOk;
}

tresult PLUGIN_API Editor::onSize(ViewRect* newSize)
{
    if (!newSize)
        return kInvalidArgument;
    rect = *newSize;
    reportedSize = rect;
    if (window)
        EditorWindow::resize(window, rect.right - rect.left, rect.bottom - rect.top, contentScale);
    return kResultOk;
}

tresult PLUGIN_API Editor::onFocus(TBool state)
{
    if (window)
        EditorWindow::setFocus(window, state != 0);
    return kResultOk;
}

tresult PLUGIN_API Editor::getSize(ViewRect* size)
{
    if (size)
        reportedSize = rect;
    return CPluginView::getSize(size);
}

tresult PLUGIN_API Editor::setFrame(IPlugFrame* frame)
{
    // The frame is kept with a reference, so a host that drops its own first
    // leaves no dangling pointer here.
    if (frame)
        frame->addRef();
    if (plugFrame)
        plugFrame->release();
    plugFrame = frame;
    return kResultTrue;
}

tresult PLUGIN_API Editor::checkSizeConstraint(ViewRect* constrained)
{
    if (!constrained)
        return kInvalidArgument;
    constrained->right = offsetEdge(constrained->left, scaledWidth(contentScale));
    constrained->bottom = offsetEdge(constrained->top, scaledHeight(contentScale));
    return kResultOk;
}

tresult PLUGIN_API Editor::setContentScaleFactor(ScaleFactor factor)
{
    if (!std::isfinite(factor) || factor < kMinContentScale || factor > kMaxContentScale)
        return kInvalidArgument;
    contentScale = factor;
    ViewRect scaled(0, 0, scaledWidth(factor), scaledHeight(factor));
    if (plugFrame) {
        // The host answers with onSize, which resizes the window at the new scale.
        plugFrame->resizeView(static_cast<IPlugView*>(this), &scaled);
        return kResultOk;
    }
    rect = scaled;
    if (window)
        EditorWindow::resize(window, scaled.right, scaled.bottom, factor);
    return kResultOk;
}

} // namespace vk
