// Times the editor's paints and measures an open editor, printing one JSON line.
// At scale 1 (880 by 520) and scale 2 (1760 by 1040), into a memory DC, in
// milliseconds per paint:
// - direct: the panel drawn afresh, every layer, and copied with GDI+: the
//   paint before any layer was kept, the reference of every ratio;
// - first: the first paint at a new size, which draws the still layers;
// - cached_full: the whole panel painted over still layers that exist;
// - meters: both meters after a meter change; knob: one knob's value change;
// - copy_gdiplus and copy_bitblt: the whole client area copied to the DC by a
//   GDI+ DrawImage of a bitmap, and by GDI from the kept frame.
// Then the editor opened in a window of its own, at both scales: its paints per
// second and the process's share of one CPU (GetProcessTimes) over 5 s, while
// idle (after its meters came to rest), while the meters move at every tick and
// while a knob is dragged by 60 mouse moves a second; and moving meters at
// client sizes below the smallest picture (109x64, 2000x64, 60x30). Last, the
// editor at a client size far beyond any screen (huge_…). Needs a display.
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
#include "panel_layers.h"
#include "panel_oracle.h"
#include "panel_painting.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

// The editor code registers its window class with the module's handle.
HINSTANCE ghInst = GetModuleHandleW(nullptr);

namespace {

constexpr int kRounds = 7;
constexpr int kPaintsPerRound = 8;
constexpr double kSettleSeconds = 5.0;
constexpr double kCountSeconds = 5.0;
constexpr double kMovesPerSecond = 60.0;

// A timed step and the milliseconds of its best round, per call.
struct Job {
    std::function<void()> step;
    double bestMs;
};

void runInTurns(const std::vector<Job*>& jobs)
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

// The smallest rectangle holding what changed between two states, as a
// window's paint gets it for the update region.
RECT changedBox(const vk::PanelState& now, const vk::PanelState& before)
{
    RECT areas[vk::kMaxChangedAreas];
    const int count = vk::changedArea(now, before, areas, vk::kMaxChangedAreas);
    RECT box = {0, 0, now.width, now.height};
    if (count != vk::kWholeArea) {
        SetRectEmpty(&box);
        for (int i = 0; i < count; ++i)
            UnionRect(&box, &box, &areas[i]);
    }
    return box;
}

// Paints of one change over kept layers of their own: from a state to the
// other and back, each paint copying the box that holds what changed.
class Alternation {
public:
    Alternation(const vk::PanelState& from, const vk::PanelState& to, HDC dc) : states{from, to}, dc(dc)
    {
        vk::paintPanelLayers(layers, from, dc, {0, 0, from.width, from.height});
    }
    ~Alternation() { vk::releasePanelLayers(layers); }
    Alternation(const Alternation&) = delete;
    Alternation& operator=(const Alternation&) = delete;

    void step()
    {
        const vk::PanelState& next = states[1 - shown];
        vk::paintPanelLayers(layers, next, dc, changedBox(next, states[shown]));
        shown = 1 - shown;
    }

private:
    const vk::PanelState states[2];
    const HDC dc;
    vk::PanelLayers layers = {};
    int shown = 0;
};

// The paints of one size, in a state that every moving part shows.
class SizeJobs {
public:
    SizeJobs(const vk::EditorWindow& window, int width, int height)
        : surface(width, height), frame(width, height), base(sizedState(window, width, height)),
          metersChange(base, withMeters(base, 0.25f, 0.9f), surface.dc()),
          knobChange(base, withValue(base, vk::kSecondHarmonic, 37.0f), surface.dc())
    {
        const RECT whole = {0, 0, width, height};
        direct.step = [this, &window, width, height] { oracle::paintPanelOracle(window, surface.dc(), width, height); };
        first.step = [this, whole] {
            vk::releasePanelLayers(layers);
            vk::paintPanelLayers(layers, base, surface.dc(), whole);
        };
        cachedFull.step = [this, whole] {
            layers.frameKnown = false;
            vk::paintPanelLayers(layers, base, surface.dc(), whole);
        };
        meters.step = [this] { metersChange.step(); };
        knob.step = [this] { knobChange.step(); };
        copyGdiplus.step = [this, width, height] {
            using namespace Gdiplus::DllExports;
            Gdiplus::GpBitmap* bitmap = nullptr;
            GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppPARGB, nullptr, &bitmap);
            Gdiplus::GpGraphics* target = nullptr;
            GdipCreateFromHDC(surface.dc(), &target);
            GdipDrawImageRectRectI(target, bitmap, 0, 0, width, height, 0, 0, width, height, Gdiplus::UnitPixel,
                                   nullptr, nullptr, nullptr);
            GdipDeleteGraphics(target);
            GdipDisposeImage(bitmap);
        };
        copyBitblt.step = [this, width, height] {
            BitBlt(surface.dc(), 0, 0, width, height, frame.dc(), 0, 0, SRCCOPY);
        };
    }
    ~SizeJobs() { vk::releasePanelLayers(layers); }
    SizeJobs(const SizeJobs&) = delete;
    SizeJobs& operator=(const SizeJobs&) = delete;

    Job direct, first, cachedFull, meters, knob, copyGdiplus, copyBitblt;

private:
    static vk::PanelState sizedState(const vk::EditorWindow& window, int width, int height)
    {
        vk::PanelState state = vk::panelState(window);
        state.width = width;
        state.height = height;
        return state;
    }
    static vk::PanelState withMeters(vk::PanelState state, float input, float output)
    {
        state.meters[0] = vk::meterFace(input);
        state.meters[1] = vk::meterFace(output);
        return state;
    }
    static vk::PanelState withValue(vk::PanelState state, uint32_t id, float value)
    {
        state.values[id] = value;
        return state;
    }

    vk::ScopedDibSurface surface;
    vk::ScopedDibSurface frame;
    const vk::PanelState base;
    vk::PanelLayers layers = {};
    Alternation metersChange;
    Alternation knobChange;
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

// Paints per second and the process's share of one CPU over a stretch.
struct Activity {
    double paintsPerSecond;
    double cpuPercent;
};

// Feeds at every meter tick of the editor: the processor's peaks are waiting
// when the editor asks for them, and wake nothing on the way.
constexpr double kAtEveryTick = -1.0;

// Runs the thread's messages for a while, as a host's loop does, counting the
// editor window's paints; feed is called every `interval` seconds (none at 0),
// or at every tick.
template <typename Feed>
Activity pumpMessages(HWND editor, double seconds, double interval, Feed feed)
{
    int paints = 0;
    const double cpuStart = processCpuSeconds();
    const double start = benchSeconds();
    const double end = start + seconds;
    double nextFeed = interval > 0.0 ? start : end;
    for (double now = benchSeconds(); now < end; now = benchSeconds()) {
        if (now >= nextFeed) {
            feed(now - start);
            nextFeed += interval;
        }
        const double until = std::min(end, nextFeed);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::max(0.0, until - now) * 1000.0) + 1,
                                  QS_ALLINPUT);
        // An editor whose paints cannot keep up with its ticks never empties
        // the queue: the stretch ends all the same.
        MSG message;
        while (benchSeconds() < end && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_PAINT && message.hwnd == editor)
                ++paints;
            if (message.message == WM_TIMER && message.hwnd == editor && interval == kAtEveryTick)
                feed(benchSeconds() - start);
            DispatchMessageW(&message);
        }
    }
    const double elapsed = benchSeconds() - start;
    return {paints / elapsed, (processCpuSeconds() - cpuStart) / elapsed * 100.0};
}

struct OpenEditorFigures {
    Activity idle;
    Activity movingMeters;
    Activity drag;
};

// An editor view attached to a top-level window of its own.
struct HostedEditor {
    HWND host;
    vk::Editor* view;

    // Null members when the window or the view cannot be had.
    static HostedEditor open(vk::Controller* controller, int width, int height, float scale)
    {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = ghInst;
        windowClass.lpszClassName = L"VreskelPaintBenchHost";
        RegisterClassW(&windowClass); // fails harmlessly once registered
        HostedEditor hosted = {CreateWindowExW(0, windowClass.lpszClassName, L"paint_bench", WS_POPUP | WS_VISIBLE,
                                               0, 0, width, height, nullptr, nullptr, ghInst, nullptr),
                               new vk::Editor(controller)};
        if (!hosted.host || hosted.view->setContentScaleFactor(scale) != Steinberg::kResultOk ||
            hosted.view->attached(hosted.host, Steinberg::kPlatformTypeHWND) != Steinberg::kResultOk) {
            hosted.close();
            return {nullptr, nullptr};
        }
        return hosted;
    }

    void close()
    {
        view->removed();
        view->release();
        if (host)
            DestroyWindow(host);
    }
};

// Peaks that swing between -20 and 0 dB once a second, one at every tick.
Activity moveMeters(vk::Controller* controller, HWND editor)
{
    return pumpMessages(editor, kCountSeconds, kAtEveryTick, [&](double t) {
        const double dB = -10.0 + 10.0 * std::sin(6.283185307179586 * t);
        const double peak = std::pow(10.0, dB / 20.0);
        deliverMeters(controller, peak, peak * 0.5);
    });
}

// A host's onSize far below any scale: the editor in a window of that size.
bool runSmallClient(vk::Controller* controller, int width, int height, Activity& movingMeters)
{
    HostedEditor hosted = HostedEditor::open(controller, width, height, 1.0f);
    if (!hosted.view)
        return false;
    Steinberg::ViewRect small(0, 0, width, height);
    hosted.view->onSize(&small);
    movingMeters = moveMeters(controller, hosted.view->window->hwnd);
    hosted.close();
    return true;
}

// The editor opened at the scale in a top-level window of its size.
bool runOpenEditor(vk::Controller* controller, float scale, OpenEditorFigures& figures)
{
    const int width = static_cast<int>(static_cast<float>(vk::kEditorWidth) * scale);
    const int height = static_cast<int>(static_cast<float>(vk::kEditorHeight) * scale);
    HostedEditor hosted = HostedEditor::open(controller, width, height, scale);
    if (!hosted.view)
        return false;
    const HWND editor = hosted.view->window->hwnd;
    auto nothing = [](double) {};

    // The audio has just stopped: both meters fall from full scale.
    deliverMeters(controller, 1.0, 1.0);
    pumpMessages(editor, kSettleSeconds, 0.0, nothing);
    figures.idle = pumpMessages(editor, kCountSeconds, 0.0, nothing);

    figures.movingMeters = moveMeters(controller, editor);
    // Let the meters rest again, then drag the second knob up and down over
    // 80 logical units, once a second.
    pumpMessages(editor, kSettleSeconds, 0.0, nothing);
    const int x = static_cast<int>(343.0f * scale);
    const int y = static_cast<int>(265.0f * scale);
    SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    figures.drag = pumpMessages(editor, kCountSeconds, 1.0 / kMovesPerSecond, [&](double t) {
        const double phase = t - std::floor(t);
        const double up = 80.0 * (phase < 0.5 ? phase * 2.0 : 2.0 - phase * 2.0);
        PostMessageW(editor, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y - static_cast<int>(up * scale)));
    });
    SendMessageW(editor, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    hosted.close();
    return true;
}

// A host's bad onSize: the editor at 32767 by 32767 in a window of 900 by
// 560, in milliseconds: its first paint at the size, an exposure of what is
// visible, and the direct paint of the same.
struct HugeClientFigures {
    double firstMs;
    double exposureMs;
    double directMs;
};

bool runHugeClient(vk::Controller* controller, HugeClientFigures& figures)
{
    HostedEditor hosted = HostedEditor::open(controller, 900, 560, 1.0f);
    if (!hosted.view)
        return false;
    vk::Editor* view = hosted.view;
    vk::EditorWindow* window = view->window;
    UpdateWindow(window->hwnd);
    Steinberg::ViewRect huge(0, 0, 32767, 32767);
    view->onSize(&huge);
    double start = benchSeconds();
    UpdateWindow(window->hwnd);
    figures.firstMs = (benchSeconds() - start) * 1000.0;
    figures.exposureMs = 1e300;
    figures.directMs = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        InvalidateRect(window->hwnd, nullptr, FALSE);
        start = benchSeconds();
        UpdateWindow(window->hwnd);
        figures.exposureMs = std::min(figures.exposureMs, (benchSeconds() - start) * 1000.0);
        const HDC dc = GetDC(window->hwnd);
        start = benchSeconds();
        vk::paintPanelDirect(vk::panelState(*window), dc, {0, 0, 900, 560});
        figures.directMs = std::min(figures.directMs, (benchSeconds() - start) * 1000.0);
        ReleaseDC(window->hwnd, dc);
    }
    hosted.close();
    return true;
}

void printActivity(const char* name, const char* scale, const Activity& activity)
{
    std::printf(",\"%s_paints_per_s_%s\":%.1f,\"%s_cpu_percent_%s\":%.2f", name, scale, activity.paintsPerSecond, name,
                scale, activity.cpuPercent);
}

void printSize(const char* scale, const SizeJobs& jobs)
{
    const double direct = jobs.direct.bestMs;
    std::printf(",\"direct_%s_ms\":%.3f,\"first_%s_ms\":%.3f,\"cached_full_%s_ms\":%.3f,\"meters_%s_ms\":%.3f,"
                "\"knob_%s_ms\":%.3f,\"copy_gdiplus_%s_ms\":%.3f,\"copy_bitblt_%s_ms\":%.3f",
                scale, direct, scale, jobs.first.bestMs, scale, jobs.cachedFull.bestMs, scale, jobs.meters.bestMs,
                scale, jobs.knob.bestMs, scale, jobs.copyGdiplus.bestMs, scale, jobs.copyBitblt.bestMs);
    std::printf(",\"first_over_direct_%s\":%.3f,\"cached_full_over_direct_%s\":%.4f,\"meters_over_direct_%s\":%.4f,"
                "\"knob_over_direct_%s\":%.4f",
                scale, jobs.first.bestMs / direct, scale, jobs.cachedFull.bestMs / direct, scale,
                jobs.meters.bestMs / direct, scale, jobs.knob.bestMs / direct);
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

    {
        SizeJobs scale1(window, 880, 520);
        SizeJobs scale2(window, 1760, 1040);
        runInTurns({&scale1.direct, &scale1.first, &scale1.cachedFull, &scale1.meters, &scale1.knob,
                    &scale2.direct, &scale2.first, &scale2.cachedFull, &scale2.meters, &scale2.knob,
                    &scale1.copyGdiplus, &scale1.copyBitblt, &scale2.copyGdiplus, &scale2.copyBitblt});
        std::printf("{\"benchmark\":\"paint\",\"rounds\":%d,\"paints_per_round\":%d", kRounds, kPaintsPerRound);
        printSize("scale1", scale1);
        printSize("scale2", scale2);
    }

    bool opened = true;
    for (const float scale : {1.0f, 2.0f}) {
        const char* name = scale == 1.0f ? "scale1" : "scale2";
        OpenEditorFigures open = {};
        if (!runOpenEditor(controller, scale, open)) {
            opened = false;
            continue;
        }
        printActivity("idle", name, open.idle);
        printActivity("moving_meters", name, open.movingMeters);
        printActivity("drag", name, open.drag);
    }
    const SIZE smallSizes[] = {{109, 64}, {2000, 64}, {60, 30}};
    for (const SIZE& size : smallSizes) {
        Activity movingMeters = {};
        if (!runSmallClient(controller, size.cx, size.cy, movingMeters)) {
            opened = false;
            continue;
        }
        char name[32];
        std::snprintf(name, sizeof name, "%ldx%ld", size.cx, size.cy);
        printActivity("moving_meters", name, movingMeters);
    }
    HugeClientFigures huge = {};
    if (runHugeClient(controller, huge))
        std::printf(",\"huge_first_ms\":%.1f,\"huge_exposure_ms\":%.1f,\"huge_direct_ms\":%.1f", huge.firstMs,
                    huge.exposureMs, huge.directMs);
    else
        opened = false;
    std::printf("}\n");
    if (!opened)
        std::fprintf(stderr, "the editor did not open: is there a display?\n");

    controller->terminate();
    controller->release();
    host->release();
    Gdiplus::GdiplusShutdown(token);
    return opened ? 0 : 1;
}
