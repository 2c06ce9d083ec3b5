// Renders the editor panel to a PNG file, for a person to look at:
//   panel_png OUT.png [--scale S] [--param ID=VALUE]... [--meters IN,OUT] [--focus K] [--slot-b]
// A real controller sits behind a real view attached to a window of our own;
// the panel is painted at the view's size and saved with GDI+'s PNG encoder,
// or, where a drawing call fails, not saved at all.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "controller.h"
#include "editor.h"
#include "panel_picture.h"
#include "parameters.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

HINSTANCE ghInst = GetModuleHandleW(nullptr);

namespace {

int usage()
{
    std::fprintf(stderr, "usage: panel_png OUT.png [--scale S] [--param ID=VALUE]... [--meters IN,OUT] "
                         "[--focus K] [--slot-b]\n");
    // Exit code 2 marks bad arguments, apart from 1 for an editor that did not open or a picture
    // that was not saved.
    return 2;
}

HWND createHostWindow(int width, int height)
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = ghInst;
    windowClass.lpszClassName = L"VreskelPanelPngHost";
    // The registration result goes unchecked: a failed registration shows up as a null window,
    // which wmain tests.
    RegisterClassW(&windowClass);
    // A frameless popup has a client area equal to the requested size, which savePanel later reads
    // back.
    return CreateWindowExW(0, windowClass.lpszClassName, L"panel_png", WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                           nullptr, nullptr, ghInst, nullptr);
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
    // The controller is initialized before the options are read, so --param can set its values.
    controller->initialize(host);

    for (int i = 2; i < argc; ++i) {
        // An option that needs a value but is the last argument falls through to usage; only
        // --slot-b takes none.
        const bool hasValue = i + 1 < argc;
        if (!wcscmp(argv[i], L"--scale") && hasValue) {
            scale = static_cast<float>(wcstod(argv[++i], nullptr));
        } else if (!wcscmp(argv[i], L"--param") && hasValue) {
            unsigned id = 0;
            float value = 0.0f;
            // The value is given in plain units and converted here, as in --param 3=0.5; an id at
            // or past kNumTableParams is refused.
            if (swscanf(argv[++i], L"%u=%f", &id, &value) != 2 || id >= vk::kNumTableParams)
                return usage();
            controller->setParamNormalized(id, vk::plainToNormalized(id, value));
        } else if (!wcscmp(argv[i], L"--meters") && hasValue) {
            if (swscanf(argv[++i], L"%f,%f", &inputMeter, &outputMeter) != 2)
                return usage();
        } else if (!wcscmp(argv[i], L"--focus") && hasValue) {
            // Values outside 0 to 4 are kept but ignored below, meaning no focused control.
            focus = static_cast<int>(wcstol(argv[++i], nullptr, 10));
        } else if (!wcscmp(argv[i], L"--slot-b")) {
            slotB = true;
        } else {
            return usage();
        }
    }

    auto* view = new vk::Editor(controller);
    // The editor itself checks the scale; an unparsable --scale has already become 0 through
    // wcstod.
    if (view->setContentScaleFactor(scale) != Steinberg::kResultOk) {
        std::fprintf(stderr, "scale out of range: --scale takes %g to %g\n",
                     static_cast<double>(vk::kMinContentScale),
                     static_cast<double>(vk::kMaxContentScale));
        return 2;
    }
    // The base size is 880 by 520; a scale of 1.5 gives 1320 by 780, truncated toward zero.
    const HWND parent = createHostWindow(static_cast<int>(880.0f * scale), static_cast<int>(520.0f * scale));
    if (!parent || view->attached(parent, Steinberg::kPlatformTypeHWND) != Steinberg::kResultOk) {
        std::fprintf(stderr, "the editor did not open\n");
        return 1;
    }
    // Meters, A/B slot and focus are written straight into the window's state, which savePanel
    // paints from.
    vk::EditorWindow* window = view->window;
    window->inputMeter = inputMeter;
    window->outputMeter = outputMeter;
    window->abSlot = slotB ? 1 : 0;
    if (focus >= 0 && focus <= 4) {
        window->focusControl = focus;
        // Keyboard focus goes to the panel's window only when a control is chosen; otherwise it
        // stays with the host window.
        SetFocus(window->hwnd);
    } else {
        SetFocus(parent);
    }

    const panel_png::SaveResult result = panel_png::savePanel(*window, out);
    if (result == panel_png::SaveResult::kNotDrawn)
        std::fprintf(stderr, "could not draw the panel: nothing was written to %ls\n", out);
    else if (result == panel_png::SaveResult::kNotWritten)
        std::fprintf(stderr, "could not write %ls\n", out);

    // The view is detached before it is released and before its parent is destroyed; the
    // controller is terminated before release, and the host goes last.
    view->removed();
    view->release();
    DestroyWindow(parent);
    controller->terminate();
    controller->release();
    host->release();
    return result == panel_png::SaveResult::kSaved ? 0 : 1;
}
