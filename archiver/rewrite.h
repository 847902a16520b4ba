// What the commands that rewrite an archive (add, move, delete) share: the
// temporary archive's life, exact copies of member spans, reading the old
// archive's headers with damage told apart from its end, and putting the
// finished archive in place without a moment in which the original is gone.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>

struct archive_job;
struct member_header;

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

// Records (or with "" clears) the file the exit routine removes.
void record_abort_file(const std::string& name);

// Creates `path` for binary writing and records it for the exit routine in
// the same step; `exclusive` never opens an existing file.  nullptr (errno
// set) when it cannot be created.
FILE* create_recorded(const std::string& path, bool exclusive = true);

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

// Puts the finished temporary archive in place of `archive`: a rename that
// replaces it in one step; when the two are on different file systems, a
// copy beside the archive that is then renamed.  false with the reason when
// the archive could not be replaced (the original is then unchanged and the
// temporary file is still there).
bool replace_archive(const std::string& temp, const std::string& archive, std::string& why);

// Device and inode of a file, to know one file under two names.
struct file_id {
  dev_t dev = 0;
  ino_t ino = 0;
  bool valid = false;
};
file_id identify(const std::string& path);
inline bool same_file(const file_id& a, const file_id& b) {
  return a.valid && b.valid && a.dev == b.dev && a.ino == b.ino;
}
