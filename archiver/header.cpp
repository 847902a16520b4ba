// LZH member headers, levels 0 and 1.
//
// Base header: size H, checksum of bytes 2..H+1, method, packed size,
// original size, DOS time and date, attribute, level, name length and name,
// data CRC; level 1 adds the system byte and the size of the first extended
// header.  Extended headers are (type, data, size of the next one).
#include "header.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "crc.h"
#include "dospath.h"
#include "fatal.h"
#include "host.h"
#include "member_name.h"
#include "zq32.h"

namespace {

uint16_t get16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t get32(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void put16(std::vector<unsigned char>& v, size_t at, uint16_t x) {
  v[at] = uint8_t(x);
  v[at + 1] = uint8_t(x >> 8);
}
void put32(std::vector<unsigned char>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; i++) v[at + i] = uint8_t(x >> (8 * i));
}

uint16_t crc_of(uint16_t crc, const unsigned char* p, size_t n) {
  while (n > 0) {
    uint16_t chunk = n > 16384 ? 16384 : uint16_t(n);
    crc = crc16_update(crc, chunk, p);
    p += chunk;
    n -= chunk;
  }
  return crc;
}

// Text of a name-carrying extended header: up to the first zero byte, a
// final 0xFF removed.  With `dir_separators` every 0xFF separates directories.
std::string ext_text(const unsigned char* p, size_t n, bool dir_separators) {
  size_t len = 0;
  while (len < n && p[len] != 0) len++;
  std::string s(reinterpret_cast<const char*>(p), len);
  if (!s.empty() && static_cast<unsigned char>(s.back()) == 0xFF) s.pop_back();
  if (dir_separators) {
    for (auto& c : s)
      if (static_cast<unsigned char>(c) == 0xFF) c = '/';
    while (!s.empty() && s.back() == '/') s.pop_back();
  }
  return s;
}

}  // namespace

// ----------------------------------------------------------------- methods

bool method_is(const member_header& hdr, const char* method) {
  for (int i = 0; i < 5; i++)
    if (std::toupper(static_cast<unsigned char>(hdr.method[i])) !=
        std::toupper(static_cast<unsigned char>(method[i])))
      return false;
  return true;
}

bool is_dir_member(const member_header& hdr) {
  if (hdr.has_unix_mode && (hdr.unix_mode & 0170000) == 0040000) return true;
  // Unix programs store symbolic links as "-lhd-" members too.
  if (hdr.has_unix_mode && (hdr.unix_mode & 0170000) == 0120000) return false;
  return (hdr.attr & 0x10) != 0 || method_is(hdr, "-lhd-");
}

uint8_t header_checksum(const unsigned char* bytes, size_t count) {
  unsigned sum = 0;
  for (size_t i = 0; i < count; i++) sum += bytes[i];
  return uint8_t(sum);
}

// ----------------------------------------------------------------- reading

namespace {

uint64_t get64(const unsigned char* p) { return uint64_t(get32(p)) | (uint64_t(get32(p + 4)) << 32); }

// Longest header of level 3 taken (its size field could claim 4 GiB).
constexpr uint32_t kLevel3HeaderMax = 1u << 20;

// Windows FILETIME (100 ns since 1601) of 1970-01-01.
constexpr uint64_t kFiletime1970 = 116444736000000000ull;

// What one header read found, filled by the parser below.
class HeaderParser {
 public:
  HeaderParser(FILE* fp, member_header& h) : fp_(fp), h_(h) {}
  HeaderResult run();

 private:
  HeaderResult damaged(const std::string& name) {
    HeaderResult r;
    r.status = HeaderStatus::damaged;
    size_t n = 0;
    while (n < name.size() && n < 74 && name[n] != 0) n++;
    r.notes = notes_ + "**** WARNING: grunged header **** : " + name.substr(0, n) + "\x07\n";
    return r;
  }
  HeaderResult short_read() {
    HeaderResult r;
    r.status = HeaderStatus::read_error;
    r.error = std::ferror(fp_) ? (errno ? errno : EIO) : 0;
    return r;
  }
  bool read(unsigned char* p, size_t n) {
    errno = 0;
    return std::fread(p, 1, n, fp_) == n;
  }
  HeaderResult levels01(std::vector<unsigned char>& buf);
  HeaderResult levels23(std::vector<unsigned char>& buf);
  // Interprets one extended header (type and data); false when its data do
  // not fit its type.
  bool extended(unsigned char type, unsigned char* data, size_t len);
  HeaderResult finish();

  FILE* fp_;
  member_header& h_;
  std::string notes_;
  std::string base_name_;   // the name field of levels 0 and 1
  std::string long_name_;   // extended header 0x01
  bool have_long_name_ = false;
  bool have_utf16_name_ = false;
  std::string utf16_name_, utf16_dir_;
  bool have_utf16_dir_ = false;
  unsigned char* crc_field_ = nullptr;  // the 0x00 header's CRC bytes
  uint64_t packed64_ = 0, orig64_ = 0;  // extended header 0x42
};

HeaderResult HeaderParser::run() {
  errno = 0;
  int64_t pos = ftello(fp_);
  h_.hdr_pos = pos < 0 ? 0 : pos;
  int c = std::fgetc(fp_);
  if (c == EOF || c == 0) {
    // The end marker, or an archive without one: the end either way.
    if (c == EOF && std::ferror(fp_)) return short_read();
    return HeaderResult{};
  }
  // Every level has its level byte at offset 20 and at least 24 bytes.
  std::vector<unsigned char> buf(24);
  buf[0] = uint8_t(c);
  if (!read(buf.data() + 1, 23)) return short_read();
  h_.level = buf[20];
  if (h_.level <= 1) return levels01(buf);
  if (h_.level <= 3) return levels23(buf);
  return damaged("");
}

HeaderResult HeaderParser::levels01(std::vector<unsigned char>& buf) {
  unsigned H = buf[0];
  if (H < 22) return damaged("");
  size_t have = buf.size();
  buf.resize(H + 2);
  if (!read(buf.data() + have, buf.size() - have)) return short_read();
  unsigned N = buf[21];
  std::string shown(reinterpret_cast<const char*>(&buf[22]), std::min<size_t>(N, H - 20));
  if (header_checksum(buf.data() + 2, H) != buf[1]) return damaged(shown);
  // The name and its CRC must fit in what the header announced.
  if (N + 22 > H) return damaged(shown);

  h_.hdr_size = H;
  std::memcpy(h_.method, buf.data() + 2, 5);
  h_.packed_size = get32(&buf[7]);
  h_.orig_size = get32(&buf[11]);
  h_.stamp = get32(&buf[15]);
  h_.attr = buf[19];
  base_name_.assign(reinterpret_cast<const char*>(&buf[22]), N);
  h_.crc = get16(&buf[22 + N]);

  bool follow = H >= N + 25 && (h_.level == 1 || buf[24 + N] == 'M');
  if (follow) {
    uint16_t running = crc_of(0, buf.data(), H + 2);
    uint32_t S = get16(&buf[H]);
    bool sizes64 = false;
    while (S != 0) {
      if (S < 3 || S > h_.packed_size) return damaged(shown);
      h_.packed_size -= S;
      h_.ext_size += S;
      std::vector<unsigned char> block(S);
      if (!read(block.data(), S)) return short_read();
      if (!extended(block[0], block.data() + 1, S - 3)) return damaged(shown);
      if (block[0] == 0x42) sizes64 = true;
      if (!known_extended_type(block[0]))
        notes_ += "Unknown extended header type " + std::to_string(block[0]) + "\n";
      running = crc_of(running, block.data(), S);
      S = get16(&block[S - 2]);
    }
    if (sizes64) {
      h_.packed_size = packed64_;
      h_.orig_size = orig64_;
    }
    if (h_.hdr_crc != 0 && h_.hdr_crc != running) {
      char line[64];
      std::snprintf(line, sizeof line, "Extended header crc check failed (%04x/%04x)!\n",
                    unsigned(running), unsigned(h_.hdr_crc));
      notes_ += line;
    }
  }
  HeaderResult r = finish();
  if (r.status == HeaderStatus::damaged) return damaged(shown);
  return r;
}

HeaderResult HeaderParser::levels23(std::vector<unsigned char>& buf) {
  const bool l3 = h_.level == 3;
  const size_t fixed = l3 ? 32 : 26;
  size_t have = buf.size();
  buf.resize(fixed);
  if (!read(buf.data() + have, fixed - have)) return short_read();
  uint32_t total = l3 ? get32(&buf[24]) : get16(&buf[0]);
  uint32_t first = l3 ? get32(&buf[28]) : get16(&buf[24]);
  if (l3 && get16(&buf[0]) != 4) return damaged("");
  if (total < fixed || (l3 && total > kLevel3HeaderMax)) return damaged("");
  buf.resize(total);
  if (!read(buf.data() + fixed, total - fixed)) return short_read();

  h_.hdr_size = total;
  std::memcpy(h_.method, buf.data() + 2, 5);
  h_.packed_size = get32(&buf[7]);
  h_.orig_size = get32(&buf[11]);
  h_.unix_time = int64_t(get32(&buf[15]));
  h_.has_unix_time = true;
  h_.attr = buf[19];
  h_.crc = get16(&buf[21]);

  // The chain of extended headers lies inside the header's total size.
  const size_t next_width = l3 ? 4 : 2;
  size_t at = fixed;
  uint32_t S = first;
  unsigned char* crc_bytes = nullptr;
  bool sizes64 = false;
  while (S != 0) {
    if (S < 1 + next_width || S > total - at) return damaged(long_name_);
    crc_field_ = nullptr;
    if (!extended(buf[at], &buf[at + 1], S - 1 - next_width)) return damaged(long_name_);
    if (crc_field_) crc_bytes = crc_field_;
    if (buf[at] == 0x42) sizes64 = true;
    h_.ext_size += S;
    at += S;
    S = l3 ? get32(&buf[at - 4]) : get16(&buf[at - 2]);
  }
  if (sizes64) {
    h_.packed_size = packed64_;
    h_.orig_size = orig64_;
  }
  if (crc_bytes) {
    crc_bytes[0] = crc_bytes[1] = 0;
    if (crc_of(0, buf.data(), total) != h_.hdr_crc) return damaged(long_name_);
  }
  HeaderResult r = finish();
  if (r.status == HeaderStatus::damaged) return damaged(long_name_);
  return r;
}

bool HeaderParser::extended(unsigned char type, unsigned char* data, size_t len) {
  switch (type) {
    case 0x00:
      if (len < 2) return false;
      h_.hdr_crc = get16(data);
      crc_field_ = data;
      if (h_.level <= 1) data[0] = data[1] = 0;  // counted as zero
      return true;
    case 0x01:
      long_name_ = ext_text(data, len, false);
      have_long_name_ = true;
      return long_name_.size() <= MEMBER_NAME_MAX;
    case 0x02:
      h_.dir = ext_text(data, len, true);
      return h_.dir.size() <= MEMBER_NAME_MAX;
    case 0x3F:  // comment
    case 0x52:  // group name
    case 0x53:  // user name
      return true;
    case 0x40:
      if (len < 2) return false;
      h_.attr = data[0];
      return true;
    case 0x41: {
      if (len < 24) return false;
      uint64_t ft = get64(data + 8);  // last write
      if (ft >= kFiletime1970) {
        h_.unix_time = int64_t((ft - kFiletime1970) / 10000000);
        h_.unix_nsec = uint32_t((ft - kFiletime1970) % 10000000 * 100);
        h_.has_unix_time = true;
        h_.has_nsec = true;
      }
      return true;
    }
    case 0x42:
      if (len < 16) return false;
      packed64_ = get64(data);
      orig64_ = get64(data + 8);
      return true;
    case 0x44:
    case 0x45: {
      if (len % 2 != 0) return false;
      std::string text = utf16le_to_utf8(data, len, type == 0x45);
      if (text.size() > MEMBER_NAME_MAX) return false;
      if (type == 0x44) {
        utf16_name_ = text;
        have_utf16_name_ = true;
      } else {
        utf16_dir_ = text;
        have_utf16_dir_ = true;
      }
      return true;
    }
    case 0x4F:
      h_.ea_owner = ext_text(data, len, false);
      return h_.ea_owner.size() <= MEMBER_NAME_MAX;
    case 0x50:
      if (len < 2) return false;
      h_.unix_mode = get16(data);
      h_.has_unix_mode = true;
      return true;
    case 0x51:
      return len >= 4;
    case 0x54:
      if (len < 4) return false;
      // A Windows time stamp, when present, is the more precise one.
      if (!h_.has_nsec) {
        h_.unix_time = int64_t(get32(data));
        h_.has_unix_time = true;
      }
      return true;
    default:
      return true;  // unknown types are skipped
  }
}

HeaderResult HeaderParser::finish() {
  member_header& h = h_;
  // Names in UTF-16 are the exact ones; they come as UTF-8.
  h.name = have_utf16_name_ ? utf16_name_ : have_long_name_ ? long_name_ : base_name_;
  if (have_utf16_dir_) h.dir = utf16_dir_;
  h.name_is_utf8 = have_utf16_name_ || have_utf16_dir_;
  if (!h.dir.empty()) h.name = h.dir + "/" + h.name;
  if (h.name.size() > MEMBER_NAME_MAX) {
    HeaderResult r;
    r.status = HeaderStatus::damaged;
    return r;
  }
  h.name = host::to_slashes(h.name);
  if (h.has_unix_time) {
    host::DosDateTime dt = host::to_dos_datetime(time_t(h.unix_time));
    h.stamp = (uint32_t(dt.date) << 16) | dt.time;
  }
  HeaderResult r;
  r.status = HeaderStatus::member;
  r.notes = notes_;
  return r;
}

}  // namespace

bool known_extended_type(unsigned type) {
  switch (type) {
    case 0x00: case 0x01: case 0x02: case 0x3F: case 0x40: case 0x41: case 0x42:
    case 0x44: case 0x45: case 0x4F: case 0x50: case 0x51: case 0x52: case 0x53: case 0x54:
      return true;
    default:
      return false;
  }
}

HeaderResult read_header(FILE* fp, member_header& h) {
  h = member_header{};
  HeaderParser parser(fp, h);
  return parser.run();
}

member_header* read_member_header(archive_job& job, FILE* fp) {
  HeaderResult r = read_header(fp, job.header);
  std::fputs(r.notes.c_str(), stdout);
  switch (r.status) {
    case HeaderStatus::member:
      // The commands show, match and create names as a person reads them.
      job.header.name = readable_name(job.header.name, job.header.name_is_utf8);
      job.header.ea_owner = readable_name(job.header.ea_owner, false);
      return &job.header;
    case HeaderStatus::end:
      return nullptr;
    case HeaderStatus::damaged:
      job.error = 255;
      return nullptr;
    case HeaderStatus::read_error:
      job.error = r.error;
      return nullptr;
  }
  return nullptr;
}

// ------------------------------------------------------ finding the start

int64_t find_archive_start(FILE* fp) {
  // An archive whose first method begins with "-lh" in any case, or that
  // begins with a sound header of any level whatever its method (LArc's
  // "-lz5-"), or that is the end marker alone, starts at 0.
  unsigned char head[5];
  std::rewind(fp);
  if (std::fread(head, 1, 5, fp) == 5 && head[2] == '-' && std::tolower(head[3]) == 'l' &&
      std::tolower(head[4]) == 'h') {
    std::rewind(fp);
    return 0;
  }
  std::rewind(fp);
  member_header probe;
  HeaderResult first = read_header(fp, probe);
  if (first.status == HeaderStatus::member ||
      (first.status == HeaderStatus::end && ftello(fp) == 1)) {
    std::rewind(fp);
    return 0;
  }

  // Scan for "-lh".  A candidate is taken when the bytes before it form a
  // sound header; when none does, the first "-lh" found is used (its header
  // is then reported as damaged).
  std::rewind(fp);
  int64_t first_hit = -1;
  int64_t pos = 0;
  int matched = 0;
  int c;
  while ((c = std::fgetc(fp)) != EOF) {
    pos++;
    if (c == "-lh"[matched]) {
      matched++;
    } else {
      matched = c == '-' ? 1 : 0;
      continue;
    }
    if (matched < 3) continue;
    matched = 0;
    int64_t start = pos - 5;
    if (start < 0) continue;
    if (first_hit < 0) first_hit = start;
    fseeko(fp, start, SEEK_SET);
    if (read_header(fp, probe).status == HeaderStatus::member) {
      fseeko(fp, start, SEEK_SET);
      return start;
    }
    fseeko(fp, pos, SEEK_SET);
  }
  if (first_hit >= 0) {
    fseeko(fp, first_hit, SEEK_SET);
    return first_hit;
  }
  std::printf("\nFile is not an zq/2 archive.\n");
  std::fflush(stdout);
  fatal_exit(3);
}

// ----------------------------------------------------------------- writing

int write_member_header(archive_job& job, FILE* fp, member_header& hdr, int write) {
  std::string stored(hdr.dir.empty() ? hdr.name : host::file_name_part(hdr.name));
  std::string long_name;
  if (stored.size() > 64) {
    if (hdr.dir.empty()) {
      hdr.dir = host::dir_prefix(hdr.name);
      if (!hdr.dir.empty() && hdr.dir.back() == '/') hdr.dir.pop_back();
    }
    stored = host::file_name_part(hdr.name);
    if (stored.size() > 64) {
      long_name = stored;
      stored = "LongName.OS2";
    }
  }
  stored = host::to_backslashes(stored);
  const size_t N = stored.size();

  // Extended headers (type, data) in the order they are written.
  std::vector<std::vector<unsigned char>> ext;
  auto add_ext = [&](uint8_t type, const std::string& text) {
    std::vector<unsigned char> b;
    b.push_back(type);
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0xFF);
    ext.push_back(std::move(b));
  };
  if (!hdr.dir.empty()) add_ext(0x02, host::to_slashes(hdr.dir));
  // The bare file name: other programs would keep a final 0xFF as part of it.
  if (!long_name.empty()) {
    std::vector<unsigned char> b;
    b.push_back(0x01);
    b.insert(b.end(), long_name.begin(), long_name.end());
    ext.push_back(std::move(b));
  }
  if (job.ea_member) {
    std::string slashed = host::to_slashes(job.ea_owner);
    std::string owner(job.opt.subdirs ? host::without_root(slashed) : host::file_name_part(slashed));
    add_ext(0x4F, owner);
  }

  uint32_t packed = hdr.packed_size;
  size_t H = N + 22;
  if (!ext.empty()) {
    H += 3;
    for (auto& e : ext) packed += uint32_t(e.size() + 2);  // data + 3 with its size field
    packed += 5;                                          // the closing CRC header
  }
  std::vector<unsigned char> base(H + 2, 0);
  base[0] = uint8_t(H);
  std::memcpy(&base[2], hdr.method, 5);
  put32(base, 7, packed);
  put32(base, 11, hdr.orig_size);
  put32(base, 15, hdr.stamp);
  base[19] = hdr.attr;
  base[20] = ext.empty() ? 0 : 1;
  base[21] = uint8_t(N);
  std::memcpy(&base[22], stored.data(), N);
  put16(base, 22 + N, hdr.crc);
  if (!ext.empty()) {
    base[24 + N] = 'M';
    put16(base, 25 + N, uint16_t(ext[0].size() + 2));
  }
  base[1] = header_checksum(&base[2], H);

  // The on-disk bytes after the base header: each block followed by the
  // size of the next one, then the CRC block.
  std::vector<unsigned char> tail;
  for (size_t i = 0; i < ext.size(); i++) {
    tail.insert(tail.end(), ext[i].begin(), ext[i].end());
    uint16_t next = i + 1 < ext.size() ? uint16_t(ext[i + 1].size() + 2) : 5;
    tail.push_back(uint8_t(next));
    tail.push_back(uint8_t(next >> 8));
  }
  if (!ext.empty()) {
    size_t at = tail.size();
    tail.insert(tail.end(), {0x00, 0, 0, 0, 0});
    uint16_t crc = crc_of(0, base.data(), base.size());
    crc = crc_of(crc, tail.data(), tail.size());
    tail[at + 1] = uint8_t(crc);
    tail[at + 2] = uint8_t(crc >> 8);
  }

  if (!write) {
    return std::fseek(fp, long(base.size() + tail.size()), SEEK_CUR) == 0 ? 1 : 0;
  }
  if (std::fwrite(base.data(), 1, base.size(), fp) != base.size()) return 0;
  if (!tail.empty() && std::fwrite(tail.data(), 1, tail.size(), fp) != tail.size()) return 0;
  return 1;
}
