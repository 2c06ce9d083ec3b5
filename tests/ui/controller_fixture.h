// A controller initialised under a host application of its own, with a
// component handler that records every edit the controller sends to the host;
// released after each test.
#pragma once

#include <gtest/gtest.h>

#include "controller.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "recording_handler.h"

class ControllerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = new Steinberg::Vst::HostApplication;
        controller = new vk::Controller;
        handler.controller = controller;
        ASSERT_EQ(controller->initialize(host), Steinberg::kResultOk);
        ASSERT_EQ(controller->setComponentHandler(&handler), Steinberg::kResultOk);
    }
    void TearDown() override
    {
        controller->terminate();
        EXPECT_EQ(handler.refs, 1u) << "the controller kept the handler";
        controller->release();
        host->release();
    }

    Steinberg::Vst::HostApplication* host = nullptr;
    vk::Controller* controller = nullptr;
    RecordingHandler handler;
};
