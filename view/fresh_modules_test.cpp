// Every test starts with discview's modules as the program starts them:
// whatever a test before it left behind (a language switched on, an open
// file read with the 7-bit mask, saved screens, a configuration, mapped
// drives, the working directory) cannot change what the next one sees.
// Fixtures still set up what their tests need on top of this.
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "config.h"
#include "display.h"
#include "file.h"
#include "host.h"
#include "kb.h"
#include "language.h"
#include "plaindir.h"
#include "stflindx.h"
#include "stlookup.h"
#include "stunzip.h"
#include "stvwfile.h"
#include "video.h"

namespace {

const std::filesystem::path start_dir = std::filesystem::current_path();

void reset_view_modules() {
  std::error_code ec;
  std::filesystem::current_path(start_dir, ec);
  host::reset_drive_map();
  config_reset();
  language_reset();
  file_reset();
  kb_reset();
  display_reset();
  video_reset();
  browser_reset();
  stvwfile_reset();
  stlookup_reset();
  stunzip_reset();
  plain_dir_reset();
}

class FreshModules : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { reset_view_modules(); }
};

const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshModules);
  return true;
}();

}  // namespace
