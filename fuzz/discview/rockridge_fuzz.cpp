// Rock Ridge name translation through a "00_trans.tbl" read from arbitrary
// bytes.  Input: the long-name path up to the first line feed, then the
// table.  The same table stands in R:\rr and in R:\rr\SUB, so a path of two
// components reaches the second table when the first maps to SUB.
//
// What must hold: the name handed in is not changed; a translated result
// fits the 80-character buffer and starts with the base directory; the base
// directory with or without its trailing backslash gives the same result.
#include <cstring>
#include <string>

#include "rockridg.h"
#include "scratch_disc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::ScratchDisc& disc = fuzz::scratch();
  const uint8_t* nl = static_cast<const uint8_t*>(memchr(data, '\n', size));
  if (!nl) return 0;
  std::string name(reinterpret_cast<const char*>(data), size_t(nl - data));
  if (name.find('\0') != std::string::npos) return 0;  // a C string from an index
  const uint8_t* table = nl + 1;
  size_t table_size = size - size_t(table - data);
  disc.write("rr/00_trans.tbl", table, table_size);
  disc.write("rr/SUB/00_trans.tbl", table, table_size);

  const std::string before = name;
  auto r1 = get_real_filename("R:\\rr", name.c_str());
  if (name != before) fuzz::broken("the name handed in was changed");
  auto r2 = get_real_filename("R:\\rr\\", name.c_str());
  if (r1 != r2) fuzz::broken("a trailing backslash on the base directory changes the result");
  if (r1) {
    if (r1->size() > 79) fuzz::broken("the result does not fit 80 characters");
    if (r1->compare(0, 6, "R:\\rr\\") != 0) fuzz::broken("the result leaves the base");
  }
  return 0;
}
