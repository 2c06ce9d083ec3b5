// The import thunk against Wine's real GDI+ and GDI: a failing call returns
// the chosen value and reaches nothing, any other call reaches the function
// with every argument as made, and the calls are counted and placed.
#include <windows.h>

#include <gdiplus.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "failing_imports.h"

using editor_test::FailingImports;
using namespace Gdiplus;
using namespace Gdiplus::DllExports;

// This program's import slots, as the linker names them.
extern "C" void* __imp_GdipCreateSolidFill;
extern "C" void* __imp_GdipDeleteBrush;
extern "C" void* __imp_GdipGetSolidFillColor;

namespace {

// Each test runs between a GdiplusStartup and its GdiplusShutdown. Neither of those two is
// counted, because each FailingImports instance is built after the startup and destroyed with the
// test body, before TearDown.
class FailingImportsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // No debug callback, and GDI+ keeps its background thread and its external codecs.
        GdiplusStartupInput input(nullptr, FALSE, FALSE);
        ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
    }
    void TearDown() override { GdiplusShutdown(token); }

    ULONG_PTR token = 0;
};

// Not inlined, so that each of its calls comes from one and the same site.
__attribute__((noinline)) ARGB colorOf(GpSolidFill* brush)
{
    // Starts at 0, so a call that leaves the out parameter alone shows as colour 0.
    ARGB color = 0;
    GdipGetSolidFillColor(brush, &color);
    return color;
}

bool inThisProgram(uintptr_t address)
{
    // GetModuleHandleW(nullptr) is the base of the program's own image, and its 64-bit PE headers
    // give the image's size. An address in [base, base + SizeOfImage) lies in this program, not in
    // a DLL.
    const auto base = reinterpret_cast<uintptr_t>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    return address >= base && address < base + nt->OptionalHeader.SizeOfImage;
}

int32_t displacementAt(uintptr_t address)
{
    int32_t displacement = 0;
    // The bytes are copied rather than dereferenced, because an instruction's four-byte
    // displacement need not be aligned.
    std::memcpy(&displacement, reinterpret_cast<const void*>(address), sizeof displacement);
    return displacement;
}

// The import slot called through by the call instruction that ends at `site`:
// call [rip+slot], or call rel32 to the linker's stub jmp [rip+slot].
const void* slotCalledFrom(uintptr_t site)
{
    const auto* code = reinterpret_cast<const unsigned char*>(site);
    // A call [rip+disp32] is six bytes: FF 15, then the displacement. The displacement counts from
    // the instruction's end, which is the return address itself.
    if (code[-6] == 0xFF && code[-5] == 0x15)
        return reinterpret_cast<const void*>(site + displacementAt(site - 4));
    // The only other form taken is the five-byte E8 call rel32; anything else is no call through
    // an import slot.
    if (code[-5] != 0xE8)
        return nullptr;
    const uintptr_t stub = site + displacementAt(site - 4);
    const auto* jump = reinterpret_cast<const unsigned char*>(stub);
    // The target of the relative call must lie in this program and start with FF 25, the six-byte
    // jmp [rip+disp32].
    if (!inThisProgram(stub) || jump[0] != 0xFF || jump[1] != 0x25)
        return nullptr;
    // That jump's displacement counts from its own end, stub + 6.
    return reinterpret_cast<const void*>(stub + 6 + displacementAt(stub + 2));
}

void* exported(const wchar_t* dll, const char* name)
{
    // Asks the loaded DLL's export table, not this program's import table, so the real address
    // comes back whatever the slot holds.
    return reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(dll), name));
}

TEST_F(FailingImportsTest, AFailedCallReturnsTheValueAndLeavesItsOutParameterWhileTheNextSucceeds)
{
    FailingImports gdiplus("gdiplus.dll");
    // Only call number 1, the first GdipCreateSolidFill, fails, and its status is OutOfMemory.
    gdiplus.failCalls(1, 1, OutOfMemory);
    // A non-null address that the failed call must leave in brush as it was.
    GpSolidFill* const untouched = reinterpret_cast<GpSolidFill*>(uintptr_t{0x5A5A5A50});
    GpSolidFill* brush = untouched;
    EXPECT_EQ(GdipCreateSolidFill(0xFF336699, &brush), OutOfMemory);
    EXPECT_EQ(brush, untouched);
    EXPECT_EQ(gdiplus.failures(), 1u);
    EXPECT_EQ(gdiplus.lastFailedName(), "GdipCreateSolidFill");

    ASSERT_EQ(GdipCreateSolidFill(0xFF336699, &brush), Ok);
    ASSERT_NE(brush, untouched);
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(colorOf(brush), 0xFF336699u);
    EXPECT_EQ(GdipDeleteBrush(brush), Ok);
    // Two GdipCreateSolidFill calls, the GdipGetSolidFillColor inside colorOf, and
    // GdipDeleteBrush; the failed call is counted too.
    EXPECT_EQ(gdiplus.calls(), 4u);
    EXPECT_EQ(gdiplus.failures(), 1u);
}

TEST_F(FailingImportsTest, OnlyTheCallsNumberedFirstToLastFailUntilNoneIsToFail)
{
    FailingImports gdiplus("gdiplus.dll");
    GpSolidFill* brush = nullptr;
    // Call 1, made before any failure is set.
    ASSERT_EQ(GdipCreateSolidFill(0xFF102030, &brush), Ok);
    // Calls 2 and 3 are the loop's first two; the third, call 4, reaches GDI+.
    gdiplus.failCalls(2, 3, InvalidParameter);
    std::vector<int> statuses;
    std::vector<ARGB> colors;
    for (int i = 0; i < 3; ++i) {
        ARGB color = 0;
        statuses.push_back(GdipGetSolidFillColor(brush, &color));
        colors.push_back(color);
    }
    EXPECT_EQ(statuses, (std::vector<int>{InvalidParameter, InvalidParameter, Ok}));
    // The two failed calls leave color at its 0.
    EXPECT_EQ(colors, (std::vector<ARGB>{0, 0, 0xFF102030}));
    EXPECT_EQ(gdiplus.failures(), 2u);
    EXPECT_EQ(gdiplus.lastFailedName(), "GdipGetSolidFillColor");

    // failNone cancels this range before call 5, the GdipDeleteBrush, is made.
    gdiplus.failCalls(5, 5, InvalidParameter);
    gdiplus.failNone();
    EXPECT_EQ(GdipDeleteBrush(brush), Ok);
    EXPECT_EQ(gdiplus.calls(), 5u);
    EXPECT_EQ(gdiplus.failures(), 2u);
}

// GdipFillRectangle takes x and y in xmm2 and xmm3, width and height on the
// stack; GdipBitmapGetPixel takes its four in rcx, rdx, r8 and r9.
TEST_F(FailingImportsTest, FloatAndStackArgumentsReachTheFunctionIntact)
{
    constexpr int kSide = 16;
    constexpr ARGB kFill = 0xFFC03010;
    FailingImports gdiplus("gdiplus.dll");
    // Every pixel starts at 0, which is what each pixel outside the filled rectangle must still
    // read.
    std::vector<uint32_t> pixels(kSide * kSide, 0u);
    GpBitmap* bitmap = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromScan0(kSide, kSide, kSide * 4, PixelFormat32bppARGB,
                                        reinterpret_cast<BYTE*>(pixels.data()), &bitmap),
              Ok);
    GpGraphics* graphics = nullptr;
    ASSERT_EQ(GdipGetImageGraphicsContext(bitmap, &graphics), Ok);
    GpSolidFill* brush = nullptr;
    ASSERT_EQ(GdipCreateSolidFill(kFill, &brush), Ok);
    // x 3, y 2, width 4, height 5 cover pixels 3..6 across and 2..6 down, which is what inside
    // checks.
    ASSERT_EQ(GdipFillRectangle(graphics, brush, 3.0f, 2.0f, 4.0f, 5.0f), Ok);
    // FlushIntentionSync waits for the drawing to finish before the pixels are read.
    ASSERT_EQ(GdipFlush(graphics, FlushIntentionSync), Ok);

    int wrong = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            ARGB color = 1;
            ASSERT_EQ(GdipBitmapGetPixel(bitmap, x, y, &color), Ok);
            const bool inside = x >= 3 && x < 7 && y >= 2 && y < 7;
            if (color != (inside ? kFill : 0u)) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << color;
                // Stops after nine wrong pixels, so a broken call does not flood the output.
                if (++wrong > 8)
                    return;
            }
        }
    GdipDeleteBrush(brush);
    GdipDeleteGraphics(graphics);
    GdipDisposeImage(bitmap);
    // Five calls before the loop, one GdipBitmapGetPixel per pixel (256 at kSide 16), then the
    // three deletes.
    EXPECT_EQ(gdiplus.calls(), 5u + kSide * kSide + 3u);
    EXPECT_EQ(gdiplus.failures(), 0u);
}

TEST_F(FailingImportsTest, SitesAreTheReturnAddressesOfTheCallsInThisProgram)
{
    FailingImports gdiplus("gdiplus.dll");
    GpSolidFill* brush = nullptr;
    ASSERT_EQ(GdipCreateSolidFill(0xFF405060, &brush), Ok);
    // Sites are noted from call 2 onward, so sites()[0] is the first colorOf call.
    gdiplus.recordSites(3);
    EXPECT_EQ(colorOf(brush), 0xFF405060u);
    EXPECT_EQ(colorOf(brush), 0xFF405060u);
    EXPECT_EQ(GdipDeleteBrush(brush), Ok);
    ASSERT_EQ(GdipCreateSolidFill(0xFF405060, &brush), Ok); // past the capacity
    GdipDeleteBrush(brush);

    const std::vector<uintptr_t> sites = gdiplus.sites();
    ASSERT_EQ(sites.size(), 3u);
    for (uintptr_t site : sites)
        ASSERT_TRUE(inThisProgram(site)) << std::hex << site;
    // Both colorOf calls go through the single call instruction inside the noinline colorOf.
    EXPECT_EQ(sites[0], sites[1]);
    // The noted site must end a call through this program's own slot for that function. That makes
    // it a return address in the caller.
    EXPECT_EQ(slotCalledFrom(sites[0]), &__imp_GdipGetSolidFillColor);
    EXPECT_EQ(slotCalledFrom(sites[2]), &__imp_GdipDeleteBrush);
}

TEST_F(FailingImportsTest, GivenNamesOnlyThoseFunctionsArePatched)
{
    // Only CreateDIBSection is routed. CreateCompatibleDC, GetObjectW, DeleteObject and DeleteDC
    // reach gdi32 directly and are not counted.
    FailingImports gdi("gdi32.dll", {"CreateDIBSection"});
    EXPECT_EQ(gdi.patchedFunctions(), 1u);
    // The failed call returns 0, which reads as a null HBITMAP.
    gdi.failCalls(1, 1, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(gdi.calls(), 0u);

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 8;
    // A negative height asks for a top-down DIB, and GetObjectW reports its height as 6.
    info.bmiHeader.biHeight = -6;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // An address the failed call must leave in bits untouched.
    void* const untouched = &info;
    void* bits = untouched;
    EXPECT_EQ(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, untouched);
    EXPECT_EQ(gdi.failures(), 1u);
    EXPECT_EQ(gdi.lastFailedName(), "CreateDIBSection");

    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    DIBSECTION section = {};
    ASSERT_EQ(GetObjectW(bitmap, sizeof section, &section), static_cast<int>(sizeof section));
    EXPECT_EQ(section.dsBm.bmWidth, 8);
    EXPECT_EQ(section.dsBm.bmHeight, 6);
    EXPECT_EQ(section.dsBm.bmBitsPixel, 32);
    EXPECT_EQ(section.dsBm.bmBits, bits);
    DeleteObject(bitmap);
    DeleteDC(dc);
    // Only the two CreateDIBSection calls are counted.
    EXPECT_EQ(gdi.calls(), 2u);
}

TEST_F(FailingImportsTest, AfterDestructionTheImportTableHoldsTheRealFunctions)
{
    void* const create = exported(L"gdiplus.dll", "GdipCreateSolidFill");
    void* const remove = exported(L"gdiplus.dll", "GdipDeleteBrush");
    ASSERT_NE(create, nullptr);
    // Before any instance exists, the slots hold the real exports.
    ASSERT_EQ(__imp_GdipCreateSolidFill, create);
    ASSERT_EQ(__imp_GdipDeleteBrush, remove);
    {
        FailingImports gdiplus("gdiplus.dll");
        // While the instance lives, the slots point away from the exports.
        EXPECT_NE(__imp_GdipCreateSolidFill, create);
        EXPECT_NE(__imp_GdipDeleteBrush, remove);
    }
    EXPECT_EQ(__imp_GdipCreateSolidFill, create);
    EXPECT_EQ(__imp_GdipDeleteBrush, remove);

    // A later instance starts afresh.
    FailingImports again("gdiplus.dll");
    again.failCalls(1, 1, OutOfMemory);
    GpSolidFill* brush = nullptr;
    EXPECT_EQ(GdipCreateSolidFill(0xFF000000, &brush), OutOfMemory);
    // The count starts again at 1 for the new instance.
    EXPECT_EQ(again.calls(), 1u);
    EXPECT_EQ(again.failures(), 1u);
}

} // namespace
