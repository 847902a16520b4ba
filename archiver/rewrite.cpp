// Rewriting an archive without ever losing the original.
#include "rewrite.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "dospath.h"
#include "fcopy.h"
#include "header.h"
#include "host.h"
#include "prompts.h"
#include "zq32.h"

namespace {

// An errno of 0 becomes EIO, so every failure gets some text.
std::string errno_text(int err) { return error_text(err ? err : EIO); }

// The temporary file this run created last, to know it again before it is
// renamed or removed.
file_id created_temp;

// Six characters from 36 digits. The generator is seeded once from the process id and the random
// device, and later calls continue its sequence.
std::string random_part() {
  static std::mt19937 gen(unsigned(getpid()) ^ std::random_device{}());
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string s;
  for (int i = 0; i < 6; i++) s += digits[gen() % 36];
  return s;
}

// The archive's directory in host form, or "." when the archive name has no directory part or the
// conversion gives nothing.
std::string host_dir_of(const std::string& archive) {
  std::string dir(host::dir_prefix(archive));
  std::string h = dir.empty() ? std::string(".") : host::to_host_path(dir);
  return h.empty() ? std::string(".") : h;
}

file_id id_of_fd(int fd) {
  file_id id;
  struct stat st;
  if (fstat(fd, &st) != 0) return id;
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  id.valid = true;
  return id;
}

}  // namespace

// INT, TERM and HUP stay pending while the object lives and are delivered when the destructor
// restores the previous mask. Each use spans one step that creates, renames or removes a file
// together with its set_abort_file record, so none of those signals is handled between the two.
SignalBlock::SignalBlock() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  sigprocmask(SIG_BLOCK, &set, &old_);
}

SignalBlock::~SignalBlock() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

FILE* create_temp_beside(const std::string& archive, const std::string& prefix,
                         const std::string& ext, std::string& name) {
  // Only a name that already exists (EEXIST) leads to another try. After 100 such clashes the
  // result is nullptr with EEXIST.
  for (int attempt = 0; attempt < 100; attempt++) {
    std::string candidate = std::string(host::dir_prefix(archive)) + prefix + random_part() + ext;
    std::string h = host::to_host_path(candidate);
    if (h.empty()) {
      errno = ENOENT;
      return nullptr;
    }
    SignalBlock block;
    // O_EXCL guarantees the file is new, and O_NOFOLLOW refuses a symbolic link at the chosen
    // name.
    int fd = open(h.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return nullptr;
    }
    FILE* fp = fdopen(fd, "wb");
    if (!fp) {
      int err = errno;
      // The file is unlinked while signals are still blocked, so a failed fdopen leaves no stray
      // file behind.
      unlink(h.c_str());
      close(fd);
      errno = err;
      return nullptr;
    }
    // The device and inode are recorded so that later steps can tell whether the name still leads
    // to this very file.
    created_temp = id_of_fd(fd);
    set_abort_file(candidate, fd);
    name = candidate;
    return fp;
  }
  errno = EEXIST;
  return nullptr;
}

FILE* open_rewrite_temp(const std::string& archive, const std::string& prefix,
                        const std::string& ext, std::string& name) {
  // Cleared so the message shows only an error from this attempt (EIO when none was set).
  errno = 0;
  FILE* out = create_temp_beside(archive, prefix, ext, name);
  if (!out) {
    std::printf("Couldn't create a temporary file beside %s: %s\n", archive.c_str(),
                errno_text(errno).c_str());
    std::printf("%s is unchanged.\n", archive.c_str());
    return nullptr;
  }
  std::printf("Creating temp file %s\n", name.c_str());
  return out;
}

bool is_created_temp(const std::string& name) { return same_file(identify(name), created_temp); }

// The file is removed only when the name still leads to the file this run created; the abort file
// is cleared either way.
bool remove_created_temp(const std::string& name) {
  SignalBlock block;
  bool ours = is_created_temp(name);
  if (ours) host::remove_file(name);
  set_abort_file("");
  return ours;
}

FILE* create_new_archive(const std::string& archive, std::string& temp) {
  temp.clear();
  // O_TMPFILE makes a file with no name in the archive's directory; an empty `temp` marks this
  // case for publish_new_archive.
  int fd = open(host_dir_of(archive).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd >= 0) {
    FILE* fp = fdopen(fd, "wb");
    if (!fp) close(fd);
    return fp;
  }
  // File systems without unnamed files: a named temporary of this run.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return nullptr;
  return create_temp_beside(archive, "zq", ".tmp", temp);
}

bool publish_new_archive(FILE*& fp, const std::string& temp, const std::string& archive,
                         std::string& why) {
  bool ok = true;
  errno = 0;
  // The data is flushed and synced before it gets a name, so the archive name never leads to a
  // partly written file.
  if (std::fflush(fp) != 0 || std::ferror(fp) || fsync(fileno(fp)) != 0) {
    why = errno_text(errno);
    ok = false;
  }
  std::string to = host::to_host_path(archive);
  if (ok && temp.empty()) {
    std::string self = "/proc/self/fd/" + std::to_string(fileno(fp));
    // The unnamed file is linked through its /proc entry, with AT_EMPTY_PATH as a second way.
    // linkat never replaces an existing name, so an archive that appeared meanwhile gives EEXIST.
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) != 0 &&
        linkat(fileno(fp), "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) != 0) {
      why = errno == EEXIST ? archive + " was made by another run meanwhile" : errno_text(errno);
      ok = false;
    }
  } else if (ok) {
    SignalBlock block;
    if (!is_created_temp(temp)) {
      why = temp + " is no longer the file this run wrote";
      ok = false;
    } else if (renameat2(AT_FDCWD, host::to_host_path(temp).c_str(), AT_FDCWD, to.c_str(),
                         RENAME_NOREPLACE) == 0) {
      // The temporary name no longer exists, so it stops being the abort file.
      set_abort_file("");
    } else {
      why = errno == EEXIST ? archive + " was made by another run meanwhile" : errno_text(errno);
      ok = false;
    }
  }
  // fp is closed on every path. An unnamed file that failed to publish simply vanishes; a named
  // one is removed below.
  std::fclose(fp);
  fp = nullptr;
  if (!ok && !temp.empty()) remove_created_temp(temp);
  return ok;
}

// Closing the descriptor releases the flock taken in acquire.
ArchiveLock::~ArchiveLock() {
  if (fd_ >= 0) close(fd_);
}

int ArchiveLock::acquire(const std::string& archive) {
  std::string h = host::to_host_path(archive);
  bool told = false;
  for (;;) {
    // Each pass reopens the name, so a retry locks whatever file the name leads to now.
    if (fd_ >= 0) close(fd_);
    fd_ = open(h.c_str(), O_RDONLY | O_CLOEXEC);
    // Falls back to ENOENT when open failed without setting errno.
    if (fd_ < 0) return errno ? errno : ENOENT;
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK) return errno;
      if (!told) {
        std::printf("Waiting for %s: another run is changing it\n", archive.c_str());
        std::fflush(stdout);
        told = true;
      }
      int rc;
      // The blocking wait is retried when a signal interrupts it.
      while ((rc = flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
      }
      if (rc != 0) return errno;
    }
    // The other run may have put a new archive in place meanwhile: the lock
    // counts only on the file the name leads to now.
    struct stat now;
    file_id locked = id_of_fd(fd_);
    if (stat(h.c_str(), &now) == 0 && locked.valid && now.st_dev == locked.dev &&
        now.st_ino == locked.ino)
      return 0;
    // The name has vanished: give up with ENOENT. Any other mismatch goes round again with a fresh
    // open and lock.
    if (errno == ENOENT && access(h.c_str(), F_OK) != 0) return ENOENT;
  }
}

FILE* ArchiveLock::open_read() const {
  // The duplicate shares its open file with fd_, so rewinding it moves that shared offset. Closing
  // the returned stream closes only the duplicate, and the flock stays held through fd_.
  int fd = fd_ < 0 ? -1 : dup(fd_);
  if (fd < 0) return nullptr;
  FILE* fp = fdopen(fd, "rb");
  if (!fp) close(fd);
  else std::rewind(fp);
  return fp;
}

bool copy_span(FILE* dest, FILE* src, uint64_t count, std::string& why) {
  // Straight between the descriptors, with 64-bit offsets; a hole in the
  // source (a sparse archive) stays a hole when it is appended.
  errno = 0;
  // Buffered bytes of dest must reach the file first, or out_pos would not match what is on disk.
  if (std::fflush(dest) != 0) {
    why = errno_text(errno);
    return false;
  }
  const off_t in_pos = ftello(src);
  const off_t out_pos = ftello(dest);
  struct stat in_st, out_st;
  const int in = fileno(src), out = fileno(dest);
  if (in_pos < 0 || out_pos < 0 || fstat(in, &in_st) != 0 || fstat(out, &out_st) != 0) {
    why = errno_text(errno);
    return false;
  }
  // The span is clipped to the bytes actually in the source; a shortfall is reported at the end,
  // after what exists has been copied.
  uint64_t present = in_st.st_size > in_pos ? uint64_t(in_st.st_size - in_pos) : 0;
  const uint64_t limit = std::min(count, present);
  // Only past the end of dest can ranges be skipped, since skipped output then reads back as
  // zeros.
  const bool appending = out_pos >= out_st.st_size;
  std::vector<char> buf(1 << 16);
  uint64_t done = 0;
  while (done < limit) {
    const off_t at = in_pos + off_t(done);
    uint64_t left = limit - done;
    if (appending) {
      // Example: 8 KiB of data, a 1 MiB hole and 4 KiB more are copied as 8 KiB, a 1 MiB jump and
      // 4 KiB, with the jump made by advancing `done` and no read at all.
      off_t data = lseek(in, at, SEEK_DATA);
      // ENXIO means no data after `at`, so the rest of the span is skipped.
      if (data < 0 && errno == ENXIO) data = in_pos + off_t(limit);  // a hole to the end
      if (data > at) {
        done += std::min<uint64_t>(uint64_t(data - at), left);
        continue;
      }
      off_t hole = lseek(in, at, SEEK_HOLE);
      // The read stops at the next hole so that only data ranges are copied.
      if (hole > at) left = std::min<uint64_t>(left, uint64_t(hole - at));
    }
    ssize_t got = pread(in, buf.data(), size_t(std::min<uint64_t>(left, buf.size())), at);
    if (got <= 0) {
      why = got < 0 ? errno_text(errno) : std::string("unexpected end of the archive");
      return false;
    }
    for (ssize_t put = 0; put < got;) {
      ssize_t n = pwrite(out, buf.data() + put, size_t(got - put), out_pos + off_t(done) + put);
      if (n <= 0) {
        // A write of 0 bytes is reported as a full disk.
        why = errno_text(n < 0 ? errno : ENOSPC);
        return false;
      }
      put += n;
    }
    done += uint64_t(got);
  }
  // A hole at the end of the span still makes the file that long.
  const off_t end = out_pos + off_t(limit);
  // A trailing hole writes nothing, so ftruncate extends dest to the end of the span.
  if (fstat(out, &out_st) != 0 || (out_st.st_size < end && ftruncate(out, end) != 0)) {
    why = errno_text(errno);
    return false;
  }
  // pread and pwrite leave the stdio positions alone, so both streams are moved past the span
  // here.
  if (fseeko(dest, end, SEEK_SET) != 0 || fseeko(src, in_pos + off_t(limit), SEEK_SET) != 0) {
    why = errno_text(errno);
    return false;
  }
  // A short source still moves both streams past what was copied but fails the call.
  if (limit != count) {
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
    off_t end = ftello(fp);
    // Truncating at the current position drops any older bytes past what was written.
    if (end < 0 || ftruncate(fileno(fp), end) != 0 || fsync(fileno(fp)) != 0) {
      why = errno_text(errno);
      ok = false;
    }
  }
  errno = 0;
  // fp is closed even after an earlier failure, but the first error is the one reported.
  if (std::fclose(fp) != 0 && ok) {
    why = errno_text(errno);
    ok = false;
  }
  fp = nullptr;
  return ok;
}

void copy_mode(FILE* to, FILE* from) {
  struct stat st, target;
  // All permission bits, including setuid, setgid and sticky, are copied only onto a regular file;
  // a failing fchmod is ignored.
  if (fstat(fileno(from), &st) == 0 && fstat(fileno(to), &target) == 0 && S_ISREG(target.st_mode))
    fchmod(fileno(to), st.st_mode & 07777);
}

int check_writable(const std::string& archive) {
  int attr = host::get_attributes(archive);
  if (attr < 0) return ENOENT;
  // The read-only attribute alone gives EACCES, before write access is checked.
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
  off_t at = ftello(fp);
  // The caller's job.error is saved and restored, so reading a header never leaves its own error
  // behind.
  int saved_error = job.error;
  job.error = 0;
  errno = 0;
  hdr = read_member_header(job, fp);
  int error = job.error;
  job.error = saved_error;
  if (hdr) {
    // Example: a header at 100 whose span() is 50 ends at 150, past a 120-byte file, so the member
    // counts as damaged.
    if (file_size >= 0 && int64_t(hdr->hdr_pos) + int64_t(hdr->span()) > file_size) {
      why = "member " + hdr->name + " runs past the end of the archive";
      hdr = nullptr;
      return HeaderRead::damaged;
    }
    return HeaderRead::member;
  }
  // An error of 255 from the reader means a damaged header.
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
  // The stream goes back to where the header would have started: end of file, or a 0 byte (the end
  // marker), means the archive is complete.
  if (at >= 0 && fseeko(fp, at, SEEK_SET) == 0) {
    int c = std::fgetc(fp);
    if (c == EOF && !std::ferror(fp)) return HeaderRead::end;
    if (c == 0) return HeaderRead::end;
  }
  why = "header cut short by the end of the archive";
  return HeaderRead::damaged;
}

bool replace_archive(const std::string& temp, const std::string& archive, std::string& why) {
  SignalBlock block;
  // The identity is checked and the rename done with signals blocked, so the name renamed onto the
  // archive is still the file this run wrote.
  if (!is_created_temp(temp)) {
    why = temp + " is no longer the file this run wrote";
    set_abort_file("");
    return false;
  }
  int rc = host::rename_path(temp, archive);
  if (rc != 0) {
    // When the rename fails, the temporary stays registered as the abort file.
    why = errno_text(rc);
    return false;
  }
  set_abort_file("");
  return true;
}

file_id identify(const std::string& path) {
  file_id id;
  std::string h = host::to_host_path(path);
  struct stat st;
  // stat follows symbolic links, so the id is that of the file a link leads to. A name that is
  // missing or cannot be converted gives an id that is not valid.
  if (h.empty() || stat(h.c_str(), &st) != 0) return id;
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  id.valid = true;
  return id;
}
