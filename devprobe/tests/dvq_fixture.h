// A query context against agents of the test's own on loopback addresses.
// The platform's clock stands still; a simulated Sleep and the agents move
// it, so that waits for answers cost no time.
#pragma once

#include "dvq.h"
#include "netcomm.h"

#include <platform/control.h>
#include <platform_test.h>

namespace vorn::testing {

class DvqAgentTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    ctl::SetTickCount(1'000'000);
    ctl::SetSleepSimulated(true);
    ASSERT_EQ(0, DVQInit(&context_));
    nql_log_clear();
  }
  void TearDown() override {
    DVQUnInit(context_);
    PlatformTest::TearDown();
  }
  CDVQQueryContext* context_ = nullptr;
};

}  // namespace vorn::testing
