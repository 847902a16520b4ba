// cdrom.cfg read from arbitrary bytes, then asked what the screens ask it:
// programs by extension, the disc number, another disc of the set.
//
// What must hold: every text field of the record is terminated within its
// size, UNZIP_ROOT has at most 8 characters, every extension 1 to 4, and
// the tables hold as many records as they claim.
#include <cstring>

#include "config.h"
#include "language.h"
#include "scratch_disc.h"

namespace {

template <size_t N>
void check_text(const char (&field)[N]) {
  if (strnlen(field, N) >= N) fuzz::broken("a text field is not terminated");
}

void check_table(const std::vector<PROG_PATHS>& table) {
  for (const PROG_PATHS& rec : table) {
    check_text(rec.ext);
    check_text(rec.prog);
    size_t n = strlen(rec.ext);
    if (n < 1 || n > 4) fuzz::broken("an extension outside 1 to 4 characters");
  }
}

// A language the file can choose with TRANS_DIR "\lang" and LANGUAGE German.
const char kTrn[] =
    "LANGUAGE \"German\" \"Deutsch\"\n"
    "\"Loading config file...\\n\"\n"
    "\"Lade Konfiguration...\\n\"\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::ScratchDisc& disc = fuzz::scratch();
  static bool once = [&] {
    disc.write("lang/german.trn", kTrn);
    return true;
  }();
  (void)once;
  disc.write("cdrom.cfg", data, size);
  config_reset();
  language_reset();
  try {
    load_config('R', nullptr);
  } catch (const ProgramExit&) {
    return 0;
  }
  check_text(config.DISC_TITLE);
  check_text(config.UNZIP_ROOT);
  check_text(config.UNZIP_PROG);
  check_text(config.TRANS_DIR);
  check_text(config.LOOKUP_DATABASE);
  check_text(config.GLB_INDX);
  if (strlen(config.UNZIP_ROOT) > 8) fuzz::broken("UNZIP_ROOT longer than 8 characters");
  check_table(config.uncmprs);
  check_table(config.progs);
  for (const char* name : {"R:\\A.ZIP", "x.lzh", "R:\\DOCS\\READ.DOC", "", "z"}) {
    prog_lookup(name);
    uncmprs_lookup(name);
  }
  if (get_current_disc_num() < 0) fuzz::broken("a negative disc number");
  in_another_disc("R:\\DISC2\\FOO.ZIP");
  return 0;
}
