/*
 * Implements the shared helpers declared in utils.h. The stack is a singly linked list whose nodes
 * are allocated on push and deleted on pop; the elements they point to stay with the caller. The
 * executable tests open the file through a FilePtr that closes it on every return, read fixed
 * offsets with read_at, and treat a short read as a mismatch. The help screen calls go in the
 * order help_head, help_lines, help_end: help_head opens a plain screen layer that help_end ends
 * before repainting the display.
 */
#include "utils.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "colours.h"
#include "console.h"
#include "datadef.h"
#include "dospath.h"
#include "host.h"
#include "kb.h"
#include "language.h"
#include "video.h"
#include "view.h"

// ------------------------------------------------------------ linked stack

void stack_push(void* in_node, st_stack* stack) {
  stack->top = new lnklist_node{in_node, stack->top};
  ++stack->num;
}

void* stack_pop(st_stack* stack) {
  lnklist_node* node = stack->top;
  if (node == nullptr) return nullptr;
  void* info = node->info_rec;
  stack->top = node->next;
  --stack->num;
  delete node;
  return info;
}

void* stack_peek(st_stack* stack) {
  return stack->top == nullptr ? nullptr : stack->top->info_rec;
}

// ---------------------------------------------------------------- numbers

const char* comma_num(int64_t num) {
  static char text[32];
  // Groups of three digits, least significant first.
  uint64_t n = num < 0 ? 0 - static_cast<uint64_t>(num) : static_cast<uint64_t>(num);
  // A 64-bit value has at most 20 digits, which is 7 groups.
  unsigned groups[8];
  int count = 0;
  // The do-while loop gives zero one group, so the result is "0".
  do {
    groups[count++] = static_cast<unsigned>(n % 1000);
    n /= 1000;
  } while (n != 0);
  int len = 0;
  if (num < 0) text[len++] = '-';
  // Only the leading group is unpadded. For example, 1000123 yields groups {123, 0, 1}, printed as
  // "1", ",000", ",123".
  len += snprintf(text + len, sizeof text - len, "%u", groups[count - 1]);
  for (int i = count - 2; i >= 0; --i)
    len += snprintf(text + len, sizeof text - len, ",%03u", groups[i]);
  return text;
}

// ------------------------------------------------------------------ sort

void slct_sort(void** void_arry, int num, int (*cmp)(const void*, const void*)) {
  // Each pass swaps any later smaller element into slot i, so slot i ends holding the minimum of
  // the rest. When num is 1 or less, no pass runs. Equal elements may change order.
  for (int i = 0; i < num - 1; ++i)
    for (int j = i + 1; j < num; ++j)
      if (cmp(void_arry[i], void_arry[j]) > 0) {
        void* t = void_arry[i];
        void_arry[i] = void_arry[j];
        void_arry[j] = t;
      }
}

// ----------------------------------------------------- executable tests

const SFX_SIG SFXlist[SFX_COUNT] = {
    {561, "aRJsfX"}, {562, "aRJsfX"},    {28, "RJSX"},          {36, "ZQ's SFX"},
    {36, "LHA's SFX"}, {50, "PKWARE"}, {38, "LHarc's SFX"}, {30, "PKLITE"},
};

namespace {

struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

FilePtr open_binary(const char* path) {
  return FilePtr(host::open_file(path, "rb"));
}

// Reads up to len bytes at offset; the number of bytes read, 0 on failure.
size_t read_at(FILE* f, int64_t offset, void* out, size_t len) {
  if (fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) return 0;
  return fread(out, 1, len, f);
}

}  // namespace

int winexe_check(const char* filename) {
  FilePtr f = open_binary(filename);
  if (!f) return FALSE;
  unsigned char b[2];
  // Only the low byte of the word at 0x18 is read; a value below 0x40 rejects the file.
  if (read_at(f.get(), 0x18, b, 1) != 1 || b[0] < 0x40) return FALSE;
  if (read_at(f.get(), 0x3C, b, 2) != 2) return FALSE;
  // The offset is a little-endian 16-bit value: bytes 00 90 give 0x9000.
  unsigned ne_offset = b[0] | (b[1] << 8);
  // An offset beyond the end of the file gives a short read, so the result is FALSE.
  if (read_at(f.get(), ne_offset, b, 2) != 2) return FALSE;
  return b[0] == 'N' && b[1] == 'E' ? TRUE : FALSE;
}

int SFXexe_check(const char* fname) {
  // Requiring five or more characters rejects a name that is ".exe" alone. The suffix test ignores
  // case.
  if (strlen(fname) < 5 || !host::ends_with_nocase(fname, ".exe")) return FALSE;
  FilePtr f = open_binary(fname);
  if (!f) return FALSE;
  for (const SFX_SIG& s : SFXlist) {
    // Each listed signature fits in these 32 bytes.
    char got[32];
    size_t len = strlen(s.sig);
    size_t read = read_at(f.get(), s.offset, got, len);
    // The signatures hold no line feed, so stopping the read at one (as a
    // line read would) can only turn a match into a mismatch.
    if (read == len && memcmp(got, s.sig, len) == 0) return TRUE;
  }
  return FALSE;
}

// ------------------------------------------------------------ help screens

// The layer of the help page on the screen, from help_head to help_end.
static std::optional<ScreenLayer> help_layer;

void help_head() {
  host::con_clear();
  // This opens a whole-screen Plain layer with blank_rest, so a resize while the page shows blanks
  // the screen and copies the page back from the console.
  help_layer.emplace(video_rows(), video_cols(), true);
  host::con_goto(0, 0);
  host::con_text_attr(colour::attr_byte(colour::HELP_TEXT));
  host::con_printf(tr_fmt("View, Version %3.2f\n"), VIEW_VERSION);
  host::con_puts("discview - a text-mode browser for CD-ROM collections.\n\n");
}

void help_lines(std::initializer_list<const char*> lines) {
  for (const char* text : lines) host::con_puts(tr(text));
}

void help_end() {
  // This uses the console's last row, not the screen buffer's.
  host::con_goto(host::console().rows() - 1, 0);
  host::con_puts(tr("Press any key to continue..."));
  host::con_text_attr(colour::attr_byte(colour::PLAIN));
  get_char();
  help_layer.reset();
  // help_head cleared only the console, not the screen buffer, so repainting the buffer brings
  // back the display that was there before.
  video_repaint();
}

void wait_key_after_program(const std::string& text) {
  std::string line = text.empty() ? "" : text + "  ";
  line += tr("Press any key to return");
  host::Console& con = host::console();
  int width = con.cols();
  std::vector<uint16_t> cells(static_cast<size_t>(width));
  for (int c = 0; c < width; ++c) {
    // Text wider than the console is cut, and a shorter line is padded with blanks.
    unsigned char ch = c < static_cast<int>(line.size()) ? static_cast<unsigned char>(line[c]) : ' ';
    cells[c] = static_cast<uint16_t>(colour::RETURN_PROMPT | ch);  // every cell is drawn
  }
  con.write_cells(con.rows() - 1, 0, width, 1, cells.data());
  con.flush();
  get_char();
}

// ------------------------------------------------------- index entry names

std::string index_name_field(const std::string& name, size_t width) {
  // An empty name is quoted, so it still shows as "" in the column.
  bool quote = name.empty();
  for (unsigned char c : name)
    if (c <= ' ' || c == '{' || c == '|' || c == '}' || c == '~' || c == 127) quote = true;
  // A name that holds a quote cannot be quoted (no DOS name has one).
  if (name.find('"') != std::string::npos) quote = false;
  std::string field = quote ? "\"" + name + "\"" : name;
  // Example: "longfilename.txt" with width 12 is 16 characters, so the result is the name, a line
  // feed, and 12 blanks.
  if (field.size() > width) return field + "\n" + std::string(width, ' ');
  // Example: "a b" with width 8 becomes "\"a b\"" (5 characters) plus 3 blanks.
  return field + std::string(width - field.size(), ' ');
}
