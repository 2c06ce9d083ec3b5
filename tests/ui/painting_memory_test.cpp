// Runs as its own program, with the counting allocator: a paint whose kept
// layers cannot be had falls back on the direct paint, and the window shows
// the panel all the same.
#include <gtest/gtest.h>

#include "counting_allocator.h"
#include "editor_fixture.h"
#include "panel_pictures.h"

namespace {

using editor_test::EditorFixture;
using editor_test::oraclePicture;
using editor_test::samePixels;
using editor_test::windowPicture;
using vk_test::allocations;
using vk_test::Counting;

using PaintingOutOfMemory = EditorFixture;

TEST_F(PaintingOutOfMemory, EveryAllocationOfAPaintMayFailAndThePanelStillShows)
{
    ASSERT_NE(open(), nullptr);
    window->inputMeter = 0.5f;
    long needed = 0;
    {
        Counting c;
        repaint();
        needed = allocations.load();
    }
    ASSERT_GE(needed, 1) << "the still layer is allocated";
    ASSERT_NE(window->layers.still, nullptr);
    for (long failing = 1; failing <= needed; ++failing) {
        SCOPED_TRACE(failing);
        // A new size: the layers are drawn anew.
        vk::EditorWindow::resize(window, 880, 520 - static_cast<int>(failing), 1.0f);
        {
            Counting c(failing);
            repaint();
        }
        EXPECT_EQ(window->layers.still, nullptr) << "nothing is kept of layers that could not be had";
        EXPECT_TRUE(samePixels(windowPicture(hwnd), oraclePicture(*window, 880, 520 - failing), 880));
        // Moving parts still show through the direct paint.
        window->inputMeter *= 0.5f;
        SendMessageW(hwnd, WM_TIMER, 1, 0);
        {
            Counting c(1);
            UpdateWindow(hwnd);
        }
        EXPECT_TRUE(samePixels(windowPicture(hwnd), oraclePicture(*window, 880, 520 - failing), 880));
    }
    // With memory again the layers are kept, but not tried again at the size
    // where they failed until the wait has passed: a lasting failure would
    // cost a try at every paint.
    advanceClock(vk::kRetryAfterFailureMs - 1);
    repaint();
    EXPECT_EQ(window->layers.still, nullptr);
    advanceClock(1);
    repaint();
    EXPECT_NE(window->layers.still, nullptr);
    EXPECT_TRUE(samePixels(windowPicture(hwnd), oraclePicture(*window, 880, 520 - needed), 880));
}

} // namespace
