// The word lookup run against a database read from arbitrary bytes.
// Input: the word up to the first line feed (a leading "!" marks a Rock
// Ridge disc), then the database image.  The files the database lists are
// looked for on the read-only sample disc, mapped to Q:.
//
// What must hold: the run ends, resumed runs end, and every line of the
// report is a banner ("*"), a group head ("Line #"), a source line (" "),
// the note ("~") or empty: the screen over the report relies on that.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config.h"
#include "lookup.h"
#include "scratch_disc.h"

#ifndef FUZZ_SAMPLE_DISC
#error "FUZZ_SAMPLE_DISC names the sample disc"
#endif

namespace {

int keep_going(int, long) { return 0; }

void check_report(const char* text, size_t len) {
  size_t i = 0;
  while (i < len) {
    const char* line = text + i;
    const char* nl = static_cast<const char*>(memchr(line, '\n', len - i));
    size_t n = nl ? size_t(nl - line) : len - i;
    bool ok = n == 0 || line[0] == '*' || line[0] == ' ' || line[0] == '~' ||
              (n >= 6 && memcmp(line, "Line #", 6) == 0);
    if (!ok) fuzz::broken("a report line the lookup screen cannot tell apart");
    i += n + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::ScratchDisc& disc = fuzz::scratch();
  static bool once = [] {
    host::map_drive('Q', FUZZ_SAMPLE_DISC);
    return true;
  }();
  (void)once;
  const uint8_t* nl = static_cast<const uint8_t*>(memchr(data, '\n', size));
  if (!nl || nl - data > 64) return 0;
  std::string word(reinterpret_cast<const char*>(data), size_t(nl - data));
  if (word.find('\0') != std::string::npos) return 0;
  config_reset();
  config.cdrom_drive = 'Q';
  if (!word.empty() && word[0] == '!') {
    config.rockridge_disc = TRUE;
    word.erase(0, 1);
  }
  disc.write("lookup.db", nl + 1, size - size_t(nl + 1 - data));

  char* report = nullptr;
  size_t report_len = 0;
  FILE* out = open_memstream(&report, &report_len);
  WordSearch search;
  search.set_file_prefix("Q:");
  search.set_fsize_limit(2000);
  search.set_poll_func(keep_going);
  try {
    search.lk_extern_hook(out, word.c_str(), "R:\\lookup.db");
    for (int run = 0; run < 3 && search.more_occur(); run++)
      search.lk_extern_hook(out, word.c_str(), "R:\\lookup.db");
  } catch (const ProgramExit&) {
  }
  std::fclose(out);
  check_report(report, report_len);
  std::free(report);
  return 0;
}
