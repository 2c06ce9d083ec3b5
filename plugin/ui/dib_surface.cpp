/*
 * Creates a top-down 32-bit DIB section selected into a memory DC, and frees it again, restoring
 * the DC's previous object first.
 */
#include "dib_surface.h"

namespace vk {

BITMAPINFO topDownDibInfo(LONG width, LONG height)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top row first, as GDI+ lays them out
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

bool createDibSurface(DibSurface& surface, LONG width, LONG height)
{
    // Reset first so that held stays null unless the select below succeeds; that one test then
    // also catches a missing bitmap, bits pointer or DC.
    surface = DibSurface{};
    const BITMAPINFO info = topDownDibInfo(width, height);
    void* bits = nullptr;
    surface.bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    surface.dc = CreateCompatibleDC(nullptr);
    if (surface.bitmap && bits && surface.dc)
        surface.held = SelectObject(surface.dc, surface.bitmap);
    if (!surface.held) {
        releaseDibSurface(surface);
        return false;
    }
    surface.pixels = static_cast<uint32_t*>(bits);
    return true;
}

void releaseDibSurface(DibSurface& surface)
{
    if (surface.dc) {
        // The old object goes back before DeleteDC, so the bitmap is no longer selected when it is
        // deleted.
        if (surface.held)
            SelectObject(surface.dc, surface.held);
        DeleteDC(surface.dc);
    }
    if (surface.bitmap)
        DeleteObject(surface.bitmap);
    // Zeroed so that a second release finds null handles and does nothing.
    surface = DibSurface{};
}

} // namespace vk
