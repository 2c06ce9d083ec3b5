// The built module loaded and freed again and again, as a host that scans its
// plug-ins does: each cycle must give back the heap that the module took.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <vector>

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace {

using namespace Steinberg;

using EntryFn = bool (*)();
using FactoryFn = IPluginFactory* (*)();

template <typename Fn>
Fn lookup(HMODULE module, const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// The bytes in use in every heap of the process, by a walk over their entries.
long long heapBytesInUse()
{
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
    heaps.resize(GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
    long long total = 0;
    for (HANDLE heap : heaps) {
        if (!HeapLock(heap))
            continue;
        PROCESS_HEAP_ENTRY entry = {};
        while (HeapWalk(heap, &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                total += entry.cbData;
        }
        HeapUnlock(heap);
    }
    return total;
}

// One host's life with the module: load, enter, make and drop one processor
// and one controller, leave, free.
void loadUseAndFree()
{
    const HMODULE module = LoadLibraryW(VK_MODULE_PATH);
    ASSERT_NE(module, nullptr) << "LoadLibraryW error " << GetLastError();
    const auto initDll = lookup<EntryFn>(module, "InitDll");
    const auto exitDll = lookup<EntryFn>(module, "ExitDll");
    const auto getFactory = lookup<FactoryFn>(module, "GetPluginFactory");
    ASSERT_TRUE(initDll && exitDll && getFactory);
    ASSERT_TRUE(initDll());
    IPluginFactory* factory = getFactory();
    ASSERT_NE(factory, nullptr);
    for (int32 index = 0; index < factory->countClasses(); ++index) {
        PClassInfo info;
        ASSERT_EQ(factory->getClassInfo(index, &info), kResultOk);
        FUnknown* object = nullptr;
        ASSERT_EQ(factory->createInstance(info.cid, FUnknown::iid, reinterpret_cast<void**>(&object)), kResultOk);
        EXPECT_EQ(object->release(), 0u);
    }
    EXPECT_EQ(factory->release(), 0u);
    EXPECT_TRUE(exitDll());
    ASSERT_TRUE(FreeLibrary(module));
}

TEST(ModuleReload, EachLoadGivesItsHeapBack)
{
    // The first cycles fill caches of the loader and the runtime that stay
    // for the life of the process.
    for (int i = 0; i < 3; ++i)
        ASSERT_NO_FATAL_FAILURE(loadUseAndFree());

    constexpr int kCycles = 40;
    const long long before = heapBytesInUse();
    for (int i = 0; i < kCycles; ++i)
        ASSERT_NO_FATAL_FAILURE(loadUseAndFree());
    const long long perLoad = (heapBytesInUse() - before) / kCycles;
    std::printf("heap left behind per load: %lld bytes\n", perLoad);
    // The runtime's emergency exception pool alone is 74,752 bytes. What stays
    // (under 1 KB) is the lock and condition that the runtime makes for guarded
    // statics on their first use and keeps out of anyone's reach.
    EXPECT_LT(perLoad, 4096);
}

} // namespace
