#include <gtest/gtest.h>
#include "protocol/FrameCodec.h"
TEST(Smoke, Builds) { EXPECT_EQ(vesko::kMaxPayload, 12785u); }
