// Counted stream copy through one 16384-byte buffer.
#include "fcopy.h"

#include <cerrno>
#include <vector>

#include "crc.h"

// Copies chunks of up to FCOPY_BUFFER bytes until a read comes back short, including the zero-byte
// pass once count is reached. Returns 1, or 0 with errno set to the first read or write error.
int fcopy_bytes(FILE* dest, FILE* src, uint32_t count, uint16_t* crc) {
  std::vector<unsigned char> buffer(FCOPY_BUFFER);
  if (crc) *crc = 0;
  errno = 0;
  uint32_t remaining = count;
  int failed = 0;
  size_t got;
  do {
    size_t want = remaining < FCOPY_BUFFER ? remaining : FCOPY_BUFFER;
    got = want ? std::fread(buffer.data(), 1, want, src) : 0;
    if (got > 0) {
      if (std::fwrite(buffer.data(), 1, got, dest) != got) failed = errno ? errno : EIO;
      if (crc) *crc = crc16_update(*crc, uint16_t(got), buffer.data());
      remaining -= uint32_t(got);
    }
    if (std::ferror(src) && !failed) failed = errno ? errno : EIO;
  } while (got == FCOPY_BUFFER && !failed);
  // A short source only prints this message; the result still depends on failed alone.
  if (remaining != 0) std::printf("\nDisk full?\n");
  if (failed) errno = failed;
  return failed ? 0 : 1;
}
