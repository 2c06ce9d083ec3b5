// Runs as its own program, with the counting allocator: the controller's
// initialize under every allocation that can fail.
#include <gtest/gtest.h>

#include "controller.h"
#include "counting_allocator.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using vk_test::allocations;
using vk_test::Counting;

// A parameter that cannot be had leaves no parameter and no host context
// behind, so the host may try again.
TEST(ControllerOutOfMemory, InitializeRefusesAndCanBeRepeated)
{
    HostApplication host;
    long needed = 0;
    {
        auto* controller = new vk::Controller;
        {
            Counting c;
            ASSERT_EQ(controller->initialize(&host), kResultOk);
            needed = allocations.load();
        }
        controller->terminate();
        controller->release();
    }
    ASSERT_GE(needed, 12) << "one object per parameter at least";
    for (long failing = 1; failing <= needed; ++failing) {
        SCOPED_TRACE(failing);
        auto* controller = new vk::Controller;
        tresult result = kResultOk;
        {
            Counting c(failing);
            result = controller->initialize(&host);
        }
        EXPECT_EQ(result, kOutOfMemory);
        EXPECT_EQ(controller->getParameterCount(), 0);
        EXPECT_EQ(controller->getHostContext(), nullptr);
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        EXPECT_EQ(controller->getParameterCount(), 12);
        EXPECT_NE(controller->getParameterObject(13), nullptr);
        controller->terminate();
        controller->release();
    }
}

} // namespace
