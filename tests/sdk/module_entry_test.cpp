/*
 * Loads the fixture DLL again for every test, looks up the entry points InitDll and ExitDll and
 * the fixture's counter exports, and checks three things: the module hooks run only when the
 * entry's load count goes from zero to one and back to zero, an unmatched exit leaves that count
 * alone, and the recorded instance handle is the DLL's own. SetUp must resolve every function
 * pointer before a test body calls one. TearDown frees the library, so each test starts from a
 * fresh load whose counters are back at zero.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// The fixture's path as the build wrote it; a Unix path under Wine is reached
// through drive Z:, which Wine maps to the file system root.
std::wstring fixturePath ()
{
    const std::string built = VK_MODULE_ENTRY_FIXTURE;
    // A path that starts with '/' gets the drive prefix and any other path gets none; for example
    // /tmp/f.dll becomes Z:\tmp\f.dll.
    std::wstring path = built.front () == '/' ? L"Z:" : L"";
    for (char c : built)
        path += c == '/' ? L'\\' : static_cast<wchar_t> (static_cast<unsigned char> (c));
    return path;
}

using EntryFunction = bool (*) ();
using CountFunction = int (*) ();
using HandleFunction = void* (*) ();

// Each test gets its own handle to the fixture and typed pointers to its exports, all taken from
// that one loaded module.
class ModuleEntryTest : public ::testing::Test
{
protected:
    void SetUp () override
    {
        module = LoadLibraryW (fixturePath ().c_str ());
        // GetLastError goes into the failure message so the reason the load failed is shown; a
        // fatal failure here skips the test body.
        ASSERT_NE (module, nullptr) << "LoadLibraryW error " << GetLastError ();
        initDll = function<EntryFunction> ("InitDll");
        exitDll = function<EntryFunction> ("ExitDll");
        initModuleCalls = function<CountFunction> ("fixtureInitModuleCalls");
        deinitModuleCalls = function<CountFunction> ("fixtureDeinitModuleCalls");
        // All four exports must resolve, because the tests call them without checking for null.
        ASSERT_TRUE (initDll && exitDll && initModuleCalls && deinitModuleCalls);
    }

    void TearDown () override
    {
        // TearDown runs even after a fatal failure in SetUp, when module may still be null.
        if (module)
            FreeLibrary (module);
    }

    template <typename F>
    F function (const char* name)
    {
        // GetProcAddress gives a FARPROC, or null for a missing export; passing it through void*
        // turns it into the requested signature.
        return reinterpret_cast<F> (reinterpret_cast<void*> (GetProcAddress (module, name)));
    }

    HMODULE module = nullptr;
    EntryFunction initDll = nullptr;
    EntryFunction exitDll = nullptr;
    CountFunction initModuleCalls = nullptr;
    CountFunction deinitModuleCalls = nullptr;
};

// Two InitDll calls run InitModule once. The first ExitDll only lowers the count, and the second
// one runs DeinitModule.
TEST_F (ModuleEntryTest, RunsTheHooksOnlyOnTheFirstLoadAndTheLastUnload)
{
    EXPECT_TRUE (initDll ());
    EXPECT_TRUE (initDll ());
    EXPECT_EQ (initModuleCalls (), 1);
    EXPECT_EQ (deinitModuleCalls (), 0);

    EXPECT_TRUE (exitDll ());
    EXPECT_EQ (deinitModuleCalls (), 0);
    EXPECT_TRUE (exitDll ());
    EXPECT_EQ (deinitModuleCalls (), 1);

    // A third ExitDll, with no load left outstanding, returns false and runs no hook.
    EXPECT_FALSE (exitDll ());
    EXPECT_EQ (deinitModuleCalls (), 1);
    EXPECT_EQ (initModuleCalls (), 1);
}

// The refused ExitDll must leave the count at zero, so that the following InitDll still counts as
// the first load and runs InitModule.
TEST_F (ModuleEntryTest, AnUnbalancedExitDoesNotSwallowTheNextLoad)
{
    EXPECT_FALSE (exitDll ());
    EXPECT_TRUE (initDll ());
    EXPECT_EQ (initModuleCalls (), 1);
    EXPECT_TRUE (exitDll ());
    EXPECT_EQ (deinitModuleCalls (), 1);
}

TEST_F (ModuleEntryTest, RecordsTheModulesOwnInstanceHandle)
{
    auto instanceHandle = function<HandleFunction> ("fixtureInstanceHandle");
    auto moduleHandle = function<HandleFunction> ("fixtureModuleHandle");
    ASSERT_TRUE (instanceHandle && moduleHandle);
    // Both ghInst and moduleHandle must equal the HMODULE that LoadLibraryW returned.
    EXPECT_EQ (instanceHandle (), static_cast<void*> (module));
    EXPECT_EQ (moduleHandle (), static_cast<void*> (module));
    // The executable's handle differs, which tells the DLL's own handle apart from the host
    // process's handle.
    EXPECT_NE (static_cast<void*> (module), static_cast<void*> (GetModuleHandleW (nullptr)));
}

} // namespace
