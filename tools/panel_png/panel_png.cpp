// Renders the editor panel to a PNG file, for a person to look at:
//   panel_png OUT.png [--scale S] [--param ID=VALUE]... [--meters IN,OUT] [--focus K] [--slot-b]
// A real controller sits behind a real view attached to a window of our own;
// the panel is painted at the view's size and saved with GDI+'s PNG encoder.
#include <windows.h>

#include <gdiplus.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "controller.h"
#include "dib_surface.h"
#include "editor.h"
#include "panel_painting.h"
#include "parameters.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

HINSTANCE ghInst = GetModuleHandleW(nullptr);

namespace {

// {557CF406-1A04-11D3-9A73-0000F81EF32E}
const CLSID kPngEncoder = {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

int usage()
{
    std::fprintf(stderr, "usage: panel_png OUT.png [--scale S] [--param ID=VALUE]... [--meters IN,OUT] "
                         "[--focus K] [--slot-b]\n");
    return 2;
}

HWND createHostWindow(int width, int height)
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = ghInst;
    windowClass.lpszClassName = L"VreskelPanelPngHost";
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, windowClass.lpszClassName, L"panel_png", WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                           nullptr, nullptr, ghInst, nullptr);
}

bool savePanel(const vk::EditorWindow& window, const wchar_t* path)
{
    RECT client = {};
    GetClientRect(window.hwnd, &client);
    const int width = client.right;
    const int height = client.bottom;
    if (width <= 0 || height <= 0)
        return false;
    const vk::ScopedDibSurface surface(width, height);
    vk::paintPanelDirect(vk::panelState(window), surface.dc(), {0, 0, width, height});

    // The window's GDI+ start-up serves the encoder as well.
    Gdiplus::GpBitmap* image = nullptr;
    if (uint32_t* bits = surface.pixels())
        Gdiplus::DllExports::GdipCreateBitmapFromScan0(width, height, width * 4, PixelFormat32bppRGB,
                                                      reinterpret_cast<BYTE*>(bits), &image);
    const bool saved =
        image && Gdiplus::DllExports::GdipSaveImageToFile(image, path, &kPngEncoder, nullptr) == Gdiplus::Ok;
    if (image)
        Gdiplus::DllExports::GdipDisposeImage(image);
    return saved;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2)
        return usage();
    const wchar_t* out = argv[1];
    float scale = 1.0f;
    float inputMeter = 0.0f;
    float outputMeter = 0.0f;
    int focus = -1;
    bool slotB = false;

    auto* host = new Steinberg::Vst::HostApplication;
    auto* controller = new vk::Controller;
    controller->initialize(host);

    for (int i = 2; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (!wcscmp(argv[i], L"--scale") && hasValue) {
            scale = static_cast<float>(wcstod(argv[++i], nullptr));
        } else if (!wcscmp(argv[i], L"--param") && hasValue) {
            unsigned id = 0;
            float value = 0.0f;
            if (swscanf(argv[++i], L"%u=%f", &id, &value) != 2 || id >= vk::kNumTableParams)
                return usage();
            controller->setParamNormalized(id, vk::plainToNormalized(id, value));
        } else if (!wcscmp(argv[i], L"--meters") && hasValue) {
            if (swscanf(argv[++i], L"%f,%f", &inputMeter, &outputMeter) != 2)
                return usage();
        } else if (!wcscmp(argv[i], L"--focus") && hasValue) {
            focus = static_cast<int>(wcstol(argv[++i], nullptr, 10));
        } else if (!wcscmp(argv[i], L"--slot-b")) {
            slotB = true;
        } else {
            return usage();
        }
    }

    auto* view = new vk::Editor(controller);
    if (view->setContentScaleFactor(scale) != Steinberg::kResultOk) {
        std::fprintf(stderr, "scale out of range: --scale takes %g to %g\n",
                     static_cast<double>(vk::kMinContentScale),
                     static_cast<double>(vk::kMaxContentScale));
        return 2;
    }
    const HWND parent = createHostWindow(static_cast<int>(880.0f * scale), static_cast<int>(520.0f * scale));
    if (!parent || view->attached(parent, Steinberg::kPlatformTypeHWND) != Steinberg::kResultOk) {
        std::fprintf(stderr, "the editor did not open\n");
        return 1;
    }
    vk::EditorWindow* window = view->window;
    window->inputMeter = inputMeter;
    window->outputMeter = outputMeter;
    window->abSlot = slotB ? 1 : 0;
    if (focus >= 0 && focus <= 4) {
        window->focusControl = focus;
        SetFocus(window->hwnd);
    } else {
        SetFocus(parent);
    }

    const bool saved = savePanel(*window, out);
    if (!saved)
        std::fprintf(stderr, "could not write %ls\n", out);

    view->removed();
    view->release();
    DestroyWindow(parent);
    controller->terminate();
    controller->release();
    host->release();
    return saved ? 0 : 1;
}
