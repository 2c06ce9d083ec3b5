// Times one full paint of the editor panel through the off-screen path at
// scale 1 (880 by 520) and scale 2 (1760 by 1040) and prints one JSON line:
// the average milliseconds per paint over a run of paints into a memory DC.
// Beside it, the cost of two steps that every paint takes whatever it draws:
// one fill of the whole bitmap with the background's gradient, and the copy
// of the bitmap to the DC. They show how much of a paint is GDI+'s own floor.
#include <windows.h>

#include <gdiplus.h>

#include <cstdio>

#include "bench_clock.h"
#include "controller.h"
#include "dib_surface.h"
#include "edit_bridge.h"
#include "editor_window.h"
#include "panel_painting.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

// The editor code registers its window class with the module's handle.
HINSTANCE ghInst = GetModuleHandleW(nullptr);

namespace {

constexpr int kPaints = 50;

// Milliseconds of one call of step, averaged over a run after a warm-up.
template <typename Step>
double averageMs(Step step)
{
    step();
    const double start = benchSeconds();
    for (int i = 0; i < kPaints; ++i)
        step();
    GdiFlush();
    return (benchSeconds() - start) * 1000.0 / kPaints;
}

// Average milliseconds of one paint of width by height pixels.
double timePaint(const vk::EditorWindow& window, int width, int height)
{
    const DibSurface surface(width, height);
    return averageMs([&] { vk::paintPanel(window, surface.dc(), width, height); });
}

struct Floor {
    double fillMs;
    double copyMs;
};

// The background's gradient fill and the copy to the DC, each on its own,
// on a bitmap and a world scale made as the paint makes them.
Floor timeFloor(int width, int height)
{
    using namespace Gdiplus;
    using namespace Gdiplus::DllExports;
    const DibSurface surface(width, height);
    GpBitmap* bitmap = nullptr;
    GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppPARGB, nullptr, &bitmap);
    GpGraphics* graphics = nullptr;
    GdipGetImageGraphicsContext(bitmap, &graphics);
    GdipSetSmoothingMode(graphics, SmoothingModeAntiAlias);
    GdipScaleWorldTransform(graphics, static_cast<float>(width) / 880.0f, static_cast<float>(height) / 520.0f,
                            MatrixOrderPrepend);
    Floor floor;
    floor.fillMs = averageMs([&] {
        const PointF top(0.0f, 0.0f);
        const PointF bottom(0.0f, 520.0f);
        GpLineGradient* brush = nullptr;
        GdipCreateLineBrush(&top, &bottom, 0xFF222422, 0xFF40403B, WrapModeTile, &brush);
        GdipFillRectangle(graphics, brush, 0.0f, 0.0f, 880.0f, 520.0f);
        GdipDeleteBrush(brush);
    });
    floor.copyMs = averageMs([&] {
        GpGraphics* target = nullptr;
        GdipCreateFromHDC(surface.dc(), &target);
        GdipDrawImageI(target, bitmap, 0, 0);
        GdipDeleteGraphics(target);
    });
    GdipDeleteGraphics(graphics);
    GdipDisposeImage(bitmap);
    return floor;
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
    const Floor floor1 = timeFloor(880, 520);
    const Floor floor2 = timeFloor(1760, 1040);
    std::printf("{\"benchmark\":\"paint\",\"paints\":%d,\"scale1_ms\":%.3f,\"scale2_ms\":%.3f,"
                "\"background_fill_scale1_ms\":%.3f,\"background_fill_scale2_ms\":%.3f,"
                "\"copy_scale1_ms\":%.3f,\"copy_scale2_ms\":%.3f}\n",
                kPaints, scale1, scale2, floor1.fillMs, floor2.fillMs, floor1.copyMs, floor2.copyMs);

    controller->terminate();
    controller->release();
    host->release();
    Gdiplus::GdiplusShutdown(token);
    return 0;
}
