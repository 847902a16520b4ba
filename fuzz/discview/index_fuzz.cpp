// An index file read from arbitrary bytes: the entry name under the bar at
// every head line, the header directory the global index finds above it,
// and the full path each name resolves to, in a directory index, below a
// header of the global index and on a Rock Ridge disc.
//
// What must hold: names fit their buffer and hold no slash; a header
// directory fits 80 characters and begins (and, when longer than one
// character, ends) with a backslash; a resolved path fits its buffer and
// stays on the index's drive unless the name itself is a full path.
#include <cstring>
#include <string>
#include <vector>

#include "config.h"
#include "file.h"
#include "scratch_disc.h"
#include "stflindx.h"

namespace {

void check_path(const char* path, const char* name) {
  size_t n = strlen(path);
  if (n >= NAME_BUF) fuzz::broken("a resolved path longer than its buffer");
  bool full = strlen(name) >= 3 && name[1] == ':' && name[2] == '\\';
  if (n > 0 && !full && strncmp(path, "R:", 2) != 0) fuzz::broken("a path left the drive");
}

void resolve(const std::string& dir, const std::string& name) {
  ResolvedName entry = construct_path(dir, name);
  check_path(entry.path.c_str(), entry.name.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::ScratchDisc& disc = fuzz::scratch();
  disc.write("GAMES/00_index.txt", data, size);
  config_reset();
  config.cdrom_drive = 'R';
  std::vector<long> offsets = {0, long(size), long(size / 2)};
  for (size_t i = 0; i < size && offsets.size() < 300; i++)
    if (data[i] == '\n') offsets.push_back(long(i + 1));
  try {
    open_file("R:\\GAMES\\00_index.txt");
    for (long off : offsets) {
      std::string word = get_nextword(off);
      if (word.size() >= NAME_BUF) fuzz::broken("a name as long as a name buffer");
      if (word.find('/') != std::string::npos) fuzz::broken("a slash left in a name");
      HeaderDir header = back_search_dirname(off);
      if (header.too_long && !header.path.empty()) fuzz::broken("a too long header with a path");
      std::string hdr = header.path;
      if (hdr.size() >= 80) fuzz::broken("a header directory longer than 79 characters");
      if (!hdr.empty() && (hdr[0] != '\\' || (hdr.size() > 1 && hdr.back() != '\\')))
        fuzz::broken("a header directory without its backslashes");
      config.rockridge_disc = FALSE;
      resolve("R:\\GAMES\\00_index.txt", word);
      resolve("R:" + hdr, word);
      resolve("R:", word);
      config.rockridge_disc = TRUE;
      resolve("R:\\GAMES\\00_index.txt", word);
    }
  } catch (const ProgramExit&) {
  }
  close_file();
  return 0;
}
