// A top-down 32-bit DIB section selected into a memory DC: pixels that GDI+
// draws into directly and GDI copies from, to a window or to be read back.
#pragma once

#include <windows.h>

#include <cstdint>

namespace vk {

struct DibSurface {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ held; // what the DC held before
    uint32_t* pixels; // top row first
};

// The header of a top-down 32-bit DIB of width by height.
BITMAPINFO topDownDibInfo(LONG width, LONG height);

// False, with nothing kept, when the section or its DC cannot be had.
bool createDibSurface(DibSurface& surface, LONG width, LONG height);
// Frees what the surface holds; it is empty afterwards.
void releaseDibSurface(DibSurface& surface);

// A surface owned by a scope, for the programs that read pictures back.
class ScopedDibSurface {
public:
    ScopedDibSurface(LONG width, LONG height) { createDibSurface(surface, width, height); }
    ~ScopedDibSurface() { releaseDibSurface(surface); }
    ScopedDibSurface(const ScopedDibSurface&) = delete;
    ScopedDibSurface& operator=(const ScopedDibSurface&) = delete;

    HDC dc() const { return surface.dc; }
    // The pixels with every drawing so far in them; null when the surface
    // could not be had.
    uint32_t* pixels() const
    {
        GdiFlush();
        return surface.pixels;
    }

private:
    DibSurface surface = {};
};

} // namespace vk
