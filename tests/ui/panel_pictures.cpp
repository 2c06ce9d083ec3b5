/*
 * Builds RGB pictures of the panel so that painting tests can compare them. Picture wraps a
 * DIB-backed memory DC and fills it with kMarker first, so any pixel a paint misses stays visible.
 * oraclePicture paints the oracle into a Picture, straight or through a stretch, and windowPicture
 * copies a window's pixels into one. samePixels then compares two such vectors in row-major order.
 */
#include "panel_pictures.h"

#include <algorithm>

#include "panel_oracle.h"
#include "panel_painting.h"

namespace editor_test {

Picture::Picture(LONG width, LONG height) : width(width), height(height), surface(width, height)
{
    uint32_t* bits = surface.pixels();
    // Every pixel starts as the marker, so one that no paint reaches keeps a known value.
    std::fill(bits, bits + count(), kMarker);
}

std::vector<uint32_t> Picture::rgb() const
{
    const uint32_t* bits = surface.pixels();
    std::vector<uint32_t> pixels(bits, bits + count());
    // The top byte of each 32-bit pixel is cleared, so only colour is compared.
    for (uint32_t& pixel : pixels)
        pixel &= 0xFFFFFFu;
    return pixels;
}

void PrintTo(const ClientSize& size, std::ostream* out) { *out << size.name; }

std::string sizeName(const testing::TestParamInfo<ClientSize>& info) { return info.param.name; }

std::vector<uint32_t> oraclePicture(const vk::EditorWindow& window, LONG width, LONG height)
{
    return oraclePicture(window, width, height, width, height);
}

std::vector<uint32_t> oraclePicture(const vk::EditorWindow& window, LONG width, LONG height, LONG visibleWidth,
                                    LONG visibleHeight)
{
    const vk::PictureSize size = vk::pictureSize(width, height);
    // Drawing past the picture's visible size is clipped, so only the top-left part is kept.
    const Picture picture(visibleWidth, visibleHeight);
    // Painting at the editor's picture size, then stretching with COLORONCOLOR, reproduces how the
    // editor scales when that size differs from the client area.
    if (size.width == width && size.height == height) {
        oracle::paintPanelOracle(window, picture.dc(), width, height);
    } else {
        const vk::ScopedDibSurface panel(size.width, size.height);
        oracle::paintPanelOracle(window, panel.dc(), size.width, size.height);
        SetStretchBltMode(picture.dc(), COLORONCOLOR);
        StretchBlt(picture.dc(), 0, 0, width, height, panel.dc(), 0, 0, size.width, size.height, SRCCOPY);
    }
    return picture.rgb();
}

std::vector<uint32_t> windowPicture(HWND hwnd)
{
    RECT client = {};
    GetClientRect(hwnd, &client);
    return windowPicture(hwnd, client.right, client.bottom);
}

std::vector<uint32_t> windowPicture(HWND hwnd, LONG width, LONG height)
{
    const Picture picture(width, height);
    const HDC windowDc = GetDC(hwnd);
    BitBlt(picture.dc(), 0, 0, width, height, windowDc, 0, 0, SRCCOPY);
    ReleaseDC(hwnd, windowDc);
    return picture.rgb();
}

testing::AssertionResult samePixels(const std::vector<uint32_t>& seen, const std::vector<uint32_t>& expected,
                                    LONG width)
{
    // An empty picture, such as a PNG that could not be read, fails here unless the expected one
    // is empty too.
    if (seen.size() != expected.size())
        return testing::AssertionFailure() << "pictures of different sizes";
    size_t differing = 0;
    size_t first = 0;
    for (size_t i = 0; i < seen.size(); ++i)
        if (seen[i] != expected[i] && differing++ == 0)
            first = i;
    if (!differing)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << differing << " pixels differ, the first at (" << first % width << ", "
                                       << first / width << "): " << std::hex << seen[first] << " for "
                                       << expected[first];
}

} // namespace editor_test
