// The member header reader walked over an arbitrary archive: from the first
// header (found as zq32 finds it behind a self-extracting program) member by
// member to the end marker, a damaged header or the end of the file.
//
// What must hold: a header that is accepted leaves the stream at its packed
// data, right behind its base and extended headers; its name fits the
// record and is slash-separated; its hdr_pos is where it was read.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "decode_check.h"
#include "header.h"
#include "zq32.h"

namespace {

// find_archive_start ends the program when the file holds no header at all
// (no method at offset 2, no "-lh" with room for a header's first two bytes
// before it); only files it can start on are handed to it.
bool has_header_mark(const uint8_t* data, size_t size) {
  if (size < 5) return false;
  if (data[2] == '-' && (data[3] | 0x20) == 'l' && (data[4] | 0x20) == 'h') return true;
  return memmem(data + 2, size - 2, "-lh", 3) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || !has_header_mark(data, size)) return 0;
  std::vector<unsigned char> file(data, data + size);
  FILE* fp = fmemopen(file.data(), file.size(), "rb");
  archive_job job;
  int32_t start = find_archive_start(fp);
  if (start < 0 || size_t(start) >= size) fuzz::broken("archive start outside the file");
  std::fseek(fp, start, SEEK_SET);
  for (int members = 0; members < 1000; members++) {
    long at = std::ftell(fp);
    member_header* h = read_member_header(job, fp);
    if (!h) break;
    if (h->hdr_pos != at) fuzz::broken("hdr_pos is not where the header was read");
    if (uint64_t(std::ftell(fp)) != uint64_t(at) + h->hdr_size + 2 + h->ext_size)
      fuzz::broken("stream not at the packed data after the header");
    if (h->name.size() > MEMBER_NAME_MAX) fuzz::broken("name longer than the record holds");
    if (h->name.find('\\') != std::string::npos) fuzz::broken("backslash left in a name");
    if (h->dir.size() > MEMBER_NAME_MAX || h->ea_owner.size() > MEMBER_NAME_MAX)
      fuzz::broken("extended-header text longer than the record holds");
    if (uint64_t(at) + h->span() > size) break;  // the data runs past the end
    std::fseek(fp, long(h->packed_size), SEEK_CUR);
  }
  std::fclose(fp);
  return 0;
}
