// The LZH member header: the in-memory record, the reader of header levels
// 0 to 3 with their extended headers, the writer (levels 0 and 1), the search
// for the first header of an archive, and the path helpers member names need.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct archive_job;

// Longest name the record holds (a 260-byte field with its terminator).
constexpr size_t MEMBER_NAME_MAX = 259;

struct member_header {
  // Levels 0 and 1: H, the header bytes after offsets 0 and 1.  Levels 2
  // and 3: the whole header, extended headers included.
  uint32_t hdr_size = 0;
  char method[5] = {0, 0, 0, 0, 0};
  uint64_t packed_size = 0;    // packed data only (extended headers subtracted)
  uint64_t orig_size = 0;
  uint32_t stamp = 0;          // DOS date (high half), time (low half)
  uint8_t attr = 0;            // DOS attribute bits
  std::string name;            // full name, slash-separated
  std::string dir;             // from extended header 0x02 (or 0x45)
  uint16_t crc = 0;            // CRC-16 of the original data
  uint16_t hdr_crc = 0;        // from extended header 0x00
  int64_t hdr_pos = 0;         // offset of the header's first byte
  uint32_t ext_size = 0;       // total size of the extended headers
  std::string ea_owner;        // from extended header 0x4F
  uint8_t level = 0;           // header level as read

  bool name_is_utf8 = false;   // the name came from UTF-16 headers (0x44/0x45)
  // The most precise modification time the header carries, when it has one
  // beyond the DOS stamp (level 2/3 time, 0x54, 0x41 with nanoseconds).
  bool has_unix_time = false;
  bool has_nsec = false;
  int64_t unix_time = 0;
  uint32_t unix_nsec = 0;
  bool has_unix_mode = false;  // extended header 0x50
  uint16_t unix_mode = 0;      // file type and permission bits

  // Bytes the member takes in the archive, from hdr_pos.
  uint64_t span() const {
    return level >= 2 ? uint64_t(hdr_size) + packed_size
                      : uint64_t(hdr_size) + 2 + ext_size + packed_size;
  }
};

// What reading a header found.
enum class HeaderStatus {
  end,         // the end marker, or the end of the file where a header would begin
  member,      // a sound header; the stream stands at its packed data
  damaged,     // a header that is not sound (checksum, header CRC, sizes, names)
  read_error,  // the file ended inside the header, or could not be read
};
struct HeaderResult {
  HeaderStatus status = HeaderStatus::end;
  int error = 0;      // read_error: the system error, 0 when the file just ended
  std::string notes;  // lines to show: warnings, or the damaged-header line
};

// Reads the header at the stream's position into `h` (levels 0 to 3) and
// prints nothing.
HeaderResult read_header(FILE* fp, member_header& h);

// Extended header types the reader interprets.
bool known_extended_type(unsigned type);

// read_header for the commands: prints the notes and returns the job's
// header record (cleared and refilled by every call), its name and owner as a
// person reads them (readable_name), or nullptr at the end marker or on
// failure (job.error is then 0, 255 after a damaged header, or the system
// error of a failed read).
member_header* read_member_header(archive_job& job, FILE* fp);

// Writes the header (write 1) or only moves the stream forward by its length
// (write 0).  1 on success, 0 on a write failure.
int write_member_header(archive_job& job, FILE* fp, member_header& hdr, int write);

// Offset of the first member header: 0 when the file begins with a sound
// header of any level, else the first "-lh" that begins one (a
// self-extracting program in front).  Prints "\nFile is not an zq/2
// archive.\n" and ends the run with 3 (FatalError) when there is none.
int64_t find_archive_start(FILE* fp);

// 8-bit sum of the base header bytes 2 to H+1.
uint8_t header_checksum(const unsigned char* bytes, size_t count);

// Method compared without regard to case ("-LH5-").
bool method_is(const member_header& hdr, const char* method);
// Directory members: the directory bit, or the method "-lhd-".
bool is_dir_member(const member_header& hdr);

// Member names are slash-separated inside the program; host/dospath.h takes
// them apart.
