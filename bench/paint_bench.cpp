// Times one full paint of the editor panel through the off-screen path at
// scale 1 (880 by 520) and scale 2 (1760 by 1040) and prints one JSON line:
// the average milliseconds per paint over a run of paints into a memory DC.
#include <windows.h>

#include <gdiplus.h>

#include <cstdio>

#include "controller.h"
#include "edit_bridge.h"
#include "editor_window.h"
#include "panel_painting.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

// The editor code registers its window class with the module's handle.
HINSTANCE ghInst = GetModuleHandleW(nullptr);

namespace {

constexpr int kPaints = 50;

double seconds()
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Average milliseconds of one paint of width by height pixels.
double timePaint(const vk::EditorWindow& window, int width, int height)
{
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = SelectObject(memory, dib);

    vk::paintPanel(window, memory, width, height); // warm-up
    const double start = seconds();
    for (int i = 0; i < kPaints; ++i)
        vk::paintPanel(window, memory, width, height);
    GdiFlush();
    const double elapsed = seconds() - start;

    SelectObject(memory, old);
    DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return elapsed * 1000.0 / kPaints;
}

} // namespace

int main()
{
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput startupInput(nullptr, FALSE, FALSE);
    if (Gdiplus::GdiplusStartup(&token, &startupInput, nullptr) != Gdiplus::Ok) {
        std::fprintf(stderr, "GDI+ does not start\n");
        return 1;
    }
    auto* host = new Steinberg::Vst::HostApplication;
    auto* controller = new vk::Controller;
    controller->initialize(host);

    // The paint reads only the bridge and these fields; no window is needed.
    vk::EditorWindow window = {};
    window.bridge = {controller, vk::bridgeGetPlainValue, vk::bridgeSetPlainValue, vk::bridgeSetEditing,
                     vk::bridgeRequestMeters};
    window.contentScale = 1.0f;
    window.inputMeter = 0.5f;
    window.outputMeter = 1.2f;
    window.dragControl = vk::kNoControl;

    const double scale1 = timePaint(window, 880, 520);
    const double scale2 = timePaint(window, 1760, 1040);
    std::printf("{\"benchmark\":\"paint\",\"paints\":%d,\"scale1_ms\":%.3f,\"scale2_ms\":%.3f}\n", kPaints, scale1,
                scale2);

    controller->terminate();
    controller->release();
    host->release();
    Gdiplus::GdiplusShutdown(token);
    return 0;
}
