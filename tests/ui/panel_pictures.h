// Pictures of the panel for the painting tests: memory DCs read back RGB
// only, the oracle's picture and the window's, and their comparison.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "dib_surface.h"
#include "editor_window.h"

namespace editor_test {

// A client size that a painting test runs at, with its name in test names.
struct ClientSize {
    const char* name;
    LONG width, height;
};
void PrintTo(const ClientSize& size, std::ostream* out);
std::string sizeName(const testing::TestParamInfo<ClientSize>& info);

// What a picture holds where nothing was drawn.
constexpr uint32_t kMarker = 0x00ABCDEFu;

// A memory DC of width by height, first filled with the marker.
class Picture {
public:
    Picture(LONG width, LONG height);
    HDC dc() const { return surface.dc(); }
    std::vector<uint32_t> rgb() const;

    const LONG width;
    const LONG height;

private:
    size_t count() const { return static_cast<size_t>(width) * static_cast<size_t>(height); }
    vk::ScopedDibSurface surface;
};

// The whole panel as the oracle paints it for the window's state, in a client
// area of width by height as the editor shows it: the oracle's picture at the
// editor's picture size, stretched or shrunk by GDI where that size differs;
// all of it, or its top-left visible width by height pixels.
std::vector<uint32_t> oraclePicture(const vk::EditorWindow& window, LONG width, LONG height);
std::vector<uint32_t> oraclePicture(const vk::EditorWindow& window, LONG width, LONG height, LONG visibleWidth,
                                    LONG visibleHeight);
// What the window shows now, read back from the screen without painting it:
// its whole client area, or its top-left width by height pixels.
std::vector<uint32_t> windowPicture(HWND hwnd);
std::vector<uint32_t> windowPicture(HWND hwnd, LONG width, LONG height);

// Equal pixels, or how many differ and where the first one is.
testing::AssertionResult samePixels(const std::vector<uint32_t>& seen, const std::vector<uint32_t>& expected,
                                    LONG width);

} // namespace editor_test
