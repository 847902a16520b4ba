/*
 * Tests the member-header writer and reader, the scan for an archive's first header and the method
 * checks, using byte images built by hand. base_header lays out a fixed 22-byte part, the name, a
 * two-byte CRC and optional extra bytes, then sets the size and checksum bytes; block and cat
 * append extended header blocks whose last two bytes give the size of the next one. Tmp holds an
 * image in a temporary stream for read_member_header and find_archive_start. Tests capture stdout
 * to check warnings, and read job.error for failures.
 */
#include "header.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "crc.h"
#include "fatal.h"
#include "zq32.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Owns a temporary stream for one test and closes it when the test's scope ends; fp is null if the
// stream could not be made.
struct Tmp {
  FILE* fp = std::tmpfile();
  ~Tmp() {
    if (fp) std::fclose(fp);
  }
  // Returns everything in the stream while keeping the current position, so a test can inspect
  // what a writer produced and still check where it stopped; the flush makes buffered writes
  // visible to the reads.
  Bytes bytes() {
    std::fflush(fp);
    long at = std::ftell(fp);
    std::rewind(fp);
    Bytes b;
    int c;
    while ((c = std::fgetc(fp)) != EOF) b.push_back(uint8_t(c));
    std::fseek(fp, at, SEEK_SET);
    return b;
  }
  // Stores an image and rewinds so a reader starts at offset 0; an empty image leaves an empty
  // file.
  void put(const Bytes& b) {
    if (!b.empty()) std::fwrite(b.data(), 1, b.size(), fp);
    std::rewind(fp);
  }
};

// Appends n bytes (resize and copy: GCC 12 at -O2 misjudges vector::insert
// from a string's iterators as out of bounds).
void append(Bytes& b, const void* p, size_t n) {
  size_t at = b.size();
  b.resize(at + n);
  // The copy is skipped for n of 0, where p or the vector's data may be null.
  if (n) std::memcpy(b.data() + at, p, n);
}

// A base header as another program writes it; `extra` follows the CRC.
Bytes base_header(const std::string& name, uint8_t level, const Bytes& extra, uint32_t packed,
                  const char* method = "-lh0-") {
  // Bytes 0 and 1 are the header size and checksum, 2..6 the method, 7..10 the packed size
  // (little-endian), 20 the level and 21 the name length.
  Bytes h(22);
  std::memcpy(&h[2], method, 5);
  for (int i = 0; i < 4; i++) h[7 + i] = uint8_t(packed >> (8 * i));
  h[11] = 3;  // original size 3
  h[15] = 0x21;
  h[17] = 0x43;
  h[18] = 0x2A;  // 2001
  h[19] = 0x20;
  h[20] = level;
  h[21] = uint8_t(name.size());
  append(h, name.data(), name.size());
  h.push_back(0x34);
  h.push_back(0x12);
  append(h, extra.data(), extra.size());
  // The size byte counts everything after the first two bytes, extra included: name "f.c" with 3
  // extra bytes gives 22 + 3 + 2 + 3 = 30 bytes and a size of 28. The checksum covers the same
  // bytes, so it must come after every append.
  h[0] = uint8_t(h.size() - 2);
  h[1] = header_checksum(&h[2], h.size() - 2);
  return h;
}

// An extended header block: type, data, size of the next block.
Bytes block(uint8_t type, const std::string& data, uint16_t next) {
  // A block is 1 + data.size() + 2 bytes, which is the size the previous field must hold:
  // block(0x02, "a\xff" "b\xff", 0) is 7 bytes, matching extra {0x00, 7, 0}.
  Bytes b{type};
  append(b, data.data(), data.size());
  b.push_back(uint8_t(next));
  b.push_back(uint8_t(next >> 8));
  return b;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (auto& p : parts) append(out, p.data(), p.size());
  return out;
}

// Each test gets a fresh archive_job.
class HeaderTest : public ::testing::Test {
 protected:
  archive_job job;
};

// 15-character name: 22 fixed bytes + 15 + 2 CRC bytes = 39, so the size byte is 37; reading turns
// the backslashes back into slashes and leaves the stream at offset 39, where the packed data
// begins.
TEST_F(HeaderTest, ShortNameIsWrittenAtLevelZeroWithBackslashes) {
  member_header h;
  std::memcpy(h.method, "-lh5-", 5);
  h.name = "docs/readme.txt";
  h.packed_size = 10;
  h.orig_size = 20;
  h.stamp = 0x2A432100;
  h.crc = 0xBEEF;
  Tmp t;
  ASSERT_EQ(write_member_header(job, t.fp, h, 1), 1);
  Bytes b = t.bytes();
  ASSERT_EQ(b.size(), 39u);
  EXPECT_EQ(b[0], 37);
  EXPECT_EQ(b[20], 0);
  EXPECT_EQ(std::string(b.begin() + 22, b.begin() + 37), "docs\\readme.txt");
  EXPECT_EQ(b[1], header_checksum(&b[2], 37));

  std::rewind(t.fp);
  member_header* r = read_member_header(job, t.fp);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->name, "docs/readme.txt");
  EXPECT_EQ(r->packed_size, 10u);
  EXPECT_EQ(r->orig_size, 20u);
  EXPECT_EQ(r->stamp, 0x2A432100u);
  EXPECT_EQ(r->crc, 0xBEEF);
  EXPECT_EQ(std::ftell(t.fp), 39);
}

TEST_F(HeaderTest, LongNamesGoToExtendedHeadersAndReadBack) {
  struct Case {
    std::string name;
    std::string base;      // name in the base header
    std::string ext_type;  // types of the extended headers written
  };
  // 59 + 1 = 60 characters of directory; with "ten_ch.txt" the full name is 70, and file70 is 66 +
  // 4 = 70 characters of file name alone.
  const std::string dir60 = std::string(59, 'd') + "/";
  const std::string file70 = std::string(66, 'f') + ".txt";
  const Case cases[] = {
      {dir60 + "ten_ch.txt", "ten_ch.txt", "\x02"},
      {file70, "LongName.OS2", "\x01"},
      {"sub/" + file70, "LongName.OS2", std::string("\x02\x01", 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    member_header h;
    std::memcpy(h.method, "-lh5-", 5);
    h.name = c.name;
    h.packed_size = 100;
    Tmp t;
    ASSERT_EQ(write_member_header(job, t.fp, h, 1), 1);
    Bytes b = t.bytes();
    // N is the name length in the base header; after the name come the CRC at 22 + N, the system
    // byte at 24 + N and the first extended header's size at 25 + N.
    unsigned N = b[21];
    EXPECT_EQ(b[20], 1);
    EXPECT_EQ(std::string(b.begin() + 22, b.begin() + 22 + N), c.base);
    EXPECT_EQ(b[24 + N], 'M');
    // Walk the chain: the types in order, ended by the CRC block.
    std::string types;
    // Extended headers begin right after the base header, whose size byte excludes its own two
    // lead bytes.
    size_t at = b[0] + 2;
    uint16_t size = uint16_t(b[25 + N] | (b[26 + N] << 8));
    uint32_t ext_total = 0;
    while (size) {
      // Stops the walk instead of reading past the image when a size field is too large.
      ASSERT_LE(at + size, b.size());
      types += char(b[at]);
      if (b[at] == 0x01) {  // the bare name, no final 0xFF
        // The block's data runs from at + 1 up to the next-size field at at + size - 2.
        EXPECT_EQ(std::string(b.begin() + at + 1, b.begin() + at + size - 2), file70);
      }
      if (b[at] == 0x02) {
        EXPECT_EQ(b[at + size - 3], 0xFF);
      }
      ext_total += size;
      at += size;
      size = uint16_t(b[at - 2] | (b[at - 1] << 8));
    }
    // The extra '\0' is the type of the CRC block that ends every chain written here.
    EXPECT_EQ(types, c.ext_type + '\0');
    uint32_t packed = b[7] | (b[8] << 8) | (b[9] << 16) | (uint32_t(b[10]) << 24);
    // The packed size stored in the base header counts the extended headers; the reader subtracts
    // them again (packed_size 100, ext_size the total).
    EXPECT_EQ(packed, 100 + ext_total);
    EXPECT_EQ(at, b.size());

    std::rewind(t.fp);
    testing::internal::CaptureStdout();
    member_header* r = read_member_header(job, t.fp);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // header CRC checks out
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->name, c.name);
    EXPECT_EQ(r->packed_size, 100u);
    EXPECT_EQ(r->ext_size, ext_total);
    EXPECT_NE(r->hdr_crc, 0);
  }
}

// With the last argument 0 and 1 the stream must end at the same offset for a name long enough to
// need extended headers.
TEST_F(HeaderTest, ReservingTakesExactlyTheHeaderLength) {
  member_header h;
  std::memcpy(h.method, "-lh0-", 5);
  h.name = std::string(70, 'n');
  Tmp a, b;
  ASSERT_EQ(write_member_header(job, a.fp, h, 0), 1);
  member_header h2 = h;
  ASSERT_EQ(write_member_header(job, b.fp, h2, 1), 1);
  EXPECT_EQ(std::ftell(a.fp), std::ftell(b.fp));
}

TEST_F(HeaderTest, ExtendedHeadersOfOtherPrograms) {
  struct Case {
    const char* what;
    Bytes file;
    std::string name;
    uint32_t packed;
    std::string output;
  };
  // In each case the stored packed size includes the extended blocks (3 + 7, 3 + 8, 3 + 6) and the
  // reader must give back 3; in the last case level 0 keeps the extra bytes inside the header, so
  // nothing is subtracted.
  const Case cases[] = {
      // Level 1 with system byte 0 is still followed; 0xFF separates directories.
      {"level 1, system byte 0",
       cat({base_header("", 1, {0x00, 7, 0}, 3 + 7), block(0x02, "a\xff" "b\xff", 0)}), "a/b/",
       3, ""},
      {"name header with final 0xFF",
       cat({base_header("x", 1, {'U', 8, 0}, 3 + 8), block(0x01, "name\xff", 0)}), "name", 3, ""},
      {"unknown type reported and skipped",
       cat({base_header("f.c", 1, {'U', 6, 0}, 3 + 6), block(0x7E, "abc", 0)}), "f.c", 3,
       "Unknown extended header type 126\n"},
      // Level 0 with a system byte other than "M": bytes after the CRC are ignored.
      {"level 0 without M", base_header("f.c", 0, {'U', 6, 0}, 3), "f.c", 3, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Tmp t;
    t.put(c.file);
    // A fresh job per case, so error reflects only that case.
    archive_job j;
    testing::internal::CaptureStdout();
    member_header* r = read_member_header(j, t.fp);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->name, c.name);
    EXPECT_EQ(r->packed_size, c.packed);
    EXPECT_EQ(j.error, 0);
  }
}

TEST_F(HeaderTest, HeaderCrcMismatchIsOnlyAWarning) {
  // The CRC block's bytes 01 02 are read little-endian as 0x0201; as this does not match the
  // header, the reader warns but still returns the member.
  Bytes b = cat({base_header("f.c", 1, {'M', 5, 0}, 3 + 5), block(0x00, "\x01\x02", 0)});
  Tmp t;
  t.put(b);
  testing::internal::CaptureStdout();
  member_header* r = read_member_header(job, t.fp);
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->hdr_crc, 0x0201);
  EXPECT_EQ(out.rfind("Extended header crc check failed (", 0), 0u) << out;
  EXPECT_NE(out.find("/0201)!\n"), std::string::npos) << out;
}

TEST_F(HeaderTest, DamagedHeadersEndTheArchiveWithError255) {
  // Every case below passes the plain checksum except the first, so each checks one other rule.
  Bytes good = base_header("name.txt", 0, {}, 3);
  Bytes bad_sum = good;
  bad_sum[1]++;
  Bytes name_past_header = good;  // N larger than the header holds
  // The header holds an 8-byte name; 40 would run past it, and the checksum is redone so only the
  // length is wrong.
  name_past_header[21] = 40;
  name_past_header[1] = header_checksum(&name_past_header[2], name_past_header[0]);
  // The extended block is 2 bytes, below the 3 that type plus next-size need.
  Bytes tiny_block = cat({base_header("f", 1, {'M', 2, 0}, 3 + 2), Bytes{0x00, 0x00}});
  // A 9-byte block against a packed size of 3.
  Bytes block_past_packed = cat({base_header("f", 1, {'M', 9, 0}, 3), block(0x01, "abcdef", 0)});
  // Sizes are consistent (3 + 204 + 103), but the joined name is 200 + 1 + 100 = 301 characters.
  Bytes long_join = cat({base_header("", 1, {'M', 204, 0}, 3 + 204 + 103),
                         block(0x02, std::string(200, 'd') + "\xff", 103),
                         block(0x01, std::string(100, 'n'), 0)});
  struct Case {
    const char* what;
    Bytes file;
  };
  const Case cases[] = {{"checksum off by one", bad_sum},
                        {"name length past the header", name_past_header},
                        {"extended header shorter than 3", tiny_block},
                        {"extended headers larger than the packed size", block_past_packed},
                        {"joined name longer than 259", long_join}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Tmp t;
    t.put(c.file);
    archive_job j;
    testing::internal::CaptureStdout();
    EXPECT_EQ(read_member_header(j, t.fp), nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("**** WARNING: grunged header **** : ", 0), 0u) << out;
    EXPECT_EQ(out.substr(out.size() - 2), "\x07\n");
    EXPECT_EQ(j.error, 255);
  }
  // The checksum message shows the name bytes.
  Tmp t;
  t.put(bad_sum);
  testing::internal::CaptureStdout();
  read_member_header(job, t.fp);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "**** WARNING: grunged header **** : name.txt\x07\n");
}

TEST_F(HeaderTest, EndMarkerAndShortFilesEndQuietly) {
  Bytes whole = base_header("abc", 0, {}, 3);
  // The end marker, an empty file and a header cut after 10 bytes all end without output or error.
  const Bytes cases[] = {{0x00}, {}, Bytes(whole.begin(), whole.begin() + 10)};
  for (const auto& b : cases) {
    Tmp t;
    t.put(b);
    archive_job j;
    testing::internal::CaptureStdout();
    EXPECT_EQ(read_member_header(j, t.fp), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(j.error, 0);
  }
}

TEST_F(HeaderTest, FindsTheFirstHeader) {
  // One member with 3 data bytes, then the end marker.
  Bytes arc = cat({base_header("a.txt", 0, {}, 3), Bytes{'a', 'b', 'c', 0}});
  Bytes upper = arc;
  std::memcpy(&upper[2], "-LH0-", 5);
  // A program before the archive that itself holds the text "-lh5-", and a
  // checksum byte that is '-'.
  Bytes stub{'M', 'Z', ' ', '-', '-', 'l', 'h', '5', '-', ' '};
  Bytes dash_sum = arc;
  struct Case {
    const char* what;
    Bytes file;
    int32_t start;
  };
  std::vector<Case> cases = {{"at offset 0", arc, 0},
                             {"capitals at offset 0", upper, 0},
                             {"after a program", cat({stub, arc}), int32_t(stub.size())},
                             {"the end marker alone", Bytes{0}, 0}};
  // Find a name whose checksum byte is '-': the scan must still find it.
  for (char c = 'a'; c <= 'z'; c++) {
    Bytes h = base_header(std::string("f") + c, 0, {}, 0);
    if (h[1] == '-') {
      cases.push_back({"checksum byte is '-'", cat({stub, h, Bytes{0}}), int32_t(stub.size())});
      break;
    }
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Tmp t;
    t.put(c.file);
    try {
      EXPECT_EQ(find_archive_start(t.fp), c.start);
    } catch (const FatalError&) {
      ADD_FAILURE() << "not found";
    }
  }
}

TEST_F(HeaderTest, NoHeaderAtAllIsNotAnArchive) {
  Tmp t;
  // Contains "-l" but no header the scan accepts.
  t.put(Bytes{'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't', '-', 'l', 'x'});
  testing::internal::CaptureStdout();
  int code = 0;
  try {
    find_archive_start(t.fp);
  } catch (const FatalError& e) {
    code = e.exit_code;
  }
  EXPECT_EQ(code, 3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nFile is not an zq/2 archive.\n");
}

// Method names compare without case; a member is a directory by method "-lhd-" or by attribute bit
// 0x10.
TEST(Methods, ComparedWithoutCaseAndDirectoriesRecognised) {
  member_header h;
  std::memcpy(h.method, "-LH4-", 5);
  EXPECT_TRUE(method_is(h, "-lh4-"));
  EXPECT_FALSE(method_is(h, "-lh5-"));
  EXPECT_FALSE(is_dir_member(h));
  std::memcpy(h.method, "-lhd-", 5);
  EXPECT_TRUE(is_dir_member(h));
  std::memcpy(h.method, "-lh0-", 5);
  h.attr = 0x10;
  EXPECT_TRUE(is_dir_member(h));
}

}  // namespace
