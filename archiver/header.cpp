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
#include "fatal.h"
#include "zq32.h"

namespace {

member_header current;  // the one record read_member_header fills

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

// The damaged-header warning with the name bytes of the header buffer; the
// archive is treated as ended here.
member_header* grunged(archive_job& job, const std::vector<unsigned char>& buf) {
  size_t name_len = buf.size() > 21 ? buf[21] : 0;
  size_t n = 0;
  while (n < name_len && 22 + n < buf.size() && n < 74 && buf[22 + n] != 0) n++;
  std::printf("**** WARNING: grunged header **** : %.*s\x07\n", int(n),
              n ? reinterpret_cast<const char*>(&buf[22]) : "");
  job.error = 255;
  return nullptr;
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

// ------------------------------------------------------------ path helpers

std::string to_slash(std::string path) {
  for (auto& c : path)
    if (c == '\\') c = '/';
  return path;
}

std::string to_backslash(std::string path) {
  for (auto& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string dir_part(const std::string& path) {
  auto p = path.find_last_of("/\\");
  if (p == std::string::npos) {
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
      return path.substr(0, 2);
    return "";
  }
  return path.substr(0, p + 1);
}

std::string base_name(const std::string& path) {
  auto p = path.find_last_of("/\\");
  if (p != std::string::npos) return path.substr(p + 1);
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
    return path.substr(2);
  return path;
}

std::string strip_root(const std::string& path) {
  size_t i = 0;
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
    i = 2;
  while (i < path.size() && (path[i] == '/' || path[i] == '\\')) i++;
  return path.substr(i);
}

// ----------------------------------------------------------------- methods

bool method_is(const member_header& hdr, const char* method) {
  for (int i = 0; i < 5; i++)
    if (std::toupper(static_cast<unsigned char>(hdr.method[i])) !=
        std::toupper(static_cast<unsigned char>(method[i])))
      return false;
  return true;
}

bool is_dir_member(const member_header& hdr) {
  return (hdr.attr & 0x10) != 0 || method_is(hdr, "-lhd-");
}

uint8_t header_checksum(const unsigned char* bytes, size_t count) {
  unsigned sum = 0;
  for (size_t i = 0; i < count; i++) sum += bytes[i];
  return uint8_t(sum);
}

// ----------------------------------------------------------------- reading

member_header* read_member_header(archive_job& job, FILE* fp) {
  current = member_header{};
  member_header& h = current;
  long pos = std::ftell(fp);
  h.hdr_pos = int32_t(pos);

  int c = std::fgetc(fp);
  if (c == EOF || c == 0) {
    // The end marker, or an archive without one: the end either way.
    if (c == EOF && std::ferror(fp)) job.error = errno;
    return nullptr;
  }
  unsigned H = unsigned(c);
  std::vector<unsigned char> buf(H + 2);
  buf[0] = uint8_t(H);
  errno = 0;
  if (std::fread(buf.data() + 1, 1, H + 1, fp) != H + 1) {
    job.error = errno;
    return nullptr;
  }
  if (header_checksum(buf.data() + 2, H) != buf[1])
    return grunged(job, buf);

  // Offsets up to the name length must exist, and the name and its CRC must
  // fit in what the header announced.
  if (H < 22) return grunged(job, buf);
  unsigned N = buf[21];
  if (N + 22 > H) return grunged(job, buf);

  h.hdr_size = uint16_t(H);
  std::memcpy(h.method, buf.data() + 2, 5);
  h.packed_size = get32(&buf[7]);
  h.orig_size = get32(&buf[11]);
  h.stamp = get32(&buf[15]);
  h.attr = buf[19];
  h.level = buf[20];
  std::string base_name_text(reinterpret_cast<const char*>(&buf[22]), N);
  h.crc = get16(&buf[22 + N]);

  std::string long_name;
  bool have_long_name = false;
  bool follow = H >= N + 25 && (h.level == 1 || buf[24 + N] == 'M');
  if (follow) {
    uint16_t running = crc_of(0, buf.data(), H + 2);
    uint32_t S = get16(&buf[H]);
    while (S != 0) {
      if (S < 3 || S > h.packed_size) return grunged(job, buf);
      h.packed_size -= S;
      h.ext_size += S;
      std::vector<unsigned char> block(S);
      errno = 0;
      if (std::fread(block.data(), 1, S, fp) != S) {
        job.error = errno;
        return nullptr;
      }
      const unsigned char* data = block.data() + 1;
      size_t dlen = S - 3;
      switch (block[0]) {
        case 0x00:
          if (dlen >= 2) {
            h.hdr_crc = get16(data);
            block[1] = block[2] = 0;
          }
          break;
        case 0x01:
          long_name = ext_text(data, dlen, false);
          have_long_name = true;
          if (long_name.size() > MEMBER_NAME_MAX) return grunged(job, buf);
          break;
        case 0x02:
          h.dir = ext_text(data, dlen, true);
          if (h.dir.size() > MEMBER_NAME_MAX) return grunged(job, buf);
          break;
        case 0x4F:
          h.ea_owner = ext_text(data, dlen, false);
          if (h.ea_owner.size() > MEMBER_NAME_MAX) return grunged(job, buf);
          break;
        default:
          std::printf("Unknown extended header type %d\n", block[0]);
          break;
      }
      running = crc_of(running, block.data(), S);
      S = get16(&block[S - 2]);
    }
    if (h.hdr_crc != 0 && h.hdr_crc != running)
      std::printf("Extended header crc check failed (%04x/%04x)!\n", running, h.hdr_crc);
  }

  h.name = have_long_name ? long_name : base_name_text;
  if (!h.dir.empty()) h.name = h.dir + "/" + h.name;
  if (h.name.size() > MEMBER_NAME_MAX) return grunged(job, buf);
  h.name = to_slash(h.name);
  return &h;
}

// ------------------------------------------------------ finding the start

int32_t find_archive_start(FILE* fp) {
  unsigned char first[284];
  std::rewind(fp);
  size_t got = std::fread(first, 1, sizeof first, fp);
  if (got >= 5 && first[2] == '-' && std::tolower(first[3]) == 'l' && std::tolower(first[4]) == 'h')
    return 0;
  // An archive whose every member was deleted is its end marker alone.
  if (got == 1 && first[0] == 0) {
    std::rewind(fp);
    return 0;
  }

  // Scan for "-lh".  A candidate is taken when the bytes before it form a
  // base header with a valid checksum; when none does, the first "-lh" found
  // is used (its header is then reported as damaged).
  std::rewind(fp);
  long first_hit = -1;
  long pos = 0;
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
    long start = pos - 5;
    if (start < 0) continue;
    if (first_hit < 0) first_hit = start;
    unsigned char h[257];
    std::fseek(fp, start, SEEK_SET);
    size_t got_h = std::fread(h, 1, 2, fp);
    unsigned H = h[0];
    bool valid = got_h == 2 && H >= 22 && std::fread(h + 2, 1, H, fp) == H &&
                 header_checksum(h + 2, H) == h[1] && h[20] <= 1 && unsigned(h[21]) + 22 <= H;
    if (valid) {
      std::fseek(fp, start, SEEK_SET);
      return int32_t(start);
    }
    std::fseek(fp, pos, SEEK_SET);
  }
  if (first_hit >= 0) {
    std::fseek(fp, first_hit, SEEK_SET);
    return int32_t(first_hit);
  }
  std::printf("\nFile is not an zq/2 archive.\n");
  std::fflush(stdout);
  fatal_exit(3);
}

// ----------------------------------------------------------------- writing

int write_member_header(archive_job& job, FILE* fp, member_header& hdr, int write) {
  std::string stored = hdr.dir.empty() ? hdr.name : base_name(hdr.name);
  std::string long_name;
  if (stored.size() > 64) {
    if (hdr.dir.empty()) {
      hdr.dir = dir_part(hdr.name);
      if (!hdr.dir.empty() && hdr.dir.back() == '/') hdr.dir.pop_back();
    }
    stored = base_name(hdr.name);
    if (stored.size() > 64) {
      long_name = stored;
      stored = "LongName.OS2";
    }
  }
  stored = to_backslash(stored);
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
  if (!hdr.dir.empty()) add_ext(0x02, to_slash(hdr.dir));
  // The bare file name: other programs would keep a final 0xFF as part of it.
  if (!long_name.empty()) {
    std::vector<unsigned char> b;
    b.push_back(0x01);
    b.insert(b.end(), long_name.begin(), long_name.end());
    ext.push_back(std::move(b));
  }
  if (job.ea_member) {
    std::string owner = job.opt.subdirs ? strip_root(to_slash(job.ea_owner)) : base_name(job.ea_owner);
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
