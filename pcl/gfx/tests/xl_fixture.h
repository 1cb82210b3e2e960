// Fixture of the PCL XL writer's tests: a Pdev whose output stream writes
// into a file of the test's system root, and readers of what was written,
// as hex bytes or as operators read back by the stream checker.
#pragma once

#include "front/pdev.h"
#include "xl/xl_writer.h"

#include <platform_test.h>

#include <cstdint>
#include <string>
#include <vector>

namespace xltest {

class XlTest : public vorn::testing::PlatformTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  Pdev* pdev() { return &pdev_; }
  XlWriter* xw() { return &pdev_.xl; }
  XlStateCache& cache() { return pdev_.xl.state; }

  // Everything written since the last Take, as bytes or as "C0 02 F8 03".
  // Take and TakeOps fail the test for an operator a printer would refuse
  // by itself.
  std::vector<std::uint8_t> TakeBytes();
  std::string Take();
  // The same bytes read as operators, one formatted line each.
  std::vector<std::string> TakeOps();

  // Makes every later write of the stream fail, or work again.
  void FailWrites(bool fail);

 private:
  Pdev pdev_{};
  std::size_t taken_ = 0;
};

}  // namespace xltest
