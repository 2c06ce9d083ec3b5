// A small host for looking at the editor: loads the module by path, creates
// its controller, opens the "editor" view in a top-level window sized to it and
// runs until that window is closed.
//   editor_host MODULE [CONTENT_SCALE]
// It calls the view in the order of the SDK's sample editor host, and answers
// resizeView as that host does: only with what differs from getSize. When the
// window closes it tells how often the editor painted and what it cost.
// The view interfaces come from the SDK library.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>

#include "bench_clock.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

using namespace Steinberg;

namespace {

constexpr DWORD kFrameStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
const wchar_t* const kFrameClass = L"VreskelEditorHost";

IPlugView* gView = nullptr;

// The window's outer size for a client area of the view's size.
SIZE outerSize(const ViewRect& r)
{
    RECT outer = {0, 0, r.right - r.left, r.bottom - r.top};
    AdjustWindowRectEx(&outer, kFrameStyle, FALSE, 0);
    return {outer.right - outer.left, outer.bottom - outer.top};
}

bool sameRect(const ViewRect& a, const ViewRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The host's frame: a request equal to the view's size is granted as it
// stands; any other resizes the window, whose WM_SIZE tells the view, and
// the view is told the request itself if it still has another size.
class Frame : public IPlugFrame {
public:
    HWND hwnd = nullptr;
    bool resizing = false;

    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override
    {
        if (!view || !newSize)
            return kInvalidArgument;
        if (resizing)
            return kResultFalse;
        ViewRect now;
        if (view->getSize(&now) != kResultOk)
            return kInternalError;
        if (sameRect(now, *newSize))
            return kResultTrue;
        resizing = true;
        const SIZE outer = outerSize(*newSize);
        SetWindowPos(hwnd, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        resizing = false;
        if (view->getSize(&now) == kResultOk && !sameRect(now, *newSize))
            view->onSize(newSize);
        return kResultTrue;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            *obj = static_cast<IPlugFrame*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // Lives on main's stack for the whole run.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

LRESULT CALLBACK frameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        // The view leaves its parent before the parent goes.
        if (gView)
            gView->removed();
        DestroyWindow(hwnd);
        return 0;
    case WM_SIZE:
        // The view learns the client size only when it differs from its own.
        if (gView) {
            ViewRect client(0, 0, LOWORD(lParam), HIWORD(lParam));
            ViewRect now;
            if (gView->getSize(&now) == kResultOk && !sameRect(now, client))
                gView->onSize(&client);
        }
        return 0;
    case WM_SETFOCUS:
        if (gView)
            gView->onFocus(true);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

int fail(const char* what)
{
    std::fprintf(stderr, "editor_host: %s\n", what);
    return 1;
}

void setScale(IPlugView* view, float scale)
{
    IPlugViewContentScaleSupport* scaling = nullptr;
    if (view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scaling)) != kResultOk ||
        !scaling)
        return;
    if (scaling->setContentScaleFactor(scale) != kResultOk)
        std::fprintf(stderr, "editor_host: the view refused the scale %g\n", scale);
    scaling->release();
}

using InitDllProc = bool (*)();
using GetFactoryProc = IPluginFactory* (*)();

int run(const wchar_t* modulePath, float scale)
{
    const HMODULE module = LoadLibraryW(modulePath);
    if (!module) {
        std::fprintf(stderr, "editor_host: cannot load the module (error %lu)\n", GetLastError());
        return 1;
    }
    auto initDll = reinterpret_cast<InitDllProc>(reinterpret_cast<void*>(GetProcAddress(module, "InitDll")));
    auto exitDll = reinterpret_cast<InitDllProc>(reinterpret_cast<void*>(GetProcAddress(module, "ExitDll")));
    auto getFactory =
        reinterpret_cast<GetFactoryProc>(reinterpret_cast<void*>(GetProcAddress(module, "GetPluginFactory")));
    if (!initDll || !exitDll || !getFactory) {
        FreeLibrary(module);
        return fail("the module lacks InitDll, ExitDll or GetPluginFactory");
    }
    if (!initDll()) {
        FreeLibrary(module);
        return fail("InitDll failed");
    }

    int result = 0;
    auto* host = new Vst::HostApplication;
    IPluginFactory* factory = getFactory();
    Vst::IEditController* controller = nullptr;
    PClassInfo info;
    if (!factory || factory->getClassInfo(1, &info) != kResultOk ||
        factory->createInstance(info.cid, Vst::IEditController::iid, reinterpret_cast<void**>(&controller)) !=
            kResultOk ||
        !controller) {
        result = fail("no controller at class index 1");
    } else if (controller->initialize(host) != kResultOk) {
        result = fail("the controller's initialize failed");
    } else if (!(gView = controller->createView(Vst::ViewType::kEditor))) {
        result = fail("the controller made no \"editor\" view");
    } else {
        // The size first, then the window, then the scale, then the frame.
        ViewRect size;
        gView->getSize(&size);
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = frameProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        windowClass.lpszClassName = kFrameClass;
        RegisterClassW(&windowClass);
        const SIZE outer = outerSize(size);
        Frame frame;
        frame.hwnd = CreateWindowExW(0, kFrameClass, L"Vreskel editor host", kFrameStyle, CW_USEDEFAULT,
                                     CW_USEDEFAULT, outer.cx, outer.cy, nullptr, nullptr,
                                     windowClass.hInstance, nullptr);
        if (!frame.hwnd) {
            result = fail("cannot create the host window");
        } else {
            if (scale != 1.0f)
                setScale(gView, scale);
            gView->setFrame(&frame);
            if (gView->attached(frame.hwnd, kPlatformTypeHWND) != kResultOk) {
                result = fail("the view refused to attach");
                DestroyWindow(frame.hwnd);
            } else {
                ShowWindow(frame.hwnd, SW_SHOW);
                gView->onFocus(true);
                // What the editor cost while it was open, said when it closes.
                const double start = benchSeconds();
                const double cpuStart = processCpuSeconds();
                long paints = 0;
                MSG message;
                while (GetMessageW(&message, nullptr, 0, 0) > 0) {
                    if (message.message == WM_PAINT && message.hwnd != frame.hwnd)
                        ++paints;
                    TranslateMessage(&message);
                    DispatchMessageW(&message);
                }
                const double seconds = benchSeconds() - start;
                std::fprintf(stderr, "editor_host: %ld paints of the editor in %.1f s, %.1f a second; %.1f %% of one CPU\n",
                             paints, seconds, paints / seconds, (processCpuSeconds() - cpuStart) / seconds * 100.0);
            }
            gView->setFrame(nullptr);
        }
        gView->release();
        gView = nullptr;
    }
    if (controller) {
        controller->terminate();
        controller->release();
    }
    if (factory)
        factory->release();
    host->release();
    exitDll();
    FreeLibrary(module);
    return result;
}

} // namespace

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2 || argc > 3) {
        if (argv)
            LocalFree(argv);
        std::fprintf(stderr, "usage: editor_host MODULE [CONTENT_SCALE]\n");
        return 2;
    }
    float scale = 1.0f;
    if (argc == 3) {
        wchar_t* end = nullptr;
        scale = std::wcstof(argv[2], &end);
        if (end == argv[2] || *end != L'\0') {
            LocalFree(argv);
            std::fprintf(stderr, "editor_host: the content scale is not a number\n");
            return 2;
        }
    }
    const int result = run(argv[1], scale);
    LocalFree(argv);
    return result;
}
