// Speed and ratio of the -lh5- and -lh1- codecs (a benchmark, not a test).
//
//   bench_codecs FILE...                  pack and unpack each file with both
//                                         methods, print ratio and speed
//   bench_codecs --pack -lh5-|-lh1- IN OUT  write IN as a one-member archive
//                                         (level-0 header), for other programs
//   bench_codecs --unpack ARCHIVE         unpack every -lh5-/-lh4-/-lh1-
//                                         member to /dev/null, checking CRCs
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "codec.h"
#include "crc.h"

namespace {

using Clock = std::chrono::steady_clock;

// Wall time since t, in seconds, from the steady clock.
double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// Leaves the stream at its start; returns -1 when ftell fails.
long file_size(FILE* f) {
  std::fseek(f, 0, SEEK_END);
  long n = std::ftell(f);
  std::rewind(f);
  return n;
}

struct Method {
  const char* id;
  EncodeResult (*encode)(FILE*, FILE*, FILE*);
  DecodeResult (*decode)(FILE*, FILE*, uint32_t, uint32_t);
};

const Method kMethods[] = {{"-lh5-", lzh5_encode, lzh5_decode},
                           {"-lh1-", lzh1_encode, lzh1_decode}};

const Method* find_method(const std::string& id) {
  for (const Method& m : kMethods)
    if (id == m.id) return &m;
  // -lh4- members unpack with the -lh5- decoder.
  if (id == "-lh4-") return &kMethods[0];
  return nullptr;
}

int measure(const char* path) {
  FILE* src = std::fopen(path, "rb");
  if (!src) {
    std::perror(path);
    return 1;
  }
  long size = file_size(src);
  for (const Method& m : kMethods) {
    // Each method starts from the beginning of the same open source file.
    std::rewind(src);
    FILE* packed = std::tmpfile();
    auto t0 = Clock::now();
    EncodeResult e = m.encode(src, packed, nullptr);
    std::fflush(packed);
    double enc = seconds_since(t0);
    std::rewind(packed);
    FILE* null = std::fopen("/dev/null", "wb");
    auto t1 = Clock::now();
    DecodeResult d = m.decode(packed, null, e.packed_size, e.orig_size);
    std::fflush(null);
    double dec = seconds_since(t1);
    std::fclose(null);
    std::fclose(packed);
    double mb = double(size) / 1e6;
    // Dividing by 1 for an empty file avoids a zero divisor. A stopped encode stored the data, so
    // no CRC comparison is made for it.
    std::printf("%-40s %s %10ld -> %10u  %5.1f%%  pack %6.2f MB/s  unpack %6.2f MB/s%s%s\n", path,
                m.id, size, e.packed_size, 100.0 * e.packed_size / double(size ? size : 1),
                mb / enc, mb / dec, e.stopped ? "  (stopped: stored)" : "",
                (!e.stopped && (d.crc != e.crc || d.damaged)) ? "  CRC MISMATCH" : "");
  }
  std::fclose(src);
  return 0;
}

void put_le(std::vector<unsigned char>& b, uint32_t v, int n) {
  for (int i = 0; i < n; i++) b.push_back(uint8_t(v >> (8 * i)));
}

int pack(const Method& m, const char* in, const char* out) {
  FILE* src = std::fopen(in, "rb");
  FILE* arc = std::fopen(out, "w+b");
  if (!src || !arc) {
    std::perror("open");
    return 1;
  }
  std::string name = in;
  if (auto s = name.rfind('/'); s != std::string::npos) name = name.substr(s + 1);
  // Capping the name at 200 keeps both its length byte and the header size byte (at most 222)
  // within 8 bits.
  if (name.size() > 200) name.resize(200);
  // The header built below is 22 bytes plus the name in h, plus 2 bytes of size and checksum: a
  // 5-byte name gives 29, the same as header_len, so data written after this reserved space lines
  // up.
  const size_t header_len = 24 + name.size();
  std::vector<unsigned char> zero(header_len, 0);
  std::fwrite(zero.data(), 1, zero.size(), arc);
  EncodeResult e = m.encode(src, arc, nullptr);
  const char* method = m.id;
  if (e.stopped) {  // store it, as the add command does
    method = "-lh0-";
    std::rewind(src);
    // Stored data overwrites the encoded output, starting just after the reserved header.
    std::fseek(arc, long(header_len), SEEK_SET);
    std::vector<unsigned char> buf(1 << 16);
    size_t n;
    uint16_t crc = 0;
    uint32_t total = 0;
    while ((n = std::fread(buf.data(), 1, buf.size(), src)) > 0) {
      std::fwrite(buf.data(), 1, n, arc);
      for (size_t i = 0; i < n; i++) crc = crc16_byte(crc, buf[i]);
      total += uint32_t(n);
    }
    e.orig_size = e.packed_size = total;
    e.crc = crc;
  }
  std::vector<unsigned char> h;
  h.insert(h.end(), method, method + 5);
  put_le(h, e.packed_size, 4);
  put_le(h, e.orig_size, 4);
  put_le(h, 0, 2);
  put_le(h, 0x5A21, 2);
  h.push_back(0x20);
  h.push_back(0);
  h.push_back(uint8_t(name.size()));
  h.insert(h.end(), name.begin(), name.end());
  put_le(h, e.crc, 2);
  // The checksum byte is the sum of every byte after the first two, truncated to 8 bits by
  // uint8_t.
  unsigned sum = 0;
  for (unsigned char c : h) sum += c;
  std::vector<unsigned char> head = {uint8_t(h.size()), uint8_t(sum)};
  head.insert(head.end(), h.begin(), h.end());
  std::fseek(arc, 0, SEEK_SET);
  std::fwrite(head.data(), 1, head.size(), arc);
  std::fseek(arc, 0, SEEK_END);
  // A zero header-size byte ends the archive; unpack stops on it.
  std::fputc(0, arc);
  std::fclose(src);
  return std::fclose(arc) == 0 ? 0 : 1;
}

uint32_t le(const unsigned char* p, int n) {
  uint32_t v = 0;
  // Little-endian: the last byte is shifted in first, so p[0] ends up lowest.
  for (int i = n - 1; i >= 0; i--) v = (v << 8) | p[i];
  return v;
}

// Walks headers of level 0, 1 and 2 and unpacks each member.
int unpack(const char* path) {
  FILE* arc = std::fopen(path, "rb");
  if (!arc) {
    std::perror(path);
    return 1;
  }
  FILE* null = std::fopen("/dev/null", "wb");
  long pos = 0;
  int bad = 0;
  unsigned char h[256];
  // The loop ends on a seek failure, a short read of the 24 bytes, or a zero first byte.
  while (std::fseek(arc, pos, SEEK_SET) == 0 && std::fread(h, 1, 24, arc) == 24 && h[0] != 0) {
    std::string method(reinterpret_cast<char*>(h) + 2, 5);
    uint32_t packed = le(h + 7, 4), orig = le(h + 11, 4);
    unsigned level = h[20];
    long data;
    uint16_t crc;
    if (level == 2) {
      // For level 2 the first two bytes hold the whole header length, so data starts that far from
      // pos.
      data = pos + long(le(h, 2));
      crc = uint16_t(le(h + 21, 2));
    } else {
      std::fseek(arc, pos, SEEK_SET);
      size_t got = std::fread(h, 1, size_t(h[0]) + 2, arc);
      if (got < 24) break;
      // The name length is at h[21]; the CRC follows the name.
      crc = uint16_t(le(h + 22 + h[21], 2));
      data = pos + h[0] + 2;
      if (level == 1) {
        // The base header's last two bytes give the size of the first extended header. Each
        // extended header ends with the next one's size and counts in the packed size, so it is
        // subtracted.
        unsigned ext = le(h + h[0], 2);
        while (ext != 0) {
          unsigned char e[2];
          std::fseek(arc, data + long(ext) - 2, SEEK_SET);
          if (std::fread(e, 1, 2, arc) != 2) break;
          data += ext;
          packed -= ext;
          ext = le(e, 2);
        }
      }
    }
    const Method* m = find_method(method);
    std::fseek(arc, data, SEEK_SET);
    // Members of other methods, -lh0- among them, are skipped without a CRC check.
    if (m) {
      DecodeResult r = m->decode(arc, null, packed, orig);
      if (r.crc != crc || r.damaged) {
        std::fprintf(stderr, "%s: CRC error in a %s member\n", path, method.c_str());
        bad++;
      }
    }
    // The next header starts right after this member's data.
    pos = data + long(packed);
  }
  std::fclose(null);
  std::fclose(arc);
  return bad ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--pack") == 0) {
    const Method* m = find_method(argv[2]);
    if (!m) return 2;
    return pack(*m, argv[3], argv[4]);
  }
  // Without a leading option, every argument is a file to measure; rc ORs their results, so any
  // failure gives 1.
  if (argc == 3 && std::strcmp(argv[1], "--unpack") == 0) return unpack(argv[2]);
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_codecs FILE... | --pack METHOD IN OUT | --unpack ARCHIVE\n");
    return 2;
  }
  int rc = 0;
  for (int i = 1; i < argc; i++) rc |= measure(argv[i]);
  return rc;
}
