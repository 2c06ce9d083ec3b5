/*
 * Paints a window's editor panel into an off-screen DIB at the window's client size and encodes
 * that DIB as a PNG file through GDI+'s flat API. savePanel sizes and paints the surface, then
 * hands it to writePng. writePng wraps the surface's pixel buffer in a GDI+ bitmap, saves it, and
 * disposes the bitmap. Any outcome other than kSaved deletes the path.
 */
#include "panel_picture.h"

#include <gdiplus.h>

#include <cstdint>

#include "dib_surface.h"
#include "panel_painting.h"
#include "panel_state.h"

namespace panel_png {

namespace {

// {557CF406-1A04-11D3-9A73-0000F81EF32E}
const CLSID kPngEncoder = {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

bool writePng(const vk::ScopedDibSurface& surface, int width, int height, const wchar_t* path)
{
    uint32_t* bits = surface.pixels();
    if (!bits)
        return false;
    // The window's GDI+ start-up serves the encoder as well.
    Gdiplus::GpBitmap* image = nullptr;
    // The stride is four bytes per 32-bit pixel, so a width of 880 gives 3520 bytes per row;
    // PixelFormat32bppRGB leaves the fourth byte unused.
    if (Gdiplus::DllExports::GdipCreateBitmapFromScan0(width, height, width * 4, PixelFormat32bppRGB,
                                                       reinterpret_cast<BYTE*>(bits), &image) != Gdiplus::Ok)
        return false;
    const bool saved = Gdiplus::DllExports::GdipSaveImageToFile(image, path, &kPngEncoder, nullptr) == Gdiplus::Ok;
    // The bitmap is disposed whether or not the save succeeded.
    Gdiplus::DllExports::GdipDisposeImage(image);
    return saved;
}

} // namespace

SaveResult savePanel(const vk::EditorWindow& window, const wchar_t* path)
{
    RECT client = {};
    GetClientRect(window.hwnd, &client);
    // GetClientRect reports left and top as 0, so right and bottom are the width and height.
    const int width = client.right;
    const int height = client.bottom;
    // This default covers a zero-sized client area, a surface without a DC and a failed paint
    // alike.
    SaveResult result = SaveResult::kNotDrawn;
    if (width > 0 && height > 0) {
        const vk::ScopedDibSurface surface(width, height);
        if (surface.dc() && vk::paintPanelDirect(vk::panelState(window), surface.dc(), {0, 0, width, height}))
            result = writePng(surface, width, height, path) ? SaveResult::kSaved : SaveResult::kNotWritten;
    }
    // A save that fails may leave part of a file behind.
    if (result != SaveResult::kSaved)
        DeleteFileW(path);
    return result;
}

} // namespace panel_png
