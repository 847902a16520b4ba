// Speed of the viewer's whole-file scans (a benchmark, not a test): the
// case-insensitive forward and reverse search, the position report's word
// and line counts (Alt-P) and the line jump (Alt-J), on one file.
//
//   bench_viewscan FILE [PATTERN]   PATTERN defaults to "\xE4", a byte that
//                                   C headers lack, so every search scans
//                                   the whole file
//   bench_viewscan --search FILE PATTERN   only the forward search (for
//                                   timing the program from outside)
//
// Each scan polls a keyboard stand-in that never aborts, as the search
// dialogue does.  The largest resident size is printed at the end: it must
// not grow with the file.
#include <sys/resource.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "file.h"

namespace {

using Clock = std::chrono::steady_clock;

int polls = 0;
int count_poll(int) {
  ++polls;
  return 0;
}

template <class F>
void timed(const char* what, int64_t size, F fn) {
  auto t0 = Clock::now();
  int64_t r = fn();
  double s = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("%-28s -> %12" PRId64 "  %7.3f s  %8.1f MB/s\n", what, r, s,
              static_cast<double>(size) / 1e6 / s);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--search") == 0) {
    open_file(argv[2]);
    int64_t r = search_file(0, argv[3], count_poll);
    std::printf("%" PRId64 "\n", r);
    close_file();
    return 0;
  }
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: bench_viewscan FILE [PATTERN] | --search FILE PATTERN\n");
    return 2;
  }
  const char* pattern = argc == 3 ? argv[2] : "\xE4";
  open_file(argv[1]);
  const int64_t size = get_filesize();
  timed("forward search", size, [&] { return search_file(0, pattern, count_poll); });
  timed("reverse search", size, [&] { return reverse_search_file(size - 1, pattern, count_poll); });
  int64_t lines = 0;
  timed("word and line counts", size, [&] {
    WordPosition at = word_position(size / 2);
    lines = at.lines;
    return at.words;
  });
  timed("line jump to the last line", size, [&] { return get_line_offset(lines - 1); });
  close_file();
  struct rusage ru {};
  getrusage(RUSAGE_SELF, &ru);
  std::printf("polls %d, largest resident size %ld KB\n", polls, ru.ru_maxrss);
  return 0;
}
