// Descriptions files carry with them, read from arbitrary bytes: a
// directory's DESCRIPT.ION, the FILE_ID.DIZ text of an archive, and the
// search for FILE_ID.DIZ in an archive (a ZIP archive's directory, an LZH
// archive's members, unpacked in memory).  The first byte chooses which;
// the rest is the file.
//
// What must hold: every description is clean for an index line (no control
// character, no blank at either end or twice in a row, at most
// DESCRIPTION_MAX bytes) and cleaning it again changes nothing; names are
// filed under their key; the ZIP search finds FILE_ID.DIZ in the top
// directory or nothing; an LZH archive gives at most DIZ_READ_MAX bytes.
#include <strings.h>

#include <string>
#include <string_view>

#include "archdiz.h"
#include "descript.h"
#include "scratch_disc.h"

namespace {

void check_clean(const std::string& d) {
  if (d.size() > DESCRIPTION_MAX) fuzz::broken("a description longer than DESCRIPTION_MAX");
  for (size_t i = 0; i < d.size(); i++) {
    unsigned char c = static_cast<unsigned char>(d[i]);
    if (c < 32 || c == 127) fuzz::broken("a control character in a description");
    if (c == ' ' && (i == 0 || i + 1 == d.size() || d[i + 1] == ' '))
      fuzz::broken("a blank at an end of a description or two in a row");
  }
  if (clean_description(d) != d) fuzz::broken("cleaning a clean description changes it");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 3) {
    case 0:
      for (const auto& [key, description] : parse_descript_ion(text)) {
        if (description_key(key) != key) fuzz::broken("a name not filed under its key");
        check_clean(description);
      }
      break;
    case 1:
      check_clean(diz_description(text));
      check_clean(clean_description(text));
      break;
    default: {
      const fuzz::ScratchDisc& disc = fuzz::scratch();
      disc.write("a.zip", text.data(), text.size());
      std::string name = zip_diz_member(disc.dir() + "/a.zip");
      if (!name.empty() && strcasecmp(name.c_str(), "FILE_ID.DIZ") != 0)
        fuzz::broken("the ZIP search found another member");
      disc.write("a.lzh", text.data(), text.size());
      std::string diz = lzh_diz_text(disc.dir() + "/a.lzh");
      if (diz.size() > DIZ_READ_MAX) fuzz::broken("an LZH archive gave more than DIZ_READ_MAX");
      check_clean(diz_description(diz));
      break;
    }
  }
  return 0;
}
