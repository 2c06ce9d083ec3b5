#include <gtest/gtest.h>
#include "parameters.h"
TEST(Smoke, Builds) { EXPECT_EQ(vk::normalizedToPlain(vk::kInput, 0.5), 0.0f); }
