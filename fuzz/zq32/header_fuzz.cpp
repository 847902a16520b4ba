// The member header reader walked over an arbitrary archive: from the first
// header (found as zq32 finds it behind a self-extracting program) member by
// member, at every header level, to the end marker, a damaged header or
// the end of the file.
//
// What must hold: a header that is accepted leaves the stream at its packed
// data, right behind its headers; its name fits the record and is
// slash-separated; its hdr_pos is where it was read; the commands' wrapper
// accepts the same member with the same extent (its names are made
// readable, so they may differ).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "decode_check.h"
#include "fatal.h"
#include "header.h"
#include "zq32.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<unsigned char> file(data, data + size);
  FILE* fp = fmemopen(file.data(), file.size(), "rb");
  int64_t start = 0;
  try {
    start = find_archive_start(fp);
  } catch (const FatalError&) {  // no header anywhere: "not an archive"
    std::fclose(fp);
    return 0;
  }
  if (start < 0 || uint64_t(start) >= size) fuzz::broken("archive start outside the file");
  std::fseek(fp, long(start), SEEK_SET);
  for (int members = 0; members < 1000; members++) {
    long at = std::ftell(fp);
    member_header h;
    HeaderResult r = read_header(fp, h);
    if (r.status != HeaderStatus::member) break;
    if (h.hdr_pos != at) fuzz::broken("hdr_pos is not where the header was read");
    uint64_t headers = h.span() - h.packed_size;
    if (uint64_t(std::ftell(fp)) != uint64_t(at) + headers)
      fuzz::broken("stream not at the packed data after the header");
    if (h.name.size() > MEMBER_NAME_MAX) fuzz::broken("name longer than the record holds");
    if (h.name.find('\\') != std::string::npos) fuzz::broken("backslash left in a name");
    if (h.dir.size() > MEMBER_NAME_MAX || h.ea_owner.size() > MEMBER_NAME_MAX)
      fuzz::broken("extended-header text longer than the record holds");
    // The commands' wrapper reads the same header the same way.
    std::fseek(fp, at, SEEK_SET);
    archive_job job;
    member_header* again = read_member_header(job, fp);
    if (!again || again->span() != h.span() || again->hdr_pos != h.hdr_pos)
      fuzz::broken("read_member_header disagrees with read_header");
    if (uint64_t(at) + h.span() > size) break;  // the data runs past the end
    std::fseek(fp, long(at + h.span()), SEEK_SET);
  }
  std::fclose(fp);
  return 0;
}
