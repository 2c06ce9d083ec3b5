// A controller initialised under a host application of its own, released
// after each test.
#pragma once

#include <gtest/gtest.h>

#include "controller.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

class ControllerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = new Steinberg::Vst::HostApplication;
        controller = new vk::Controller;
        ASSERT_EQ(controller->initialize(host), Steinberg::kResultOk);
    }
    void TearDown() override
    {
        controller->terminate();
        controller->release();
        host->release();
    }

    Steinberg::Vst::HostApplication* host = nullptr;
    vk::Controller* controller = nullptr;
};
