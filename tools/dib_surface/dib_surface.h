// A memory DC with a top-down 32-bit DIB selected into it: what the panel is
// painted into, or a window's pixels are copied into, to be read back.
#pragma once

#include <windows.h>

#include <cstdint>

class DibSurface {
public:
    DibSurface(int width, int height)
    {
        const HDC screen = GetDC(nullptr);
        dc_ = CreateCompatibleDC(screen);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dib_ = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
        old_ = SelectObject(dc_, dib_);
        ReleaseDC(nullptr, screen);
    }

    ~DibSurface()
    {
        SelectObject(dc_, old_);
        DeleteObject(dib_);
        DeleteDC(dc_);
    }

    DibSurface(const DibSurface&) = delete;
    DibSurface& operator=(const DibSurface&) = delete;

    HDC dc() const { return dc_; }

    // The pixels, top row first, with every drawing so far in them; null when
    // the DIB could not be made.
    uint32_t* pixels() const
    {
        GdiFlush();
        return static_cast<uint32_t*>(bits_);
    }

private:
    HDC dc_ = nullptr;
    HBITMAP dib_ = nullptr;
    HGDIOBJ old_ = nullptr;
    void* bits_ = nullptr;
};
