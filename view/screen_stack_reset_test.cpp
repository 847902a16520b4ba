// Every test of the screens starts on the first screen: a test that ran out
// of keys inside a nested screen leaves saved screens behind, and whether a
// screen is the first one decides what a file that cannot be opened does.
#include <gtest/gtest.h>

#include "display.h"

namespace {

class FreshScreenStack : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { scrollview_reset_stack(); }
};

const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshScreenStack);
  return true;
}();

}  // namespace
