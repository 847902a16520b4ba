// Helpers for the codec tests: in-memory files, corpora, LZH wrapping.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <random>
#include <string>
#include <vector>

#include "codec.h"
#include "crc.h"

namespace codec_test {

using Bytes = std::vector<unsigned char>;

// A temporary file holding `data`, positioned at its start.
inline FILE* file_with(const Bytes& data) {
  FILE* f = std::tmpfile();
  if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
  std::rewind(f);
  return f;
}

inline Bytes read_all(FILE* f) {
  Bytes out;
  std::rewind(f);
  unsigned char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  return out;
}

inline uint16_t crc_of(const Bytes& d) {
  uint16_t c = 0;
  for (unsigned char b : d) c = crc16_byte(c, b);
  return c;
}

struct Packed {
  EncodeResult result;
  Bytes data;
};

inline Packed encode_with(EncodeResult (*enc)(FILE*, FILE*, FILE*), const Bytes& in) {
  FILE* src = file_with(in);
  FILE* arc = std::tmpfile();
  Packed p;
  p.result = enc(src, arc, nullptr);
  std::fflush(arc);
  p.data = read_all(arc);
  std::fclose(src);
  std::fclose(arc);
  return p;
}

struct Unpacked {
  DecodeResult result;
  Bytes data;
};

inline Unpacked decode_with(DecodeResult (*dec)(FILE*, FILE*, uint32_t, uint32_t),
                            const Bytes& packed, uint32_t orig_size,
                            uint32_t packed_size) {
  FILE* in = file_with(packed);
  FILE* out = std::tmpfile();
  Unpacked u;
  u.result = dec(in, out, packed_size, orig_size);
  std::fflush(out);
  u.data = read_all(out);
  std::fclose(in);
  std::fclose(out);
  return u;
}

// Deterministic test data.
inline Bytes random_bytes(size_t n, uint32_t seed) {
  std::mt19937 g(seed);
  Bytes b(n);
  for (auto& x : b) x = uint8_t(g());
  return b;
}

inline Bytes repeated(size_t n, unsigned char c) { return Bytes(n, c); }

// English-like text with a limited vocabulary (compresses well).
inline Bytes text_bytes(size_t n, uint32_t seed) {
  static const char* words[] = {"the", "archive", "member", "header", "window", "match",
                                "length", "of", "and", "a", "compressed", "file",
                                "table", "code", "bits", "to", "is", "in", "data",
                                "Huffman", "block", "position", "tree", "byte"};
  std::mt19937 g(seed);
  Bytes b;
  while (b.size() < n) {
    const char* w = words[g() % (sizeof words / sizeof *words)];
    b.insert(b.end(), w, w + std::char_traits<char>::length(w));
    unsigned r = g() % 16;
    b.push_back(r == 0 ? '\n' : r == 1 ? ',' : ' ');
  }
  b.resize(n);
  return b;
}

// `unit` repeated until the data is n bytes long.
inline Bytes periodic(const Bytes& unit, size_t n) {
  Bytes b;
  while (b.size() < n) b.insert(b.end(), unit.begin(), unit.end());
  b.resize(n);
  return b;
}

// n bytes drawn from 16 letters (`first` and the 15 after it): compressible,
// but with long matches only where the data repeats.
inline Bytes sixteen_letters(size_t n, uint32_t seed, char first) {
  Bytes b = random_bytes(n, seed);
  for (auto& c : b) c = uint8_t(first + (c & 15));
  return b;
}

// Executable-like data: runs of structure mixed with noise.
inline Bytes binary_bytes(size_t n, uint32_t seed) {
  std::mt19937 g(seed);
  Bytes b;
  while (b.size() < n) {
    unsigned kind = g() % 4;
    if (kind == 0) {
      for (int i = 0; i < 16; i++) b.push_back(uint8_t(g() & 0x1F));
    } else if (kind == 1) {
      b.insert(b.end(), 8, 0);
    } else if (kind == 2 && b.size() > 64) {
      size_t from = b.size() - 1 - g() % std::min<size_t>(b.size() - 1, 4000);
      size_t len = 4 + g() % 40;
      for (size_t i = 0; i < len; i++) b.push_back(b[from + i]);
    } else {
      uint32_t v = g();
      b.push_back(0xE8);
      b.push_back(uint8_t(v));
      b.push_back(uint8_t(v >> 8));
      b.push_back(0);
    }
  }
  b.resize(n);
  return b;
}

}  // namespace codec_test

namespace codec_test {

inline void put_le(Bytes& b, uint32_t v, int n) {
  for (int i = 0; i < n; i++) b.push_back(uint8_t(v >> (8 * i)));
}

inline uint32_t get_le(const Bytes& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; i--) v = (v << 8) | b.at(at + size_t(i));
  return v;
}

// A one-member LZH archive with a level-0 header and the end marker.
inline Bytes lzh_level0(const char* method, const std::string& name, const Bytes& packed,
                        uint32_t orig_size, uint16_t crc) {
  Bytes h;
  h.insert(h.end(), method, method + 5);
  put_le(h, uint32_t(packed.size()), 4);
  put_le(h, orig_size, 4);
  put_le(h, 0x0000, 2);  // time
  put_le(h, 0x5A21, 2);  // date: 2025-01-01
  h.push_back(0x20);     // attribute
  h.push_back(0);        // level
  h.push_back(uint8_t(name.size()));
  h.insert(h.end(), name.begin(), name.end());
  put_le(h, crc, 2);
  Bytes a;
  a.push_back(uint8_t(h.size()));
  unsigned sum = 0;
  for (unsigned char c : h) sum += c;
  a.push_back(uint8_t(sum));
  a.insert(a.end(), h.begin(), h.end());
  a.insert(a.end(), packed.begin(), packed.end());
  a.push_back(0);
  return a;
}

struct Member {
  std::string method;
  uint32_t packed_size = 0;
  uint32_t orig_size = 0;
  uint16_t crc = 0;
  size_t data = 0;  // offset of the packed data
};

// The members of an archive with headers of level 0, 1 or 2 (enough to find
// the packed data of archives made by other programs).
inline std::vector<Member> parse_lzh(const Bytes& a) {
  std::vector<Member> out;
  size_t p = 0;
  while (p + 22 <= a.size() && a[p] != 0) {
    Member m;
    m.method.assign(a.begin() + long(p) + 2, a.begin() + long(p) + 7);
    m.packed_size = get_le(a, p + 7, 4);
    m.orig_size = get_le(a, p + 11, 4);
    unsigned level = a[p + 20];
    size_t next;
    if (level == 0 || level == 1) {
      size_t hs = a[p];
      unsigned name_len = a[p + 21];
      m.crc = uint16_t(get_le(a, p + 22 + name_len, 2));
      size_t q = p + hs + 2;
      if (level == 1) {
        size_t ext = get_le(a, q - 2, 2);
        while (ext != 0) {
          q += ext;
          m.packed_size -= uint32_t(ext);
          ext = get_le(a, q - 2, 2);
        }
      }
      m.data = q;
      next = q + m.packed_size;
    } else {
      size_t hs = get_le(a, p, 2);
      m.crc = uint16_t(get_le(a, p + 21, 2));
      m.data = p + hs;
      next = m.data + m.packed_size;
    }
    out.push_back(m);
    p = next;
  }
  return out;
}

inline Bytes slice(const Bytes& a, size_t from, size_t n) {
  return Bytes(a.begin() + long(from), a.begin() + long(from + n));
}

// Runs a shell command; its standard output, and the exit status.
inline Bytes run_capture(const std::string& cmd, int* status) {
  Bytes out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) {
    *status = -1;
    return out;
  }
  unsigned char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.insert(out.end(), buf, buf + n);
  *status = pclose(p);
  return out;
}

inline bool have_tool(const char* name) {
  std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

inline void write_file(const std::string& path, const Bytes& d) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!d.empty()) std::fwrite(d.data(), 1, d.size(), f);
  std::fclose(f);
}

inline Bytes read_file(const std::string& path) {
  Bytes d;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return d;
  d = read_all(f);
  std::fclose(f);
  return d;
}

// A fresh temporary directory, removed when the object goes.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/zqcodec_XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace codec_test

namespace codec_test {

// Builds a bit stream most significant bit first, for hand-made streams.
class BitWriter {
 public:
  BitWriter& put(int n, uint32_t v) {
    for (int i = n - 1; i >= 0; i--) bit((v >> i) & 1);
    return *this;
  }
  // A string of '0' and '1' characters (blanks ignored).
  BitWriter& bits(const char* s) {
    for (; *s; s++)
      if (*s == '0' || *s == '1') bit(unsigned(*s - '0'));
    return *this;
  }
  // The bytes, the last one padded with zero bits.
  Bytes bytes() const {
    Bytes b = out_;
    if (count_) b.push_back(uint8_t(acc_ << (8 - count_)));
    return b;
  }
  // Only the completed bytes (the pending bits are dropped).
  Bytes whole_bytes() const { return out_; }
  size_t bit_count() const { return out_.size() * 8 + size_t(count_); }

 private:
  void bit(unsigned b) {
    acc_ = (acc_ << 1) | b;
    if (++count_ == 8) {
      out_.push_back(uint8_t(acc_));
      acc_ = 0;
      count_ = 0;
    }
  }
  Bytes out_;
  unsigned acc_ = 0;
  int count_ = 0;
};

// Runs an encoder with a progress stream and returns what it printed.
inline std::string encode_progress(EncodeResult (*enc)(FILE*, FILE*, FILE*), const Bytes& in,
                                   EncodeResult* result = nullptr) {
  FILE* src = file_with(in);
  FILE* arc = std::tmpfile();
  FILE* prog = std::tmpfile();
  EncodeResult r = enc(src, arc, prog);
  if (result) *result = r;
  Bytes p = read_all(prog);
  std::fclose(src);
  std::fclose(arc);
  std::fclose(prog);
  return std::string(p.begin(), p.end());
}

inline std::string decode_progress(
    DecodeResult (*dec)(FILE*, FILE*, uint32_t, uint32_t, FILE*), const Bytes& packed,
    uint32_t orig_size) {
  FILE* in = file_with(packed);
  FILE* out = std::tmpfile();
  FILE* prog = std::tmpfile();
  dec(in, out, uint32_t(packed.size()), orig_size, prog);
  Bytes p = read_all(prog);
  std::fclose(in);
  std::fclose(out);
  std::fclose(prog);
  return std::string(p.begin(), p.end());
}

}  // namespace codec_test

namespace codec_test {

// Random bytes from a small alphabet: mostly literals, still compressible.
inline Bytes small_alphabet_bytes(size_t n, uint32_t seed) {
  std::mt19937 g(seed);
  Bytes b(n);
  for (auto& x : b) x = uint8_t("etaoinsr"[g() % 8]);
  return b;
}

}  // namespace codec_test

namespace codec_test {

// Packs the named files of `dir` into `arc` with jlha's command letters (for
// example "a1o5q"); the members of the archive, none when jlha failed.
inline std::vector<Member> jlha_pack(const std::string& dir, const std::string& arc,
                                     const std::string& command,
                                     const std::vector<std::pair<std::string, Bytes>>& files) {
  std::string cmd = "cd '" + dir + "' && jlha " + command + " '" + arc + "'";
  for (auto& f : files) cmd += " '" + f.first + "'";
  int status = 0;
  run_capture(cmd + " >/dev/null 2>&1", &status);
  if (status != 0) return {};
  return parse_lzh(read_file(arc));
}

// Decodes a member straight from the archive file, followed by the next
// member's bytes (the decoder must stop at its packed size): `decode` is
// called with the input at the member's data and an empty output file.
template <class Decode>
Unpacked decode_member(const std::string& arc, const Member& m, Decode decode) {
  FILE* in = std::fopen(arc.c_str(), "rb");
  std::fseek(in, long(m.data), SEEK_SET);
  FILE* out = std::tmpfile();
  Unpacked u;
  u.result = decode(in, out);
  u.data = read_all(out);
  std::fclose(in);
  std::fclose(out);
  return u;
}

}  // namespace codec_test
