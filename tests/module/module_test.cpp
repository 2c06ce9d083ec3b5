// The built module, loaded as a host loads it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace {

using namespace Steinberg;

using EntryFn = bool (*)();
using FactoryFn = IPluginFactory* (*)();

// Processor and controller class ids, compared byte for byte with what the factory reports at
// index 0 and 1 and with the controller id that the processor names.
const unsigned char kProcessorCid[16] = {0x90, 0x2E, 0x6B, 0x3F, 0xC4, 0x81, 0x7A, 0x4D,
                                         0x9E, 0x25, 0x6B, 0x0D, 0x4C, 0x1A, 0x7F, 0x38};
const unsigned char kControllerCid[16] = {0xD2, 0x07, 0x4E, 0xA9, 0x31, 0x5C, 0x8E, 0x4B,
                                          0x86, 0xF0, 0x2D, 0x7C, 0x9B, 0x4E, 0x1A, 0x65};

// GetProcAddress answers a generic function pointer; void (*)() converts cleanly.
template <typename Fn>
Fn lookup(HMODULE module, const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Loads the module for one test and unloads it after.
class Module : public ::testing::Test {
protected:
    // A fatal assert here stops SetUp, and the test body is then skipped. TearDown still runs, so
    // it must cope with a handle that was never set.
    void SetUp() override
    {
        handle = LoadLibraryW(VK_MODULE_PATH);
        ASSERT_NE(handle, nullptr) << "LoadLibraryW error " << GetLastError();
        initDll = lookup<EntryFn>(handle, "InitDll");
        exitDll = lookup<EntryFn>(handle, "ExitDll");
        getFactory = lookup<FactoryFn>(handle, "GetPluginFactory");
        ASSERT_TRUE(initDll && exitDll && getFactory);
    }

    void TearDown() override
    {
        // The handle stays null when LoadLibraryW failed, so only a module that was actually
        // loaded is freed.
        if (handle)
            FreeLibrary(handle);
    }

    // These are set only by SetUp. Each test calls InitDll and ExitDll itself, keeping their
    // pairing visible in the test.
    HMODULE handle = nullptr;
    EntryFn initDll = nullptr;
    EntryFn exitDll = nullptr;
    FactoryFn getFactory = nullptr;
};

// Entries are counted, so two InitDll calls need two ExitDll calls before the module is fully
// left.
TEST_F(Module, InitAndExitCountLoads)
{
    EXPECT_TRUE(initDll());
    EXPECT_TRUE(initDll());
    EXPECT_TRUE(exitDll());
    EXPECT_TRUE(exitDll());
    // One more exit than entries is refused.
    EXPECT_FALSE(exitDll());
}

TEST_F(Module, FactoryInformation)
{
    ASSERT_TRUE(initDll());
    IPluginFactory* factory = getFactory();
    ASSERT_NE(factory, nullptr);
    PFactoryInfo info;
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Morvane");
    EXPECT_STREQ(info.url, "");
    EXPECT_STREQ(info.email, "");
    EXPECT_EQ(info.flags, 16);
    EXPECT_EQ(factory->release(), 0u);
    EXPECT_TRUE(exitDll());
}

TEST_F(Module, ClassEntriesInIndexOrder)
{
    ASSERT_TRUE(initDll());
    IPluginFactory* factory = getFactory();
    ASSERT_NE(factory, nullptr);
    // The two classes are the processor and its controller, checked below by index.
    ASSERT_EQ(factory->countClasses(), 2);

    PClassInfo processor;
    ASSERT_EQ(factory->getClassInfo(0, &processor), kResultOk);
    EXPECT_EQ(std::memcmp(processor.cid, kProcessorCid, 16), 0);
    EXPECT_EQ(processor.cardinality, PClassInfo::kManyInstances);
    EXPECT_STREQ(processor.category, "Audio Module Class");
    EXPECT_STREQ(processor.name, "Vreskel");

    PClassInfo controller;
    ASSERT_EQ(factory->getClassInfo(1, &controller), kResultOk);
    EXPECT_EQ(std::memcmp(controller.cid, kControllerCid, 16), 0);
    EXPECT_STREQ(controller.category, "Component Controller Class");
    EXPECT_STREQ(controller.name, "Vreskel");

    // FUnknownPtr queries IPluginFactory2 and holds a reference of its own. Clearing it before the
    // final release lets that release reach 0.
    FUnknownPtr<IPluginFactory2> factory2(factory);
    ASSERT_TRUE(factory2);
    PClassInfo2 info2;
    ASSERT_EQ(factory2->getClassInfo2(0, &info2), kResultOk);
    EXPECT_STREQ(info2.subCategories, "Fx|Distortion");
    EXPECT_EQ(info2.classFlags, 1u);
    EXPECT_STREQ(info2.vendor, "");
    EXPECT_STREQ(info2.version, "1.0.0");
    // The SDK the module is built with, as the README names it.
    EXPECT_STREQ(info2.sdkVersion, "VST 3.7.2");
    ASSERT_EQ(factory2->getClassInfo2(1, &info2), kResultOk);
    // The controller entry carries no subcategories and no class flags.
    EXPECT_STREQ(info2.subCategories, "");
    EXPECT_EQ(info2.classFlags, 0u);
    EXPECT_STREQ(info2.version, "1.0.0");
    EXPECT_STREQ(info2.sdkVersion, "VST 3.7.2");

    factory2 = nullptr;
    EXPECT_EQ(factory->release(), 0u);
    EXPECT_TRUE(exitDll());
}

// Each getFactory call adds a reference to the one factory, so the two releases return 1 and then
// 0. Afterwards, getFactory must build a new factory with the same classes and vendor.
TEST_F(Module, FactoryIsSharedUntilReleasedThenBuiltAnew)
{
    ASSERT_TRUE(initDll());
    IPluginFactory* first = getFactory();
    IPluginFactory* second = getFactory();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->countClasses(), 2);
    EXPECT_EQ(second->release(), 1u);
    EXPECT_EQ(first->release(), 0u);

    IPluginFactory* fresh = getFactory();
    ASSERT_NE(fresh, nullptr);
    ASSERT_EQ(fresh->countClasses(), 2);
    PClassInfo info;
    ASSERT_EQ(fresh->getClassInfo(0, &info), kResultOk);
    EXPECT_EQ(std::memcmp(info.cid, kProcessorCid, 16), 0);
    ASSERT_EQ(fresh->getClassInfo(1, &info), kResultOk);
    EXPECT_EQ(std::memcmp(info.cid, kControllerCid, 16), 0);
    PFactoryInfo factoryInfo;
    ASSERT_EQ(fresh->getFactoryInfo(&factoryInfo), kResultOk);
    EXPECT_STREQ(factoryInfo.vendor, "Morvane");
    EXPECT_EQ(fresh->release(), 0u);
    EXPECT_TRUE(exitDll());
}

TEST_F(Module, CreateInstanceByClassId)
{
    ASSERT_TRUE(initDll());
    IPluginFactory* factory = getFactory();
    ASSERT_NE(factory, nullptr);

    Vst::IComponent* component = nullptr;
    ASSERT_EQ(factory->createInstance(reinterpret_cast<FIDString>(kProcessorCid), Vst::IComponent::iid,
                                      reinterpret_cast<void**>(&component)),
              kResultOk);
    ASSERT_NE(component, nullptr);
    TUID controllerId;
    ASSERT_EQ(component->getControllerClassId(controllerId), kResultOk);
    EXPECT_EQ(std::memcmp(controllerId, kControllerCid, 16), 0);
    // Querying IAudioProcessor adds a reference. The query is cleared first, so the component's
    // own release then reaches 0.
    FUnknownPtr<Vst::IAudioProcessor> processor(component);
    ASSERT_TRUE(processor);
    EXPECT_EQ(processor->getLatencySamples(), 164u);
    processor = nullptr;
    EXPECT_EQ(component->release(), 0u);

    Vst::IEditController* controller = nullptr;
    ASSERT_EQ(factory->createInstance(reinterpret_cast<FIDString>(kControllerCid), Vst::IEditController::iid,
                                      reinterpret_cast<void**>(&controller)),
              kResultOk);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->release(), 0u);

    // An unknown class, and an interface the processor does not answer.
    unsigned char unknown[16] = {1, 2, 3};
    // none starts non-null so the test can see that a failed createInstance writes nullptr into
    // it.
    void* none = &unknown;
    EXPECT_EQ(factory->createInstance(reinterpret_cast<FIDString>(unknown), Vst::IComponent::iid, &none),
              kNoInterface);
    EXPECT_EQ(none, nullptr);
    none = &unknown;
    EXPECT_EQ(factory->createInstance(reinterpret_cast<FIDString>(kProcessorCid), Vst::IEditController::iid,
                                      &none),
              kNoInterface);
    EXPECT_EQ(none, nullptr);

    // Objects do not hold the factory.
    EXPECT_EQ(factory->release(), 0u);
    // This balances the single InitDll call, leaving the module for TearDown to free.
    EXPECT_TRUE(exitDll());
}

} // namespace
