// Times the editor's paints and counts its repaints, printing one JSON line.
// - A full paint of the panel and a paint of the two meters alone, through the
//   off-screen path at scale 1 (880 by 520) and scale 2 (1760 by 1040), into a
//   memory DC: milliseconds per paint.
// - Beside them, the cost of two steps that every full paint takes whatever it
//   draws: one fill of the whole bitmap with the background's gradient, and
//   the copy of the bitmap to the DC. They show how much of a paint is GDI+'s
//   own floor.
// - An open editor in a window of its own, with no audio: its paints per
//   second from 5 to 10 s after its meters fell from full scale, and the
//   process's share of one CPU over that time; then its paints per second
//   while the meters move at every tick. Needs a display.
// The timed jobs take turns for several rounds of a few paints each, and each
// keeps its best round, so that a busy moment of the machine is not counted.
#include <windows.h>

#include <gdiplus.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "bench_clock.h"
#include "controller.h"
#include "dib_surface.h"
#include "edit_bridge.h"
#include "editor.h"
#include "editor_window.h"
#include "panel_painting.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

// The editor code registers its window class with the module's handle.
HINSTANCE ghInst = GetModuleHandleW(nullptr);

namespace {

constexpr int kRounds = 7;
constexpr int kPaintsPerRound = 8;
constexpr double kSettleSeconds = 5.0;
constexpr double kCountSeconds = 5.0;

// A timed step and the milliseconds of its best round, per call.
struct Job {
    std::function<void()> step;
    double bestMs;
};

void runInTurns(std::vector<Job*> jobs)
{
    for (Job* job : jobs) {
        job->step(); // warm-up
        job->bestMs = 1e300;
    }
    for (int round = 0; round < kRounds; ++round)
        for (Job* job : jobs) {
            const double start = benchSeconds();
            for (int i = 0; i < kPaintsPerRound; ++i)
                job->step();
            GdiFlush();
            job->bestMs = std::min(job->bestMs, (benchSeconds() - start) * 1000.0 / kPaintsPerRound);
        }
}

RECT wholePanel(int width, int height) { return {0, 0, width, height}; }

// The paints of one size: the whole panel, the meters alone, and the floor's
// two steps on a bitmap and a world scale made as the paint makes them.
class SizeJobs {
public:
    SizeJobs(const vk::EditorWindow& window, int width, int height) : surface(width, height)
    {
        using namespace Gdiplus;
        using namespace Gdiplus::DllExports;
        GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppPARGB, nullptr, &bitmap);
        GdipGetImageGraphicsContext(bitmap, &graphics);
        GdipSetSmoothingMode(graphics, SmoothingModeAntiAlias);
        const vk::PanelScale scale = vk::panelScale(width, height);
        GdipScaleWorldTransform(graphics, scale.x, scale.y, MatrixOrderPrepend);
        full.step = [&window, this, width, height] {
            vk::paintPanel(window, surface.dc(), width, height, wholePanel(width, height));
        };
        meters.step = [&window, this, width, height] {
            vk::paintPanel(window, surface.dc(), width, height, vk::metersBox(width, height));
        };
        fill.step = [this] {
            const PointF top(0.0f, 0.0f);
            const PointF bottom(0.0f, 520.0f);
            GpLineGradient* brush = nullptr;
            GdipCreateLineBrush(&top, &bottom, 0xFF222422, 0xFF40403B, WrapModeTile, &brush);
            GdipFillRectangle(graphics, brush, 0.0f, 0.0f, 880.0f, 520.0f);
            GdipDeleteBrush(brush);
        };
        copy.step = [this, width, height] {
            GpGraphics* target = nullptr;
            GdipCreateFromHDC(surface.dc(), &target);
            GdipDrawImageRectRectI(target, bitmap, 0, 0, width, height, 0, 0, width, height, UnitPixel, nullptr,
                                   nullptr, nullptr);
            GdipDeleteGraphics(target);
        };
    }
    ~SizeJobs()
    {
        Gdiplus::DllExports::GdipDeleteGraphics(graphics);
        Gdiplus::DllExports::GdipDisposeImage(bitmap);
    }
    SizeJobs(const SizeJobs&) = delete;
    SizeJobs& operator=(const SizeJobs&) = delete;

    Job full, meters, fill, copy;

private:
    DibSurface surface;
    Gdiplus::GpBitmap* bitmap = nullptr;
    Gdiplus::GpGraphics* graphics = nullptr;
};

// A peak reply from the processor, as the controller receives it.
void deliverMeters(vk::Controller* controller, double input, double output)
{
    auto* message = new Steinberg::Vst::HostMessage;
    message->setMessageID("VreskelMeters");
    message->getAttributes()->setFloat("input", input);
    message->getAttributes()->setFloat("output", output);
    controller->notify(message);
    message->release();
}

double processCpuSeconds()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME& t) {
        return static_cast<double>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7;
    };
    return seconds(kernel) + seconds(user);
}

// Runs the thread's messages for a while, as a host's loop does, and counts
// the editor window's paints; feed is called at each tick of the host
// window's own timer.
template <typename Feed>
int pumpMessages(HWND host, HWND editor, double seconds, Feed feed)
{
    int paints = 0;
    const double end = benchSeconds() + seconds;
    for (double now = benchSeconds(); now < end; now = benchSeconds()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>((end - now) * 1000.0) + 1, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_PAINT && message.hwnd == editor)
                ++paints;
            if (message.message == WM_TIMER && message.hwnd == host)
                feed();
            DispatchMessageW(&message);
        }
    }
    return paints;
}

struct OpenEditorFigures {
    double idlePaintsPerSecond;
    double idleCpuPercent;
    double movingPaintsPerSecond;
};

// The editor opened in a top-level window of the panel's size at scale 1.
bool runOpenEditor(vk::Controller* controller, OpenEditorFigures& figures)
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = ghInst;
    windowClass.lpszClassName = L"VreskelPaintBenchHost";
    RegisterClassW(&windowClass);
    const HWND host = CreateWindowExW(0, windowClass.lpszClassName, L"paint_bench", WS_POPUP | WS_VISIBLE, 0, 0,
                                      vk::kEditorWidth, vk::kEditorHeight, nullptr, nullptr, ghInst, nullptr);
    auto* view = new vk::Editor(controller);
    if (!host || view->attached(host, Steinberg::kPlatformTypeHWND) != Steinberg::kResultOk) {
        view->release();
        if (host)
            DestroyWindow(host);
        return false;
    }
    const HWND editor = view->window->hwnd;

    // The audio has just stopped: both meters fall from full scale.
    deliverMeters(controller, 1.0, 1.0);
    auto nothing = [] {};
    pumpMessages(host, editor, kSettleSeconds, nothing);
    const double cpuStart = processCpuSeconds();
    const double wallStart = benchSeconds();
    const int idlePaints = pumpMessages(host, editor, kCountSeconds, nothing);
    figures.idleCpuPercent = (processCpuSeconds() - cpuStart) / (benchSeconds() - wallStart) * 100.0;
    figures.idlePaintsPerSecond = idlePaints / kCountSeconds;

    // Peaks that swing between -20 and 0 dB once a second, one at every tick.
    SetTimer(host, 1, vk::kMeterTimerMs, nullptr);
    const double feedStart = benchSeconds();
    const int movingPaints = pumpMessages(host, editor, kCountSeconds, [&] {
        const double dB = -10.0 + 10.0 * std::sin(6.283185307179586 * (benchSeconds() - feedStart));
        const double peak = std::pow(10.0, dB / 20.0);
        deliverMeters(controller, peak, peak * 0.5);
    });
    KillTimer(host, 1);
    figures.movingPaintsPerSecond = movingPaints / kCountSeconds;

    view->removed();
    view->release();
    DestroyWindow(host);
    return true;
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

    SizeJobs scale1(window, 880, 520);
    SizeJobs scale2(window, 1760, 1040);
    runInTurns({&scale1.full, &scale1.meters, &scale2.full, &scale2.meters, &scale1.fill, &scale1.copy, &scale2.fill,
                &scale2.copy});

    OpenEditorFigures open = {};
    const bool opened = runOpenEditor(controller, open);
    if (!opened)
        std::fprintf(stderr, "the editor did not open: is there a display?\n");

    std::printf("{\"benchmark\":\"paint\",\"rounds\":%d,\"paints_per_round\":%d,\"scale1_ms\":%.3f,"
                "\"scale2_ms\":%.3f,\"meters_scale1_ms\":%.3f,\"meters_scale2_ms\":%.3f,"
                "\"meters_over_full_scale1\":%.3f,\"meters_over_full_scale2\":%.3f,"
                "\"background_fill_scale1_ms\":%.3f,\"background_fill_scale2_ms\":%.3f,"
                "\"copy_scale1_ms\":%.3f,\"copy_scale2_ms\":%.3f",
                kRounds, kPaintsPerRound, scale1.full.bestMs, scale2.full.bestMs, scale1.meters.bestMs,
                scale2.meters.bestMs, scale1.meters.bestMs / scale1.full.bestMs,
                scale2.meters.bestMs / scale2.full.bestMs, scale1.fill.bestMs, scale2.fill.bestMs,
                scale1.copy.bestMs, scale2.copy.bestMs);
    if (opened)
        std::printf(",\"idle_paints_per_s\":%.1f,\"idle_cpu_percent\":%.2f,\"moving_meters_paints_per_s\":%.1f",
                    open.idlePaintsPerSecond, open.idleCpuPercent, open.movingPaintsPerSecond);
    std::printf("}\n");

    controller->terminate();
    controller->release();
    host->release();
    Gdiplus::GdiplusShutdown(token);
    return opened ? 0 : 1;
}
