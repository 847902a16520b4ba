// The extended-attribute lists an archive can carry, in both layouts.
//
// Input: the first byte chooses whether the rest is read as the stored list
// (FEALIST, as member data) or as the system's list (FEA2LIST).  What must
// hold: a list that is accepted converts to the other layout and back to
// the same list, and the system list made from a stored list is accepted by
// every reader of that layout.  (Flags are not kept by this host, so the
// first trip may change them; from then on the list is stable.)
#include <cstdint>
#include <string>
#include <vector>

#include "decode_check.h"
#include "ea.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool stored = (data[0] & 1) == 0;
  ea_bytes input(data + 1, data + size);
  std::string why;
  ea_bytes fea2;
  if (stored) {
    if (!fealist_to_fea2list(input.data(), input.size(), fea2, why)) return 0;
  } else {
    ea_bytes list;
    if (!fea2list_to_fealist(input, list, why)) return 0;
    if (!fealist_to_fea2list(list.data(), list.size(), fea2, why))
      fuzz::broken("a stored list made from a system list is refused");
  }
  std::vector<host::ExtAttr> eas;
  if (!fea2list_to_eas(fea2, eas, why)) fuzz::broken("a converted system list is refused");
  ea_bytes back;
  if (!fea2list_to_fealist(fea2, back, why)) fuzz::broken("a converted system list is refused");
  ea_bytes again, back2;
  if (!fealist_to_fea2list(back.data(), back.size(), again, why) ||
      !fea2list_to_fealist(again, back2, why) || back2 != back)
    fuzz::broken("a list does not survive a second trip through both layouts");
  return 0;
}
