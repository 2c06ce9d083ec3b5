#include "editor_window.h"

#include <gdiplus.h>

#include <new>

#include "parameters.h"

// The module's instance handle, recorded by the DLL entry point.
extern HINSTANCE ghInst;

namespace vk {

const wchar_t* const kEditorClassName = L"MorvaneVreskelVST3_100";
const wchar_t* const kEditorTitle = L"Morvane \u2014 Vreskel";

namespace {

constexpr DWORD kWindowStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP;

// The registration fails harmlessly while another editor window of the module
// is open: the class it registered is identical and serves this one too.
void registerWindowClass()
{
    WNDCLASSW windowClass = {};
    // Every pixel depends on the client size, and a window that shrinks gets
    // no paint unless its class asks for one.
    windowClass.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = EditorWindow::windowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = ghInst;
    windowClass.hIcon = nullptr;
    // IDC_ARROW is a resource number; this build's headers spell it narrow.
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = nullptr;
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kEditorClassName;
    RegisterClassW(&windowClass);
}

// Fails while another editor window is open, and that window's class stays:
// the last window unregisters it, so that no class of ours outlives the
// module with a window procedure in unloaded code.
void unregisterWindowClass()
{
    UnregisterClassW(kEditorClassName, ghInst);
}

// The displayed level follows a rising peak at once and decays otherwise;
// a NaN fails the comparison and takes the new value.
float meterBallistics(float shown, float peak)
{
    const float decayed = shown * kMeterDecay;
    return decayed > peak ? decayed : peak;
}

} // namespace

uint32_t controlParam(int32_t control)
{
    static const uint32_t kKnobParams[4] = {kInput, kSecondHarmonic, kThirdHarmonic, kOutput};
    if (control == kMixControl)
        return kMix;
    return kKnobParams[control];
}

EditorWindow* EditorWindow::create(HWND parent, const EditorBridge* bridge, int32_t width, int32_t height,
                                   float scale)
{
    auto* window = new (std::nothrow) EditorWindow;
    if (!window)
        return nullptr;
    window->hwnd = nullptr;
    window->bridge = *bridge;
    window->gdiplusToken = 0;
    window->contentScale = scale;
    window->inputMeter = 0.0f;
    window->outputMeter = 0.0f;
    window->dragControl = kNoControl;
    window->focusControl = 0;
    window->dragStartY = 0.0f;
    window->dragStartValue = 0.0f;
    window->abSlot = 0;
    window->shownKnown = false;
    window->layers = PanelLayers{};
    window->missed = MissedPaint{};
    window->clock = GetTickCount64;
    for (uint32_t id = 0; id < kNumTableParams; ++id) {
        const float value = window->bridge.getPlainValue(window->bridge.context, id);
        window->snapshots[0][id] = value;
        window->snapshots[1][id] = value;
    }

    Gdiplus::GdiplusStartupInput startupInput(nullptr, FALSE, FALSE);
    if (Gdiplus::GdiplusStartup(&window->gdiplusToken, &startupInput, nullptr) != Gdiplus::Ok) {
        delete window;
        return nullptr;
    }

    registerWindowClass();
    // WM_NCCREATE stores the handle in hwnd while this call runs.
    const HWND created = CreateWindowExW(0, kEditorClassName, kEditorTitle, kWindowStyle, 0, 0, width, height,
                                         parent, nullptr, ghInst, window);
    if (!created) {
        unregisterWindowClass();
        Gdiplus::GdiplusShutdown(window->gdiplusToken);
        delete window;
        return nullptr;
    }
    // Without its timer the window would never move its meters.
    if (!SetTimer(window->hwnd, kMeterTimerId, kMeterTimerMs, nullptr)) {
        destroy(window);
        return nullptr;
    }
    return window;
}

void EditorWindow::destroy(EditorWindow* window)
{
    // A drag in progress ends and the timer stops inside DestroyWindow, while
    // the object is still alive. The handle is gone already when the parent
    // was destroyed first (WM_NCDESTROY cleared it).
    if (window->hwnd)
        DestroyWindow(window->hwnd);
    unregisterWindowClass();
    Gdiplus::GdiplusShutdown(window->gdiplusToken);
    delete window;
}

void EditorWindow::resize(EditorWindow* window, int32_t width, int32_t height, float scale)
{
    window->contentScale = scale;
    SetWindowPos(window->hwnd, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void EditorWindow::setFocus(EditorWindow* window, bool state)
{
    // SetFocus with no window would take the focus from every window.
    if (state && window->hwnd)
        SetFocus(window->hwnd);
}

void EditorWindow::invalidate()
{
    InvalidateRect(hwnd, nullptr, FALSE);
    missed.invalidated = true;
}

void EditorWindow::onTimer()
{
    float in = 0.0f;
    float out = 0.0f;
    bridge.requestMeters(bridge.context, &in, &out);
    inputMeter = meterBallistics(inputMeter, in);
    outputMeter = meterBallistics(outputMeter, out);
    // Values the host changed show within one tick, since the tick sees them.
    invalidateChanges();
}

LRESULT CALLBACK EditorWindow::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* window = reinterpret_cast<EditorWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
        auto* created = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        window = static_cast<EditorWindow*>(created->lpCreateParams);
        window->hwnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    if (!window)
        return DefWindowProcW(hwnd, message, wParam, lParam);

    switch (message) {
    case WM_DESTROY:
        window->cancelDrag();
        KillTimer(hwnd, kMeterTimerId);
        // Before GDI+ shuts down, which destroy does after the window is gone.
        releasePanelLayers(window->layers);
        return 0;
    case WM_NCDESTROY:
        // No message follows; a later destroy must not reach a reused handle.
        window->hwnd = nullptr;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_SETFOCUS:
        window->invalidate();
        return 0;
    case WM_KILLFOCUS:
        window->cancelDrag();
        window->invalidate();
        return 0;
    case WM_PAINT:
        window->onPaint();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTTAB;
    case WM_KEYDOWN:
        if (window->onKeyDown(wParam))
            return 0;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_TIMER:
        window->onTimer();
        return 0;
    case WM_MOUSEMOVE:
        window->onMouseMove(lParam);
        return 0;
    case WM_LBUTTONDOWN:
        window->onPress(lParam, false);
        return 0;
    case WM_LBUTTONDBLCLK:
        window->onPress(lParam, true);
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        window->cancelDrag();
        return 0;
    case WM_MOUSEWHEEL:
        if (window->onWheel(wParam, lParam))
            return 0;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace vk
