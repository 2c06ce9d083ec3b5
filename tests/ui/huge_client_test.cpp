// A host's bad onSize: a client area far beyond any screen. The panel is drawn
// at its largest picture and stretched over the client, so a paint neither
// crashes nor keeps more memory than at the panel's largest scale.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "editor_fixture.h"
#include "panel_painting.h"
#include "panel_pictures.h"

using editor_test::EditorFixture;
using editor_test::oraclePicture;
using editor_test::samePixels;
using editor_test::windowPicture;

namespace {

// The process's committed private memory, in bytes.
size_t committedBytes()
{
    size_t total = 0;
    MEMORY_BASIC_INFORMATION info;
    for (const char* at = nullptr; VirtualQuery(at, &info, sizeof(info)) == sizeof(info);
         at = static_cast<const char*>(info.BaseAddress) + info.RegionSize)
        if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE)
            total += info.RegionSize;
    return total;
}

using HugeClientTest = EditorFixture;

TEST_F(HugeClientTest, APaintDrawsAtMostTheLargestPictureAndTheMemoryComesBack)
{
    ASSERT_NE(open(), nullptr);
    RECT visible = {};
    GetClientRect(parent, &visible);
    window->inputMeter = 0.5f;
    repaint();
    const size_t before = committedBytes();
    const SIZE sizes[] = {{16384, 16384}, {30000, 30000}, {32767, 32767}, {32767, 520}, {880, 32767}};
    for (const SIZE& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.cx << " x " << size.cy);
        vk::EditorWindow::resize(window, size.cx, size.cy, 1.0f);
        RECT client = {};
        GetClientRect(hwnd, &client);
        ASSERT_EQ(client.right, size.cx);
        ASSERT_EQ(client.bottom, size.cy);
        // Only what lies within the parent is on the screen.
        const LONG seenWidth = std::min(visible.right, size.cx);
        const LONG seenHeight = std::min(visible.bottom, size.cy);
        UpdateWindow(hwnd); // the first paint at the size
        EXPECT_TRUE(samePixels(windowPicture(hwnd, seenWidth, seenHeight),
                               oraclePicture(*window, size.cx, size.cy, seenWidth, seenHeight), seenWidth));
        // A moving part, then an exposure, each painted from what was kept.
        window->inputMeter = 0.25f;
        SendMessageW(hwnd, WM_TIMER, 1, 0);
        UpdateWindow(hwnd);
        EXPECT_LE(window->layers.width, vk::kMaxPictureWidth);
        EXPECT_LE(window->layers.height, vk::kMaxPictureHeight);
        repaint();
        EXPECT_TRUE(samePixels(windowPicture(hwnd, seenWidth, seenHeight),
                               oraclePicture(*window, size.cx, size.cy, seenWidth, seenHeight), seenWidth));
        window->inputMeter = 0.5f;
    }
    vk::EditorWindow::resize(window, 880, 520, 1.0f);
    repaint();
    EXPECT_TRUE(samePixels(windowPicture(hwnd), oraclePicture(*window, 880, 520), 880));
    // Within a few megabytes of where it was: nothing of the large sizes stays.
    const size_t after = committedBytes();
    EXPECT_LT(after, before + (8u << 20)) << "committed " << before << " bytes before, " << after << " after";
}

} // namespace
