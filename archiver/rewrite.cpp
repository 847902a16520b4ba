// Rewriting an archive without ever losing the original.
#include "rewrite.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fcopy.h"
#include "header.h"
#include "host.h"
#include "prompts.h"
#include "zq32.h"

namespace {

// The copy beside the archive while it is being made (see replace_archive).
std::string side_file;
bool side_routine = false;

void remove_side_file() {
  if (side_file.empty()) return;
  host::remove_file(side_file);
  side_file.clear();
}

std::string errno_text(int err) { return error_text(err ? err : EIO); }

}  // namespace

SignalBlock::SignalBlock() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  sigprocmask(SIG_BLOCK, &set, &old_);
}

SignalBlock::~SignalBlock() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

void record_abort_file(const std::string& name) {
  SignalBlock block;
  set_abort_file(name);
}

FILE* create_recorded(const std::string& path, bool exclusive) {
  SignalBlock block;
  errno = 0;
  FILE* fp = host::open_file(path, exclusive ? "wbx" : "wb");
  if (fp) set_abort_file(path);
  return fp;
}

bool copy_span(FILE* dest, FILE* src, uint64_t count, std::string& why) {
  if (count > 0xFFFFFFFFu) {
    why = "member too large";
    return false;
  }
  long before = std::ftell(dest);
  errno = 0;
  int ok = fcopy_bytes(dest, src, uint32_t(count), nullptr);
  int err = errno;
  long after = std::ftell(dest);
  if (!ok || std::ferror(dest) || std::ferror(src)) {
    why = errno_text(err);
    return false;
  }
  if (before < 0 || after < 0 || uint64_t(after - before) != count) {
    why = "unexpected end of the archive";
    return false;
  }
  return true;
}

bool finish_file(FILE*& fp, std::string& why) {
  bool ok = true;
  errno = 0;
  if (std::fflush(fp) != 0 || std::ferror(fp)) {
    why = errno_text(errno);
    ok = false;
  }
  if (ok) {
    long end = std::ftell(fp);
    if (end < 0 || ftruncate(fileno(fp), end) != 0 || fsync(fileno(fp)) != 0) {
      why = errno_text(errno);
      ok = false;
    }
  }
  errno = 0;
  if (std::fclose(fp) != 0 && ok) {
    why = errno_text(errno);
    ok = false;
  }
  fp = nullptr;
  return ok;
}

void copy_mode(FILE* to, FILE* from) {
  struct stat st, target;
  if (fstat(fileno(from), &st) == 0 && fstat(fileno(to), &target) == 0 && S_ISREG(target.st_mode))
    fchmod(fileno(to), st.st_mode & 07777);
}

int check_writable(const std::string& archive) {
  int attr = host::get_attributes(archive);
  if (attr < 0) return ENOENT;
  if (attr & host::ATTR_READONLY) return EACCES;
  std::string h = host::to_host_path(archive);
  return access(h.c_str(), W_OK) == 0 ? 0 : errno;
}

int64_t stream_size(FILE* fp) {
  struct stat st;
  if (fstat(fileno(fp), &st) != 0) return -1;
  return int64_t(st.st_size);
}

HeaderRead next_header(archive_job& job, FILE* fp, int64_t file_size, member_header*& hdr,
                       std::string& why) {
  long at = std::ftell(fp);
  int saved_error = job.error;
  job.error = 0;
  errno = 0;
  hdr = read_member_header(job, fp);
  int error = job.error;
  job.error = saved_error;
  if (hdr) {
    if (file_size >= 0 && int64_t(hdr->hdr_pos) + int64_t(hdr->span()) > file_size) {
      why = "member " + hdr->name + " runs past the end of the archive";
      hdr = nullptr;
      return HeaderRead::damaged;
    }
    return HeaderRead::member;
  }
  if (error == 255) {
    why = "damaged header";
    return HeaderRead::damaged;
  }
  if (error != 0) {
    why = errno_text(error);
    return HeaderRead::damaged;
  }
  // The reader says nothing more: either the end marker, the file's end, or
  // a header cut short by the end of the file.
  std::clearerr(fp);
  if (at >= 0 && std::fseek(fp, at, SEEK_SET) == 0) {
    int c = std::fgetc(fp);
    if (c == EOF && !std::ferror(fp)) return HeaderRead::end;
    if (c == 0) return HeaderRead::end;
  }
  why = "header cut short by the end of the archive";
  return HeaderRead::damaged;
}

bool replace_archive(const std::string& temp, const std::string& archive, std::string& why) {
  {
    SignalBlock block;
    int rc = host::rename_path(temp, archive);
    if (rc == 0) {
      set_abort_file("");
      return true;
    }
    if (rc != EXDEV) {
      why = errno_text(rc);
      return false;
    }
  }
  // Another file system: a copy beside the archive first, renamed onto it.
  if (FILE* progress = progress_output()) {
    std::fprintf(progress, "Copying temp to archive...\r");
    std::fflush(progress);
  }
  if (!side_routine) {
    side_routine = true;
    host::add_exit_routine(remove_side_file);
  }
  std::string side = host::temp_name(dir_part(archive), "zq");
  FILE* in = host::open_file(temp, "rb");
  if (!in) {
    std::printf("Couldn't open temp file '%s'\n", temp.c_str());
    why = errno_text(errno);
    return false;
  }
  FILE* out;
  {
    SignalBlock block;
    out = host::open_file(side, "wbx");
    if (out) side_file = side;
  }
  if (!out) {
    std::printf("Couldn't open file '%s'\n", side.c_str());
    why = errno_text(errno);
    std::fclose(in);
    return false;
  }
  copy_mode(out, in);
  int64_t size = stream_size(in);
  bool ok = size >= 0 && copy_span(out, in, uint64_t(size), why);
  std::fclose(in);
  if (!finish_file(out, why)) ok = false;
  SignalBlock block;
  if (ok) {
    int rc = host::rename_path(side, archive);
    if (rc != 0) {
      why = errno_text(rc);
      ok = false;
    }
  }
  if (!ok) {
    host::remove_file(side);
    side_file.clear();
    return false;
  }
  side_file.clear();
  set_abort_file("");
  if (host::remove_file(temp) != 0) std::printf("Couldn't erase %s\n", temp.c_str());
  return true;
}

file_id identify(const std::string& path) {
  file_id id;
  std::string h = host::to_host_path(path);
  struct stat st;
  if (h.empty() || stat(h.c_str(), &st) != 0) return id;
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  id.valid = true;
  return id;
}
