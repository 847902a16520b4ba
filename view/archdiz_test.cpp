// FILE_ID.DIZ found in archives: a ZIP archive's central directory read
// here and the text through the host's ZIP program; an LZH archive walked
// and its member unpacked here.
#include "archdiz.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <vector>

#include "host.h"
#include "test_files.h"
#include "zip_test_util.h"

namespace {

std::string unzip_command() { return host::resolve_program("unzip"); }

// Each case gives the archive bytes and the name zip_diz_member should return, exactly as stored
// in the central directory, or "" where there is none or the bytes cannot be read.
TEST(ArchiveDiz, MemberFoundInTheCentralDirectory) {
  std::string good = make_zip({{"README.TXT", "r"}, {"file_id.diz", "lower case"}});
  std::string comment_sig = good;
  // An archive comment that holds the end signature itself.
  comment_sig[comment_sig.size() - 2] = 8;
  // This fake signature starts 8 bytes from the end, inside the last 22 bytes. The backward scan
  // starts at tail minus 22, so it never tests that position and finds the real record instead.
  comment_sig += std::string("PK\x05\x06xxxx", 8);
  struct Case {
    const char* what;
    std::string bytes;
    std::string member;
  } cases[] = {
      {"upper case", make_zip({{"FILE_ID.DIZ", "x"}}), "FILE_ID.DIZ"},
      {"lower case after another member", good, "file_id.diz"},
      {"only in a subdirectory", make_zip({{"sub/FILE_ID.DIZ", "x"}}), ""},
      {"no such member", make_zip({{"a.txt", "x"}}), ""},
      {"empty archive", make_zip({}), ""},
      {"not an archive", "just some text, long enough to pass for a file\n", ""},
      {"cut short", good.substr(0, good.size() / 2), ""},
      {"directory offset past the end",
       good.substr(0, good.size() - 6) + std::string("\xff\xff\xff\x7f\0\0", 6), ""},
      {"comment holding a signature", comment_sig, "file_id.diz"},
      {"too small", "PK", ""},
  };
  // SCOPED_TRACE tags each failure with the case's description, since every case is written to the
  // same fixture name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(zip_diz_member(write_fixture("diz.zip", c.bytes)), c.member);
  }
  // open_regular opens with O_NONBLOCK, so a FIFO with no writer does not block the open, and
  // fstat then rejects it as not a regular file.
  std::string fifo = scratch_dir() + "/fifo.zip";
  mkfifo(fifo.c_str(), 0644);
  EXPECT_EQ(zip_diz_member(fifo), "") << "a FIFO is never read";
  // open fails on a missing file, giving fd -1 and so "".
  EXPECT_EQ(zip_diz_member(scratch_dir() + "/missing.zip"), "");
}

TEST(ArchiveDiz, TextThroughTheZipProgram) {
  std::string unzip = unzip_command();
  // zip_diz_text returns "" for an empty command, so these checks would prove nothing without a
  // program.
  if (unzip.empty()) GTEST_SKIP() << "no unzip on PATH";
  std::string path = write_fixture("with diz.zip", make_zip({{"File_Id.Diz", "FOO 1.0\r\nfor bars\r\n"}}));
  EXPECT_EQ(zip_diz_text(path, unzip), "FOO 1.0\r\nfor bars\r\n");

  // 12288 bytes: the read loop stops once 4096 bytes are held, after four full 1024-byte reads.
  // The program's exit status is then ignored and the text is cut to exactly DIZ_READ_MAX.
  std::string big(3 * DIZ_READ_MAX, 'b');
  path = write_fixture("big.zip", make_zip({{"FILE_ID.DIZ", big}}));
  EXPECT_EQ(zip_diz_text(path, unzip), big.substr(0, DIZ_READ_MAX));

  // A damaged member: what the program says is no description.
  std::string bad = make_zip({{"FILE_ID.DIZ", "good text"}});
  // The local header has a fixed 30-byte part followed by the 11-byte name "FILE_ID.DIZ". The
  // member is still found in the central directory; only the program's nonzero status makes the
  // result "".
  bad[30 + 11] = 'X';  // data of the member, its CRC no longer matches
  path = write_fixture("bad.zip", bad);
  EXPECT_EQ(zip_diz_text(path, unzip), "");

  // An empty command returns before the archive is even opened.
  EXPECT_EQ(zip_diz_text(path, ""), "") << "no program, no text";
  // The member is found, but the shell cannot run the program, so pclose reports a nonzero status.
  EXPECT_EQ(zip_diz_text(path, "/nonexistent/unzip"), "");
}

TEST(ArchiveDiz, NamesWithShellCharactersStayOneArgument) {
  std::string unzip = unzip_command();
  if (unzip.empty()) GTEST_SKIP() << "no unzip on PATH";
  // Split or run by the shell, the name would no longer name the archive.
  std::string name = "x'; false; '$(false) \"`false`\" *.zip";
  std::string path = write_fixture(name, make_zip({{"FILE_ID.DIZ", "quoted"}}));
  EXPECT_EQ(zip_diz_text(path, unzip), "quoted");
}


// ------------------------------------------------------------ LZH archives

std::string from_hex(const char* hex) {
  // Hex digits are read in pairs; a lone trailing digit is dropped because the loop needs both
  // p[0] and p[1].
  std::string out;
  for (const char* p = hex; p[0] && p[1]; p += 2) out += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
  return out;
}

// Archives made by jlha: README.TXT, then FILE_ID.DIZ holding DIZ_TEXT.
const std::string DIZ_TEXT =
    "PACKER 3.1 packs and unpacks, packs and unpacks again\r\n"
    "packs and unpacks for every disc\r\n";
const std::string LH5_LEVEL0 = from_hex(
    "20122d6c68352d1a00000025000000a320432a20000a524541444d452e545854f842000f"
    "3a4d914557827ff0b20b94918f42c878134abc1339af7300214f2d6c68352d4000000059"
    "000000a320432a20000b46494c455f49442e44495a983f00334a56b13882f04ffd888226"
    "a224a4626f8aac460ed8a360de3a6666000264e7c6130d5b07654e7408ea3c3fcd5b902e"
    "0b06946f17eb22dedb3f0ae3544a0000");
const std::string LH6_LEVEL1 = from_hex(
    "231e2d6c68362d1f00000025000000a320432a20010a524541444d452e545854f8420005"
    "00004dcc0000000f3a4d914557827ff0b20b94918f42c87804d2af04ce6bdcc0245b2d6c"
    "68362d4500000059000000a320432a20010b46494c455f49442e44495a983f00050000c6"
    "12000000334a56b13882f04ffd888226a224a4626f8aac460ed8a360de3a666300013273"
    "e30986ad83b2a73a04751e1fe6adc81705834a378bf5916f6d9f8571aa250000");
const std::string LH7_LEVEL2 = from_hex(
    "2c002d6c68372d1a0000002500000072837b3a2002f842000500002eab0d000152454144"
    "4d452e5458540000000f3a4d914557827ff0b20b94918f42c87804d2af04ce6bdcc02d00"
    "2d6c68372d400000005900000072837b3a2002983f00050000b7d90e000146494c455f49"
    "442e44495a000000334a56b13882f04ffd888226a224a4626f8aac460ed8a360de3a6663"
    "00013273e30986ad83b2a73a04751e1fe6adc81705834a378bf5916f6d9f8571aa250000");
// FILE_ID.DIZ of 10,000 bytes, -lh5- at level 1: the sentence below, again
// and again.
const std::string LH5_LONG = from_hex(
    "24562d6c68352d5d00000010270000a320432a20010b46494c455f49442e44495a7c6100"
    "050000b0590000004b4b6c8044bfd819f69bee05fc522941162145c723341c03e700020e"
    "b1bd2fb7b5f315eed18e671179faf91a643aa44f135b6909d3a74e9d3a74e9d3a74e9d3a"
    "74e9d3a74e9d3a74e9d3a74e9d3a74e9d3a74e9d3ff38000");
const std::string LONG_SENTENCE = "A description that says the same again. ";

// Reflected polynomial 0xA001 with a zero start value. It matches the CRC an LZH member header
// carries, which unpack_diz compares with the decoder's result.
uint16_t crc16(const std::string& data) {
  uint16_t crc = 0;
  for (unsigned char b : data) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
  }
  return crc;
}

// Appends the low `bytes` bytes of v, least significant first, as the LZH headers store numbers.
void put(std::string& s, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// One member with its data stored as they are, under a header of the given
// level (0, 1 or 2).  `dir` goes into a directory header (level 2) or in
// front of the name with a backslash (levels 0 and 1).
struct Member {
  int level;
  std::string name;
  std::string data;
  std::string method;
  std::string dir;
  int attr;
  int64_t packed;  // the packed size the header claims, when not the data's
  // The defaults give a stored (-lh0-) file with attribute 0x20. A negative `packed` means the
  // header claims the data's own size.
  Member(int level, std::string name, std::string data, std::string method = "-lh0-",
         std::string dir = "", int attr = 0x20, int64_t packed = -1)
      : level(level), name(std::move(name)), data(std::move(data)), method(std::move(method)),
        dir(std::move(dir)), attr(attr), packed(packed) {}
};

std::string member_bytes(const Member& m) {
  std::string h;
  if (m.level < 2) {
    std::string name = m.dir.empty() ? m.name : m.dir + "\\" + m.name;
    // The size byte counts everything after the size and checksum bytes: 20 fixed bytes, the name
    // and its 2-byte CRC, plus 3 at level 1. For "FILE_ID.DIZ" at level 0 that is 33, so the whole
    // header takes 35 bytes.
    size_t size = 22 + name.size() + (m.level == 1 ? 3 : 0);
    h += static_cast<char>(size);
    h += '\0';  // checksum, filled in below
    h += m.method;
    put(h, m.packed >= 0 ? static_cast<uint64_t>(m.packed) : m.data.size(), 4);
    put(h, m.data.size(), 4);
    put(h, 0x2a4320a3, 4);
    h += static_cast<char>(m.attr);
    h += static_cast<char>(m.level);
    h += static_cast<char>(name.size());
    h += name;
    put(h, crc16(m.data), 2);
    if (m.level == 1) {
      // The OS byte, then a zero size for the next extended header, which ends the level 1 header.
      h += 'M';
      put(h, 0, 2);
    }
    unsigned sum = 0;
    // The checksum is the byte sum of the bytes the size counts, kept modulo 256 by the char cast.
    for (size_t i = 2; i < h.size(); ++i) sum += static_cast<unsigned char>(h[i]);
    h[1] = static_cast<char>(sum);
  } else {
    std::string ext;  // the extended headers: type, data, size of the next
    std::vector<std::string> blocks;
    blocks.push_back("\x01" + m.name);
    if (!m.dir.empty()) blocks.push_back("\x02" + m.dir + "\xff");
    // 26 fixed bytes: size 2, method 5, two sizes 8, time 4, attribute, level, CRC 2, OS byte and
    // the first extension size 2. Each extended header adds its bytes and the 2-byte size of the
    // next one. This level always claims the data's own packed size.
    size_t total = 26;
    for (const auto& b : blocks) total += b.size() + 2;
    put(h, total, 2);
    h += m.method;
    put(h, m.data.size(), 4);
    put(h, m.data.size(), 4);
    put(h, 981111111, 4);
    h += static_cast<char>(m.attr);
    h += '\x02';
    put(h, crc16(m.data), 2);
    h += 'U';
    put(h, blocks[0].size() + 2, 2);
    for (size_t i = 0; i < blocks.size(); ++i) {
      h += blocks[i];
      // Each extended header is followed by the size of the next; 0 after the last ends the chain.
      put(h, i + 1 < blocks.size() ? blocks[i + 1].size() + 2 : 0, 2);
    }
  }
  return h + m.data;
}

std::string lzh(const std::vector<Member>& members) {
  std::string out;
  for (const auto& m : members) out += member_bytes(m);
  // A single zero byte after the last member stands where the next header's size would be, ending
  // the archive.
  return out + '\0';
}

std::string lzh_text(const std::string& name, const std::string& bytes) {
  return lzh_diz_text(write_fixture(name, bytes));
}

// Each case must yield exactly DIZ_TEXT. "no end marker" keeps the 35-byte header and the data,
// dropping only the final zero byte.
TEST(LzhDiz, ArchivesOfEveryLevelAndMethod) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"-lh5- at level 0", LH5_LEVEL0},
      {"-lh6- at level 1", LH6_LEVEL1},
      {"-lh7- at level 2", LH7_LEVEL2},
      {"stored at level 0", lzh({{0, "FILE_ID.DIZ", DIZ_TEXT}})},
      {"stored at level 1 after another member",
       lzh({{1, "README.TXT", "read me"}, {1, "FILE_ID.DIZ", DIZ_TEXT}})},
      {"stored at level 2, name in lower case", lzh({{2, "file_id.diz", DIZ_TEXT}})},
      {"levels mixed", lzh({{0, "A", "a"}, {2, "B", "bb"}, {1, "File_Id.Diz", DIZ_TEXT}})},
      {"no end marker", lzh({{0, "FILE_ID.DIZ", DIZ_TEXT}}).substr(0, 22 + 11 + 2 + DIZ_TEXT.size())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(lzh_text("diz.lzh", c.bytes), DIZ_TEXT);
  }
}

TEST(LzhDiz, NoTextFromWhatHoldsNone) {
  std::string good = lzh({{1, "README.TXT", "read me"}, {1, "FILE_ID.DIZ", DIZ_TEXT}});
  std::string bad_sum = good;
  // read_header then returns no member, so the walk stops before reaching FILE_ID.DIZ.
  bad_sum[1] = static_cast<char>(bad_sum[1] + 1);  // the first header's checksum
  std::string bad_data = LH5_LEVEL0;
  bad_data[bad_data.size() - 10] ^= 0x55;  // packed data of the DIZ
  std::string bad_stored = good;
  // Five from the end, past the zero end byte and "c\r\n", is the 's' of "disc". Flipping bit 0x20
  // makes it 'S', keeping the size but failing the CRC.
  bad_stored[bad_stored.size() - 5] ^= 0x20;  // fails the member's CRC
  // A member before it whose packed data would reach far past the end.
  std::string past_end =
      lzh({{0, "README.TXT", "r", "-lh0-", "", 0x20, 0x7fffffff}, {0, "FILE_ID.DIZ", DIZ_TEXT}});
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"no such member", lzh({{0, "README.TXT", "r"}})},
      {"only in a subdirectory, level 0", lzh({{0, "FILE_ID.DIZ", DIZ_TEXT, "-lh0-", "SUB"}})},
      {"only in a subdirectory, level 2", lzh({{2, "FILE_ID.DIZ", DIZ_TEXT, "-lh0-", "sub"}})},
      {"a directory of that name", lzh({{0, "FILE_ID.DIZ", "", "-lhd-", "", 0x10}})},
      {"a method not known", lzh({{1, "FILE_ID.DIZ", DIZ_TEXT, "-lhx-"}})},
      {"a method that looks encrypted", lzh({{1, "FILE_ID.DIZ", DIZ_TEXT, "-pm2-"}})},
      {"a damaged header before it", bad_sum},
      {"damaged packed data", bad_data},
      {"stored data that fail the CRC", bad_stored},
      {"cut inside the packed data", LH7_LEVEL2.substr(0, LH7_LEVEL2.size() - 20)},
      {"cut inside its header", LH7_LEVEL2.substr(0, 0x2e + 0x20)},
      {"a size past the end", past_end},
      {"an empty archive", std::string(1, '\0')},
      {"an empty file", ""},
      {"not an archive", "just some text that is long enough to be read as a header\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(lzh_text("none.lzh", c.bytes), "");
  }
  std::string fifo = scratch_dir() + "/fifo.lzh";
  mkfifo(fifo.c_str(), 0644);
  EXPECT_EQ(lzh_diz_text(fifo), "") << "a FIFO is never read";
  // open_regular rejects a directory through S_ISREG as well.
  EXPECT_EQ(lzh_diz_text(scratch_dir()), "") << "nor a directory";
  EXPECT_EQ(lzh_diz_text(scratch_dir() + "/missing.lzh"), "");
}

TEST(LzhDiz, ALongTextIsCut) {
  // LONG_SENTENCE is 40 bytes, so the loop appends it 250 times, giving exactly the 10,000 bytes
  // LH5_LONG holds.
  std::string whole;
  while (whole.size() < 10000) whole += LONG_SENTENCE;
  EXPECT_EQ(lzh_text("long.lzh", LH5_LONG), whole.substr(0, DIZ_READ_MAX)) << "packed";
  EXPECT_EQ(lzh_text("long0.lzh", lzh({{0, "FILE_ID.DIZ", whole}})), whole.substr(0, DIZ_READ_MAX))
      << "stored";
  std::string exact = whole.substr(0, DIZ_READ_MAX);
  // Exactly DIZ_READ_MAX bytes already counts as full in unpack_diz, so this text comes back
  // whole, through the same early return as a cut one.
  EXPECT_EQ(lzh_text("exact.lzh", lzh({{2, "FILE_ID.DIZ", exact}})), exact);
}

// The extension is matched without regard to case. "d.zip" holds LZH bytes, so the ZIP path finds
// no end record, and "lzh" has no dot to match ".lzh".
TEST(LzhDiz, TheArchiveKindFollowsTheExtension) {
  std::string archive = lzh({{0, "FILE_ID.DIZ", "the text"}});
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {
      {"a.lzh", "the text"},
      {"B.LHA", "the text"},
      {"c.Lzh", "the text"},
      {"d.zip", ""},  // not a ZIP archive
      {"e.txt", ""},
      {"lzh", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(archive_diz_text(write_fixture(c.name, archive), unzip_command()), c.text);
  }
  std::string unzip = unzip_command();
  // The ZIP branch is checked only where a ZIP program was found.
  if (!unzip.empty()) {
    EXPECT_EQ(archive_diz_text(write_fixture("z.ZIP", make_zip({{"FILE_ID.DIZ", "zipped"}})), unzip),
              "zipped");
  }
}

}  // namespace
