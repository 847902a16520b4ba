/*
 * Unit tests for the helpers of utils.h, written as tables of cases wherever the result depends on
 * the input. The executable tests build byte images in memory, write them to files with
 * write_fixture, and pass the paths to winexe_check and SFXexe_check, so real file reads are
 * exercised, including short, empty and missing files. exe_image lays out only the header fields
 * that winexe_check reads. The stack test pushes the addresses of locals, because the stack stores
 * pointers without owning them.
 */
#include "utils.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "datadef.h"
#include "test_files.h"

namespace {

// ------------------------------------------------------------ linked stack

TEST(Stack, PushPeekPopInReverseOrder) {
  // The stack starts empty with a count of 0 and a null top, the state that stack_pop and
  // stack_peek treat as empty.
  st_stack stack{0, nullptr};
  int a = 1, b = 2, c = 3;
  for (int* p : {&a, &b, &c}) {
    stack_push(p, &stack);
    EXPECT_EQ(stack_peek(&stack), p);
  }
  EXPECT_EQ(stack.num, 3);
  EXPECT_EQ(stack_peek(&stack), &c);
  EXPECT_EQ(stack.num, 3);  // peeking removes nothing
  EXPECT_EQ(stack_pop(&stack), &c);
  EXPECT_EQ(stack_pop(&stack), &b);
  EXPECT_EQ(stack.num, 1);
  stack_push(&c, &stack);
  EXPECT_EQ(stack_pop(&stack), &c);
  EXPECT_EQ(stack_pop(&stack), &a);
  EXPECT_EQ(stack.num, 0);
  EXPECT_EQ(stack.top, nullptr);
  // An empty stack answers null instead of failing.
  EXPECT_EQ(stack_pop(&stack), nullptr);
  EXPECT_EQ(stack_peek(&stack), nullptr);
  EXPECT_EQ(stack.num, 0);
}

// ---------------------------------------------------------------- numbers

TEST(CommaNum, GroupsOfThree) {
  struct Case {
    int64_t num;
    const char* text;
  };
  // The cases cover the step from one group to two (999 to 1000), zero padding inside a group
  // (1,001), values beyond 32 bits, the largest int64_t, and a negative number.
  const Case cases[] = {
      {0, "0"},
      {7, "7"},
      {999, "999"},
      {1000, "1,000"},
      {1001, "1,001"},
      {12345, "12,345"},
      {1000000, "1,000,000"},
      {1000001, "1,000,001"},
      {1000123, "1,000,123"},
      {2147483647, "2,147,483,647"},
      {4294967296, "4,294,967,296"},
      {1000000000000, "1,000,000,000,000"},
      {INT64_MAX, "9,223,372,036,854,775,807"},
      {-1234, "-1,234"},
  };
  // Streaming c.num names the input of a failing case.
  for (const Case& c : cases) EXPECT_STREQ(comma_num(c.num), c.text) << c.num;
}

TEST(CommaNum, StaticBufferOverwrittenByNextCall) {
  const char* first = comma_num(1000);
  const char* second = comma_num(5);
  // Both calls return the one static buffer, so the first result now reads "5".
  EXPECT_EQ(first, second);
  EXPECT_STREQ(first, "5");
}

// ------------------------------------------------------------------ sort

int cmp_ints(const void* a, const void* b) {
  // The stored pointers themselves arrive, not pointers to the slots.
  int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
  // (x>y)-(x<y) yields -1, 0 or 1 without the overflow a subtraction could cause.
  return (x > y) - (x < y);
}

TEST(SelectionSort, SortsTheGivenCountOfPointers) {
  struct Case {
    std::vector<int> values;
    int num;  // how many of them to sort
  };
  const Case cases[] = {
      {{}, 0},
      {{5}, 1},
      {{3, 1}, 1},  // num 1 changes nothing
      {{3, 1}, 0},
      {{2, 1}, 2},
      {{5, 3, 9, 1, 7, 3, 0}, 7},
      {{9, 8, 7, 6, 5, 4, 3, 2, 1}, 9},
      {{4, 3, 2, 1}, 3},  // the last element stays where it is
  };
  for (const Case& c : cases) {
    std::vector<int> values = c.values;
    std::vector<void*> ptrs;
    // The pointers address the elements of the copy, so the result can be checked both by value
    // and by address.
    for (int& v : values) ptrs.push_back(&v);
    std::vector<void*> before = ptrs;
    slct_sort(ptrs.data(), c.num, cmp_ints);
    std::vector<int> got;
    for (void* p : ptrs) got.push_back(*static_cast<int*>(p));
    std::vector<int> expect = c.values;
    // Only the first num expected values are sorted. For example, {4,3,2,1} with num 3 becomes
    // {2,3,4,1}.
    std::sort(expect.begin(), expect.begin() + c.num);
    EXPECT_EQ(got, expect);
    // Only pointers were moved, never the elements.
    std::vector<void*> a = ptrs, b = before;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
  }
}

// ----------------------------------------------------- executable tests

// A small executable image: an old header with the relocation table offset
// at 0x18 and the new header's offset at 0x3C.
std::string exe_image(unsigned char reloc, unsigned ne_offset, const char* sig, size_t size) {
  // Starting at 0x40 bytes or more keeps the writes at 0x3C and 0x3D in range. The resize then
  // cuts the image to size, so a size of 0x3D keeps only the byte at 0x3C.
  std::string s(std::max<size_t>(size, 0x40), '\0');
  s[0] = 'M';
  s[1] = 'Z';
  s[0x18] = static_cast<char>(reloc);
  s[0x3C] = static_cast<char>(ne_offset & 0xFF);
  s[0x3D] = static_cast<char>(ne_offset >> 8);
  // The signature is written only if it fits whole. So offset 0xFF in 0x100 bytes writes none, and
  // the 2-byte read there returns 1 byte.
  if (ne_offset + strlen(sig) <= s.size()) memcpy(&s[ne_offset], sig, strlen(sig));
  s.resize(size);
  return s;
}

TEST(WinexeCheck, NewExecutableHeader) {
  struct Case {
    const char* name;
    std::string bytes;
    int expect;
  };
  // 0x9000 checks that the offset is read unsigned. 0xFE + 2 ends exactly at 0x100. "too short for
  // 0x3C" leaves one byte of the offset, so that read falls short.
  const Case cases[] = {
      {"ne", exe_image(0x40, 0x80, "NE", 0x100), TRUE},
      {"ne beyond 32k", exe_image(0x40, 0x9000, "NE", 0x9010), TRUE},
      {"ne at end", exe_image(0x40, 0xFE, "NE", 0x100), TRUE},
      {"pe", exe_image(0x40, 0x80, "PE", 0x100), FALSE},
      {"lx", exe_image(0x40, 0x80, "LX", 0x100), FALSE},
      {"old relocation offset", exe_image(0x3F, 0x80, "NE", 0x100), FALSE},
      {"header offset past end", exe_image(0x40, 0x200, "NE", 0x100), FALSE},
      {"half a signature at end", exe_image(0x40, 0xFF, "NE", 0x100), FALSE},
      {"too short for 0x3C", exe_image(0x40, 0x80, "NE", 0x3D), FALSE},
      {"empty", "", FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = write_fixture("prog.exe", c.bytes);
    EXPECT_EQ(winexe_check(path.c_str()), c.expect);
  }
  EXPECT_EQ(winexe_check((scratch_dir() + "/missing.exe").c_str()), FALSE);
}

TEST(SFXexeCheck, SignaturesAndNames) {
  // Every listed signature at its offset is recognised.
  for (const SFX_SIG& s : SFXlist) {
    SCOPED_TRACE(s.sig);
    // 600 bytes hold the largest offset, 562, plus six characters.
    std::string bytes(600, 'x');
    memcpy(&bytes[s.offset], s.sig, strlen(s.sig));
    std::string path = write_fixture("self.exe", bytes);
    EXPECT_EQ(SFXexe_check(path.c_str()), TRUE);
  }
  struct Case {
    const char* name;
    std::string file;   // written under this name
    std::string bytes;
    int expect;
  };
  // replace stops at the end of the string. So at(50, "PKWARE", 54) grows the string, then resize
  // cuts it, leaving "PKWA"; the 6-byte read returns 4 and the check fails.
  auto at = [](size_t off, const std::string& text, size_t size) {
    std::string b(size, ' ');
    b.replace(off, text.size(), text);
    b.resize(size);
    return b;
  };
  // "line feed inside" and "other case" show that the comparison uses the raw bytes and respects
  // case.
  const Case cases[] = {
      {"upper-case extension", "SELF.EXE", at(50, "PKWARE", 200), TRUE},
      {"five-character name", "a.exe", at(50, "PKWARE", 200), TRUE},
      {"same file as .com", "self.com", at(50, "PKWARE", 200), FALSE},
      {"one byte off", "self.exe", at(51, "PKWARE", 200), FALSE},
      {"other case", "self.exe", at(50, "pkware", 200), FALSE},
      {"cut by end of file", "self.exe", at(50, "PKWARE", 54), FALSE},
      {"line feed inside", "self.exe", at(50, "PKW\nARE", 200), FALSE},
      {"second arj offset", "self.exe", at(562, "aRJsfX", 600), TRUE},
      {"plain program", "self.exe", std::string(600, 'x'), FALSE},
      {"empty", "self.exe", "", FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = write_fixture(c.file, c.bytes);
    EXPECT_EQ(SFXexe_check(path.c_str()), c.expect);
    unlink(path.c_str());
  }
  EXPECT_EQ(SFXexe_check((scratch_dir() + "/missing.exe").c_str()), FALSE);

  // A name of four characters is too short even when such a file exists.
  write_fixture(".exe", at(50, "PKWARE", 200));
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // The change of directory lets the bare relative name ".exe" resolve in the scratch directory.
  // The working directory is restored before the expectations run.
  ASSERT_EQ(chdir(scratch_dir().c_str()), 0);
  int bare = SFXexe_check(".exe");
  int named = SFXexe_check("./.exe");
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(bare, FALSE);
  // "./.exe" has six characters, so it passes the length test and the file is read.
  EXPECT_EQ(named, TRUE);
}

}  // namespace
