// The picture tool's save: the panel as the window shows it, or no file at
// all, so that a picture with holes never passes for the panel.
#include "panel_picture.h"

#include <windows.h>

#include <gdiplus.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "failing_imports.h"
#include "panel_pictures.h"

using editor_test::EditorFixture;
using editor_test::FailingImports;
using editor_test::oraclePicture;
using editor_test::samePixels;
using panel_png::SaveResult;

namespace panel_png {

void PrintTo(SaveResult result, std::ostream* out)
{
    *out << (result == SaveResult::kSaved ? "saved" : result == SaveResult::kNotDrawn ? "not drawn" : "not written");
}

} // namespace panel_png

namespace {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

std::wstring temporaryPath()
{
    wchar_t folder[MAX_PATH];
    wchar_t path[MAX_PATH];
    if (!GetTempPathW(MAX_PATH, folder) || !GetTempFileNameW(folder, L"vkp", 0, path))
        return L"";
    return path;
}

bool fileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The RGB pixels of a PNG file, empty when it cannot be read or is not of the size.
std::vector<uint32_t> readPng(const std::wstring& path, LONG width, LONG height)
{
    std::vector<uint32_t> pixels;
    GpBitmap* image = nullptr;
    if (GdipCreateBitmapFromFile(path.c_str(), &image) != Ok)
        return pixels;
    GpRect whole(0, 0, width, height);
    BitmapData data;
    UINT readWidth = 0;
    UINT readHeight = 0;
    GdipGetImageWidth(image, &readWidth);
    GdipGetImageHeight(image, &readHeight);
    if (readWidth == static_cast<UINT>(width) && readHeight == static_cast<UINT>(height) &&
        GdipBitmapLockBits(image, &whole, ImageLockModeRead, PixelFormat32bppRGB, &data) == Ok) {
        for (LONG y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(data.Scan0) + y * data.Stride);
            for (LONG x = 0; x < width; ++x)
                pixels.push_back(row[x] & 0xFFFFFFu);
        }
        GdipBitmapUnlockBits(image, &data);
    }
    GdipDisposeImage(image);
    return pixels;
}

using PanelPictureTest = EditorFixture;

TEST_F(PanelPictureTest, ThePanelIsSavedWholeOrNoFileIsLeftAtThePath)
{
    ASSERT_NE(open(), nullptr);
    window->inputMeter = 0.5f;
    window->focusControl = 2;
    SetFocus(hwnd);
    const std::wstring path = temporaryPath();
    ASSERT_FALSE(path.empty());

    ASSERT_EQ(panel_png::savePanel(*window, path.c_str()), SaveResult::kSaved);
    EXPECT_TRUE(samePixels(readPng(path, 880, 520), oraclePicture(*window, 880, 520), 880));

    struct Case {
        const char* failing; // its first call in the save
        SaveResult result;
    };
    const Case cases[] = {
        {"GdipCreateBitmapFromScan0", SaveResult::kNotDrawn}, // the paint's own bitmap
        {"GdipFillRectangle", SaveResult::kNotDrawn},
        {"GdipDrawLine", SaveResult::kNotDrawn},
        {"GdipSaveImageToFile", SaveResult::kNotWritten},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        // A picture from before stays only if this one is saved.
        ASSERT_EQ(panel_png::savePanel(*window, path.c_str()), SaveResult::kSaved);
        FailingImports gdiplus("gdiplus.dll", {c.failing});
        ASSERT_EQ(gdiplus.patchedFunctions(), 1u);
        gdiplus.failCalls(1, 1, GenericError);
        EXPECT_EQ(panel_png::savePanel(*window, path.c_str()), c.result);
        EXPECT_EQ(gdiplus.failures(), 1u);
        EXPECT_FALSE(fileExists(path));
    }
    DeleteFileW(path.c_str());
}

} // namespace
