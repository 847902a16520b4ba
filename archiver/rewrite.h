// What the commands that rewrite an archive (add, move, delete) share: the
// temporary archive's life, the lock on the archive, exact copies of member
// spans, reading the old archive's headers with damage told apart from its
// end, and putting the finished archive in place without a moment in which
// the original is gone.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>

struct archive_job;
struct member_header;

// Device and inode of a file, to know one file under two names.
struct file_id {
  dev_t dev = 0;
  ino_t ino = 0;
  bool valid = false;
};

// Holds SIGINT, SIGTERM and SIGHUP back while alive, so the exit routine
// never sees a half-made change of state.
class SignalBlock {
 public:
  SignalBlock();
  ~SignalBlock();
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;
 private:
  sigset_t old_;
};

// A temporary file of this run beside `archive`, named <prefix><6 random
// characters><ext> and created exclusively (never an existing file or a
// link), recorded for the exit routine.  nullptr (errno set) when none can
// be created; `name` is its name otherwise.
FILE* create_temp_beside(const std::string& archive, const std::string& prefix,
                         const std::string& ext, std::string& name);

// The temporary archive of a rewrite: create_temp_beside, and the run says
// which file it made.  When none can be made the run says why and that the
// archive is unchanged, and nullptr comes back.
FILE* open_rewrite_temp(const std::string& archive, const std::string& prefix,
                        const std::string& ext, std::string& name);

// True while `name` still leads to the temporary file this run created.
bool is_created_temp(const std::string& name);

// Removes the temporary file of this run (only if `name` still leads to it)
// and clears the exit routine's record.  False when it was not ours.
bool remove_created_temp(const std::string& name);

// The new archive of a run that creates one: an unnamed file in the
// archive's directory where the file system has them (nothing to clean up
// when the run is cut short), else a temporary of this run beside it
// (`temp` is then its name).  nullptr (errno set) when the directory takes
// no new file.
FILE* create_new_archive(const std::string& archive, std::string& temp);

// Syncs the complete new archive and gives it its name; never replaces an
// existing file (another run may have made the archive meanwhile).  Closes
// fp.  false with the reason (the temporary is then gone too).
bool publish_new_archive(FILE*& fp, const std::string& temp, const std::string& archive,
                         std::string& why);

// An exclusive lock on the archive a run rewrites, held until the new
// archive is in place, so that two runs never rewrite one archive at once.
// While another run holds it, the run says so and waits.
class ArchiveLock {
 public:
  ArchiveLock() = default;
  ~ArchiveLock();
  ArchiveLock(const ArchiveLock&) = delete;
  ArchiveLock& operator=(const ArchiveLock&) = delete;
  // 0 once the file the name leads to is locked, else an errno value.
  int acquire(const std::string& archive);
  // A new read stream of the locked file, at its start.
  FILE* open_read() const;

 private:
  int fd_ = -1;
};

// Copies exactly `count` bytes; false with the reason otherwise.
bool copy_span(FILE* dest, FILE* src, uint64_t count, std::string& why);

// Flushes, cuts the file at the current position, syncs it to the disk
// and closes it.  false with the reason when any of it failed.  fp is null
// afterwards.
bool finish_file(FILE*& fp, std::string& why);

// Gives the new archive the permissions of the one it replaces.
void copy_mode(FILE* to, FILE* from);

// 0 when the archive may be replaced, else an errno value: a read-only
// archive (no write permission for its owner) is not rewritten.
int check_writable(const std::string& archive);

// Size of an open file, or -1.
int64_t stream_size(FILE* fp);

enum class HeaderRead { member, end, damaged };

// Reads the header at the stream's position.  `end` for the end marker or
// the end of the file where a header would start; `damaged` (with the
// reason) for a header that fails its checks, is cut short, or whose member
// runs past the end of the file.
HeaderRead next_header(archive_job& job, FILE* fp, int64_t file_size, member_header*& hdr,
                       std::string& why);

// Puts the finished temporary archive (beside it) in place of `archive` by
// a rename that replaces it in one step, once `temp` is known to still be the
// file this run created.  false with the reason when the archive could not
// be replaced (the original is then unchanged).
bool replace_archive(const std::string& temp, const std::string& archive, std::string& why);

file_id identify(const std::string& path);
inline bool same_file(const file_id& a, const file_id& b) {
  return a.valid && b.valid && a.dev == b.dev && a.ino == b.ino;
}
