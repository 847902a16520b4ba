// The LZH member header, levels 0 and 1 with extended headers: the in-memory
// record, the reader, the writer, the search for the first header of an
// archive, and the path helpers member names need.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct archive_job;

// Longest name the record holds (a 260-byte field with its terminator).
constexpr size_t MEMBER_NAME_MAX = 259;

struct member_header {
  uint16_t hdr_size = 0;       // H: header bytes after offsets 0 and 1
  char method[5] = {0, 0, 0, 0, 0};
  uint32_t packed_size = 0;    // packed data only (extended headers subtracted)
  uint32_t orig_size = 0;
  uint32_t stamp = 0;          // DOS date (high half), time (low half)
  uint8_t attr = 0;            // DOS attribute bits
  std::string name;            // full name, slash-separated
  std::string dir;             // from extended header 0x02
  uint16_t crc = 0;            // CRC-16 of the original data
  uint16_t hdr_crc = 0;        // from extended header 0x00
  int32_t hdr_pos = 0;         // offset of the header's first byte
  uint32_t ext_size = 0;       // total size of the extended headers
  std::string ea_owner;        // from extended header 0x4F
  uint8_t level = 0;           // header level as read

  // Bytes the member takes in the archive, from hdr_pos.
  uint64_t span() const { return uint64_t(hdr_size) + 2 + ext_size + packed_size; }
};

// Reads the header at the stream's position.  Returns the module's one record
// (cleared and refilled by every call) or nullptr at the end marker or on
// failure (job.error is then 0, 255 after a damaged header, or the system
// error of a failed read).  On success the stream stands at the packed data.
member_header* read_member_header(archive_job& job, FILE* fp);

// Writes the header (write 1) or only moves the stream forward by its length
// (write 0).  1 on success, 0 on a write failure.
int write_member_header(archive_job& job, FILE* fp, member_header& hdr, int write);

// Offset of the first member header; prints "\nFile is not an zq/2 archive.\n"
// and exits with 3 when the file holds no header at all.
int32_t find_archive_start(FILE* fp);

// 8-bit sum of the base header bytes 2 to H+1.
uint8_t header_checksum(const unsigned char* bytes, size_t count);

// Method compared without regard to case ("-LH5-").
bool method_is(const member_header& hdr, const char* method);
// Directory members: the directory bit, or the method "-lhd-".
bool is_dir_member(const member_header& hdr);

// Path helpers.  Member names are slash-separated inside the program.
std::string to_slash(std::string path);
std::string to_backslash(std::string path);
std::string dir_part(const std::string& path);   // up to and including the last slash
std::string base_name(const std::string& path);  // after the last slash (and a drive)
std::string strip_root(const std::string& path); // without drive and leading slashes
