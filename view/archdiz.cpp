// FILE_ID.DIZ of archives: a ZIP archive's central directory read
// in-process and the text through the ZIP program; an LZH archive read and
// unpacked in-process by the archiver's reader.
#include "archdiz.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "dospath.h"
#include "header.h"
#include "host.h"
#include "methods.h"

namespace {

constexpr uint32_t SIG_END = 0x06054b50;      // end of central directory
constexpr uint32_t SIG_CENTRAL = 0x02014b50;  // central directory entry
constexpr size_t END_MIN = 22;                 // end record without comment
constexpr size_t END_SEARCH = END_MIN + 65535;  // the comment is at most 64 KB
constexpr uint32_t CENTRAL_MAX = 16u << 20;    // a larger directory is not read

uint32_t le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
uint32_t le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Reads n bytes at off; false on a short read.
bool read_at(int fd, off_t off, unsigned char* buf, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = pread(fd, buf + got, n - got, off + static_cast<off_t>(got));
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

// Opens a regular file for reading (a FIFO would block); -1 for anything
// else.
int open_regular(const std::string& host_path) {
  int fd = open(host_path.c_str(), O_RDONLY | O_NONBLOCK);
  struct stat st;
  if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    close(fd);
    fd = -1;
  }
  return fd;
}

// A stream into memory that keeps the first DIZ_READ_MAX bytes written to
// it and then fails, so that a decoder stops soon after.
ssize_t write_capped(void* cookie, const char* buf, size_t n) {
  auto* text = static_cast<std::string*>(cookie);
  size_t room = DIZ_READ_MAX - text->size();
  size_t take = n < room ? n : room;
  text->append(buf, take);
  return static_cast<ssize_t>(take);
}

struct CappedText {
  std::string text;
  FILE* fp = nullptr;
  CappedText() {
    cookie_io_functions_t io{nullptr, write_capped, nullptr, nullptr};
    fp = fopencookie(&text, "w", io);
    if (fp) setvbuf(fp, nullptr, _IONBF, 0);
  }
  ~CappedText() {
    if (fp) fclose(fp);
  }
  bool full() const { return text.size() >= DIZ_READ_MAX; }
};

bool is_diz_member(const member_header& h) {
  return strcasecmp(h.name.c_str(), "file_id.diz") == 0 && !is_dir_member(h) && can_decode(h);
}

// The member's data unpacked (the stream at its packed data): its text,
// cut at DIZ_READ_MAX; "" when the data are damaged.
std::string unpack_diz(FILE* in, const member_header& h) {
  CappedText out;
  if (!out.fp) return "";
  DecodeResult r = decode_member_data(in, out.fp, h, nullptr);
  if (out.full()) return out.text;  // the rest is not read
  if (r.damaged || r.write_error || r.crc != h.crc || out.text.size() != h.orig_size) return "";
  return out.text;
}

}  // namespace

std::string zip_diz_member(const std::string& host_path) {
  Fd f{open_regular(host_path)};
  struct stat st;
  if (f.fd < 0 || fstat(f.fd, &st) != 0) return "";
  size_t size = static_cast<size_t>(st.st_size);
  if (size < END_MIN) return "";
  size_t tail = size < END_SEARCH ? size : END_SEARCH;
  std::vector<unsigned char> end(tail);
  if (!read_at(f.fd, static_cast<off_t>(size - tail), end.data(), tail)) return "";

  // The end record, searched from the back (its comment may hold anything).
  size_t at = tail - END_MIN + 1;
  bool found = false;
  while (at-- > 0) {
    if (le32(&end[at]) == SIG_END) {
      found = true;
      break;
    }
  }
  if (!found) return "";
  uint32_t entries = le16(&end[at + 10]);
  uint32_t cd_size = le32(&end[at + 12]);
  uint32_t cd_off = le32(&end[at + 16]);
  if (cd_size > CENTRAL_MAX || static_cast<uint64_t>(cd_off) + cd_size > size) return "";

  std::vector<unsigned char> cd(cd_size);
  if (cd_size > 0 && !read_at(f.fd, static_cast<off_t>(cd_off), cd.data(), cd_size)) return "";
  size_t p = 0;
  for (uint32_t i = 0; i < entries && p + 46 <= cd.size(); ++i) {
    if (le32(&cd[p]) != SIG_CENTRAL) break;
    size_t name_len = le16(&cd[p + 28]);
    size_t next = p + 46 + name_len + le16(&cd[p + 30]) + le16(&cd[p + 32]);
    if (p + 46 + name_len > cd.size()) break;
    std::string name(reinterpret_cast<const char*>(&cd[p + 46]), name_len);
    if (strcasecmp(name.c_str(), "file_id.diz") == 0 && name.find('\0') == std::string::npos)
      return name;
    p = next;
  }
  return "";
}

std::string zip_diz_text(const std::string& host_path, const std::string& unzip_command) {
  if (unzip_command.empty()) return "";
  std::string member = zip_diz_member(host_path);
  if (member.empty()) return "";
  std::string cmd = unzip_command + " -p -C " + host::shell_quote(host_path) + " " +
                    host::shell_quote(member) + " 2>/dev/null </dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return "";
  std::string text;
  char buf[1024];
  size_t n;
  while (text.size() < DIZ_READ_MAX && (n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  // A text longer than any description is not read to its end: the
  // program then ends on a broken pipe, which is no failure here.
  bool cut = text.size() >= DIZ_READ_MAX;
  int status = pclose(p);
  if (cut) {
    text.resize(DIZ_READ_MAX);
    return text;
  }
  // What a failing program printed is no description.
  if (status != 0) return "";
  return text;
}

std::string lzh_diz_text(const std::string& host_path) {
  int fd = open_regular(host_path);
  if (fd < 0) return "";
  FILE* fp = fdopen(fd, "rb");
  if (!fp) {
    close(fd);
    return "";
  }
  struct Closer {
    FILE* fp;
    ~Closer() { fclose(fp); }
  } closer{fp};

  struct stat st;
  if (fstat(fd, &st) != 0) return "";
  const uint64_t size = static_cast<uint64_t>(st.st_size);

  // Member by member from the first byte; every member moves the walk on by
  // at least its header, so it ends at the end of the file.
  for (;;) {
    member_header h;
    HeaderResult r = read_header(fp, h);
    if (r.status != HeaderStatus::member) return "";
    if (is_diz_member(h)) return unpack_diz(fp, h);
    uint64_t next = static_cast<uint64_t>(h.hdr_pos) + h.span();
    if (h.span() >= size || next >= size) return "";
    if (fseeko(fp, static_cast<off_t>(next), SEEK_SET) != 0) return "";
  }
}

std::string archive_diz_text(const std::string& host_path, const std::string& unzip_command) {
  if (host::ends_with_nocase(host_path, ".zip")) return zip_diz_text(host_path, unzip_command);
  if (host::ends_with_nocase(host_path, ".lzh") || host::ends_with_nocase(host_path, ".lha"))
    return lzh_diz_text(host_path);
  return "";
}
