/*
 * Converts between UTF-8 text and single-byte code page 437 screen cells. decode reads one
 * character using the lead-byte rule of utf8_length and the range check of utf8_valid. looks_utf8
 * walks a byte sample with decode to decide whether text is UTF-8, and utf8_to_cells converts only
 * after it agrees, mapping each character through cp437_cell. cp437_cell builds its reverse table
 * once from host::cp437_utf8, the same per-byte UTF-8 form that cp437_to_utf8 writes in the other
 * direction.
 */
#include "utf8text.h"

#include <unordered_map>

#include "host.h"

namespace {

// Decodes the character at p (n bytes available); its length in *len, 0
// when the bytes there are no valid character.
uint32_t decode(const unsigned char* p, size_t n, int* len) {
  int l = utf8_length(p[0]);
  *len = 0;
  if (l == 0 || static_cast<size_t>(l) > n) return 0;
  if (l == 1) {
    *len = 1;
    return p[0];
  }
  // The mask keeps the payload bits of the lead byte: for l=2 it is 0x7F>>2 = 0x1F (110xxxxx), for
  // l=3 0x0F, for l=4 0x07.
  uint32_t cp = p[0] & (0x7F >> l);
  for (int i = 1; i < l; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    // Example: C3 A9 gives 0xC3&0x1F = 3, then 3<<6 | 0x29 = 0xE9.
    cp = cp << 6 | (p[i] & 0x3F);
  }
  // This rejects overlong forms that the lead byte alone lets through. For example, E0 80 80
  // decodes to 0, which is below 0x800.
  if (!utf8_valid(cp, l)) return 0;
  *len = l;
  return cp;
}

}  // namespace

bool utf8_valid(uint32_t cp, int len) {
  // least[len] is the smallest code point that needs len bytes. Entries 0 and 1 are 0, so any
  // one-byte value passes this part.
  static const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
  return len >= 1 && len <= 4 && cp >= least[len] && !(cp >= 0xD800 && cp <= 0xDFFF) &&
         cp <= 0x10FFFF;
}

int utf8_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  // Leads 0xC0 and 0xC1 could only start overlong two-byte forms, and leads above 0xF4 would
  // exceed U+10FFFF, so both fall through to 0.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool looks_utf8(const unsigned char* p, size_t n) {
  bool multi = false;
  size_t i = 0;
  while (i < n) {
    int len = 0;
    decode(p + i, n - i, &len);
    if (len == 0) {
      int want = utf8_length(p[i]);
      // A character cut by the end of the sample.
      if (want > 1 && i + static_cast<size_t>(want) > n) {
        bool cont = true;
        for (size_t k = i + 1; k < n; ++k) cont = cont && (p[k] & 0xC0) == 0x80;
        if (cont) break;
      }
      return false;
    }
    if (len > 1) multi = true;
    i += static_cast<size_t>(len);
  }
  // Pure ASCII answers false, so utf8_to_cells returns such text unchanged.
  return multi;
}

unsigned char cp437_cell(uint32_t cp) {
  static const std::unordered_map<uint32_t, unsigned char> table = [] {
    std::unordered_map<uint32_t, unsigned char> t;
    for (int b = 1; b < 256; ++b) {
      const unsigned char* g = reinterpret_cast<const unsigned char*>(host::cp437_utf8(static_cast<unsigned char>(b)));
      int len = 0;
      size_t n = 0;
      while (g[n]) ++n;
      uint32_t c = decode(g, n, &len);
      // The count test keeps the lowest byte when two bytes share a character. Byte 0 is never
      // entered.
      if (len > 0 && !t.count(c)) t[c] = static_cast<unsigned char>(b);
    }
    // Punctuation code page 437 lacks, as the ASCII it stands for.
    for (uint32_t q : {0x2018u, 0x2019u, 0x201Au, 0x2032u}) t[q] = '\'';
    for (uint32_t q : {0x201Cu, 0x201Du, 0x201Eu, 0x2033u}) t[q] = '"';
    for (uint32_t d : {0x2010u, 0x2011u, 0x2012u, 0x2013u, 0x2014u, 0x2015u, 0x2212u}) t[d] = '-';
    t[0x2026] = '.';
    t[0x2022] = 0x07;  // the bullet glyph
    return t;
  }();
  // ASCII bypasses the table, so control characters map to themselves.
  if (cp < 0x80) return static_cast<unsigned char>(cp);
  auto it = table.find(cp);
  return it == table.end() ? '?' : it->second;
}

std::string utf8_to_cells(const std::string& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  if (!looks_utf8(p, text.size())) return text;
  std::string out;
  for (size_t i = 0; i < text.size();) {
    int len = 0;
    uint32_t cp = decode(p + i, text.size() - i, &len);
    // looks_utf8 accepted every earlier character, so only a character cut at the end can fail
    // here.
    if (len == 0) {  // the cut character at the end
      out += '?';
      break;
    }
    out += static_cast<char>(cp437_cell(cp));
    i += static_cast<size_t>(len);
  }
  return out;
}

std::string cp437_to_utf8(const std::string& text) {
  std::string out;
  for (unsigned char c : text) out += c < 0x80 ? std::string(1, static_cast<char>(c)) : host::cp437_utf8(c);
  return out;
}
