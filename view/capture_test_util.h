// Standard output or standard error captured for a stretch of a test.  The
// capture ends when text() is called or, at the latest, when the object
// goes out of scope: a test that stops early (a failed ASSERT, an
// exception) does not leave the stream captured, which would make the next
// test's capture abort the whole test run.
#pragma once

#include <gtest/gtest.h>

#include <string>

class CapturedOutput {
 public:
  enum Stream { STDOUT, STDERR };

  explicit CapturedOutput(Stream stream) : stream_(stream) {
    if (stream_ == STDOUT)
      testing::internal::CaptureStdout();
    else
      testing::internal::CaptureStderr();
  }
  ~CapturedOutput() {
    if (open_) text();
  }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  // Ends the capture and returns what was written meanwhile.
  std::string text() {
    open_ = false;
    return stream_ == STDOUT ? testing::internal::GetCapturedStdout()
                             : testing::internal::GetCapturedStderr();
  }

 private:
  Stream stream_;
  bool open_ = true;
};
