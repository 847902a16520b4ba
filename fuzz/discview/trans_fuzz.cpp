// A translation file read from arbitrary bytes: loaded, listed among the
// languages, and used for the program's texts, its printf formats and the
// names of translated text files.
//
// What must hold: a translated format can always be used with the
// original's arguments, and a translated file name keeps the length of the
// original.
#include <cstdio>
#include <cstring>

#include "config.h"
#include "language.h"
#include "scratch_disc.h"

namespace {

// Texts as the program hands them to tr: plain, with line feeds, with
// conversions.
const char* const kTexts[] = {"Loading config file...\n", "Press any key to continue...",
                              "choice: ", "Language changed.\n", "00_index.txt", "dirs.txt",
                              "00global.txt", ""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::ScratchDisc& disc = fuzz::scratch();
  disc.write("lang/fuzz.trn", data, size);
  config_reset();
  std::snprintf(config.TRANS_DIR, sizeof config.TRANS_DIR, "R:\\lang");
  language_reset();
  try {
    select_language("fuzz.trn");
    for (const char* text : kTexts)
      if (!tr(text)) fuzz::broken("tr returned null");
    char out[600];
    std::snprintf(out, sizeof out, tr_fmt("Drive %c: doesnt exist.\n"), 'Q');
    std::snprintf(out, sizeof out, tr_fmt("Can't find file %s\n"), "R:\\cdrom.cfg");
    std::snprintf(out, sizeof out, tr_fmt("%s, line %d ignored: %s.\n"), "R:\\cdrom.cfg", 7,
                  "why");
    std::snprintf(out, sizeof out, tr_fmt("Please insert %s disc #%d.\n\n"), "Title", 2);
    const char* name = "R:\\DOCS\\READ.txt";
    if (trans_txtfile(name).size() != std::strlen(name))
      fuzz::broken("a translated file name changed its length");
    check_filenames();
    lang_fname_lookup("German");
    get_lang_type();
    toggle_language();
    get_lang_type();
    toggle_language();
  } catch (const ProgramExit&) {
  }
  return 0;
}
