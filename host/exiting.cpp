// The exit routine: registered clean-up that runs once, at normal exit or
// when SIGINT, SIGTERM or SIGHUP ends the program; and what main() does with
// a Fatal.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "host.h"
#include "host_fatal.h"

namespace host {

static std::vector<std::function<void()>> exit_routines;
static bool handlers_installed = false;
static volatile sig_atomic_t ending_by_signal = 0;

void run_exit_routines() {
  // Taken out first, so a routine that ends the program (or a signal in
  // the middle) never runs one twice.
  std::vector<std::function<void()>> todo;
  todo.swap(exit_routines);
  for (auto it = todo.rbegin(); it != todo.rend(); ++it) (*it)();
}

static void at_exit_handler() { run_exit_routines(); }

static void on_signal(int sig) {
  if (!ending_by_signal) {
    ending_by_signal = 1;
    run_exit_routines();
  }
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);
}

static void install_handlers() {
  handlers_installed = true;
  std::atexit(at_exit_handler);
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sigaddset(&sa.sa_mask, SIGINT);
  sigaddset(&sa.sa_mask, SIGTERM);
  sigaddset(&sa.sa_mask, SIGHUP);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;  // e.g. started with nohup
    sigaction(sig, &sa, nullptr);
  }
}

void add_exit_routine(std::function<void()> routine) {
  if (!handlers_installed) install_handlers();
  exit_routines.push_back(std::move(routine));
}

int report_fatal(const Fatal& e) {
  if (*e.what()) {
    std::fprintf(stderr, "%s\n", e.what());
    std::fflush(stderr);
  }
  return e.status;
}

}  // namespace host
