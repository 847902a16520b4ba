#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "host_test_util.h"

namespace host::testing {
namespace {

// The exit routine leaves alone a signal the run was started ignoring (as
// nohup does with SIGHUP).  These tests need the default actions, set before
// any test registers a routine, however the test binary was started.
[[maybe_unused]] const bool end_signals_default = [] {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
  return true;
}();

TEST(ExitRoutines, RunOnceInReverseOrder) {
  std::string log;
  add_exit_routine([&] { log += "1"; });
  add_exit_routine([&] { log += "2"; });
  run_exit_routines();
  run_exit_routines();
  EXPECT_EQ(log, "21");
}

// In a child process: registers a routine that appends to a file, then ends
// the way the case says.  Returns the wait status.
int child_status(const std::string& file, int how) {
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    add_exit_routine([file] { std::ofstream(file, std::ios::app) << "a"; });
    add_exit_routine([file] { std::ofstream(file, std::ios::app) << "b"; });
    if (how == 0) exit(0);
    if (how == -1) {
      run_exit_routines();  // cleaned up early, then a normal exit
      exit(4);
    }
    raise(how);
    _exit(99);  // the signal did not end the child
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(ExitRoutines, RunAtExitAndOnSignals) {
  TempDir dir;
  struct Case {
    int how;
    int exit_code;  // -1 when the child should end by the signal
  } cases[] = {{0, 0}, {-1, 4}, {SIGINT, -1}, {SIGTERM, -1}, {SIGHUP, -1}};
  for (const auto& c : cases) {
    std::string file = dir / ("log" + std::to_string(c.how + 1));
    int status = child_status(file, c.how);
    if (c.exit_code >= 0) {
      ASSERT_TRUE(WIFEXITED(status)) << c.how;
      EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
    } else {
      ASSERT_TRUE(WIFSIGNALED(status)) << c.how;
      EXPECT_EQ(WTERMSIG(status), c.how);
    }
    std::stringstream ss;
    ss << std::ifstream(file).rdbuf();
    EXPECT_EQ(ss.str(), "ba") << c.how;
  }
}

}  // namespace
}  // namespace host::testing
