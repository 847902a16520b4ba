// Extended attributes kept in archives: the stored list layout and the
// system's, reading a path's attributes into a work file when adding, the
// "Apply-Ea.Cmd" batch file, and putting the attributes back after an
// archive was extracted (from its attribute members and from a separate
// "Ea.Lzh").
#include "ea.h"

#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cerrno>
#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "add.h"
#include "codec.h"
#include "collect.h"
#include "crc.h"
#include "dospath.h"
#include "extract.h"
#include "fatal.h"
#include "filewalk.h"
#include "header.h"
#include "member_name.h"
#include "methods.h"
#include "output_path.h"
#include "prompts.h"
#include "zq32.h"

namespace {

// Little-endian reads: the first byte is the low one, so the bytes 34 12 give 0x1234.
uint16_t get16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t get32(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
// Little-endian writes; put32 writes the low half and then the high half, so 0x11223344 is stored
// as 44 33 22 11.
void put16(unsigned char* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void put32(unsigned char* p, uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}

// Attributes a list can hold: a name of 1 to 255 bytes, a value of at most
// 65535 bytes.
bool fits_list(const host::ExtAttr& ea) {
  // The name length has a one-byte field and the value length a two-byte field, so anything larger
  // cannot be written; an empty name is refused as well.
  return !ea.name.empty() && ea.name.size() <= 255 && ea.value.size() <= 0xFFFF;
}

// Flags, name length, value length, name, zero, value at `p`.
void put_entry(unsigned char* p, const host::ExtAttr& ea) {
  // An entry takes 5 + n + v bytes: a one-byte name with a three-byte value gives 4 fixed bytes, 1
  // name byte, the zero and 3 value bytes, 9 in all.
  p[0] = ea.flags;
  p[1] = uint8_t(ea.name.size());
  put16(p + 2, uint32_t(ea.value.size()));
  std::memcpy(p + 4, ea.name.data(), ea.name.size());
  p[4 + ea.name.size()] = 0;
  if (!ea.value.empty()) std::memcpy(p + 5 + ea.name.size(), ea.value.data(), ea.value.size());
}

// A name the system accepts: no zero byte inside.
bool usable_name(const unsigned char* name, size_t n) {
  // The name is later taken as the stated n bytes, so a zero inside it would cut it short on the
  // system side.
  return n > 0 && std::memchr(name, 0, n) == nullptr;
}

}  // namespace

// ------------------------------------------------------------ layouts

ea_bytes fealist_of(const std::vector<host::ExtAttr>& eas) {
  // Two passes over the same filter: the first sums the 4-byte total field plus 5 + n + v per
  // entry that fits, and the second writes exactly those entries, so the buffer is filled to the
  // end. Attributes failing fits_list are dropped without a message. One attribute "X" with a
  // 2-byte value gives 4 + 8 = 12.
  size_t total = 4;
  for (const auto& ea : eas)
    if (fits_list(ea)) total += 5 + ea.name.size() + ea.value.size();
  ea_bytes list(total);
  put32(list.data(), uint32_t(total));
  size_t p = 4;
  for (const auto& ea : eas) {
    if (!fits_list(ea)) continue;
    put_entry(list.data() + p, ea);
    p += 5 + ea.name.size() + ea.value.size();
  }
  return list;
}

ea_bytes fea2list_of(const std::vector<host::ExtAttr>& eas) {
  // Pointers into `eas`, which stays unchanged for the whole call.
  std::vector<const host::ExtAttr*> kept;
  for (const auto& ea : eas)
    if (fits_list(ea)) kept.push_back(&ea);
  size_t total = 4;
  // Each entry is 9 + n + v bytes, the 4-byte next offset included. Every entry but the last is
  // rounded up to a multiple of 4: a 13-byte entry takes 16, and a 12-byte one stays 12.
  for (size_t i = 0; i < kept.size(); i++) {
    size_t size = 9 + kept[i]->name.size() + kept[i]->value.size();
    total += i + 1 < kept.size() ? (size + 3) & ~size_t(3) : size;
  }
  // Zero-filled, so the padding bytes between entries are 0.
  ea_bytes fea2(total, 0);
  put32(fea2.data(), uint32_t(total));
  size_t p = 4;
  for (size_t i = 0; i < kept.size(); i++) {
    size_t size = 9 + kept[i]->name.size() + kept[i]->value.size();
    // The offset to the next entry is the padded size; the last entry gets 0, which is what ends
    // the walk in fea2list_to_eas.
    size_t next = i + 1 < kept.size() ? (size + 3) & ~size_t(3) : 0;
    put32(fea2.data() + p, uint32_t(next));
    put_entry(fea2.data() + p + 4, *kept[i]);
    p += next;
  }
  return fea2;
}

bool fealist_to_fea2list(const unsigned char* list, size_t length, ea_bytes& fea2,
                         std::string& why) {
  fea2.clear();
  if (length < 4) {
    why = "shorter than its length field";
    return false;
  }
  if (length > EA_LIST_MAX) {
    why = "longer than " + std::to_string(EA_LIST_MAX) + " bytes";
    return false;
  }
  // First the entries' bounds, then the copy: every entry is 4 bytes longer.
  size_t entries = 0;
  // The validation pass walks by `length`, not by the stored total, and checks every entry before
  // anything is copied, so a bad list leaves `fea2` empty.
  for (size_t p = 4; p < length;) {
    if (length - p < 5) {
      why = "an entry runs past the end of the list";
      return false;
    }
    size_t n = list[p + 1], v = get16(list + p + 2);
    // Safe from overflow: n is at most 255 and v at most 65535, and `length` is already capped at
    // EA_LIST_MAX.
    if (5 + n + v > length - p) {
      why = "an entry runs past the end of the list";
      return false;
    }
    if (!usable_name(list + p + 4, n)) {
      why = "an entry has no usable name";
      return false;
    }
    entries++;
    p += 5 + n + v;
  }
  // Each entry gains a 4-byte offset: a 12-byte list with one entry becomes 16 bytes.
  fea2.assign(length + 4 * entries, 0);
  put32(fea2.data(), uint32_t(fea2.size()));
  size_t q = 4;
  for (size_t p = 4; p < length;) {
    size_t size = 5 + list[p + 1] + get16(list + p + 2);
    // The offset is the entry's own unpadded size plus 4, so entries are packed. The last one also
    // gets a nonzero offset, and readers stop at the total instead.
    put32(fea2.data() + q, uint32_t(size + 4));
    std::memcpy(fea2.data() + q + 4, list + p, size);
    // The copied entry starts at q + 4 with its 4 fixed bytes, so its name ends at q + 8 + n; the
    // stored byte there is replaced by a zero.
    fea2[q + 4 + 4 + list[p + 1]] = 0;  // the name's terminator, whatever was stored
    q += size + 4;
    p += size;
  }
  return true;
}

bool fea2list_to_eas(const ea_bytes& fea2, std::vector<host::ExtAttr>& eas, std::string& why) {
  eas.clear();
  // The stored total must lie between 4 and the buffer's size; bytes past the total are ignored.
  if (fea2.size() < 4 || get32(fea2.data()) < 4 || get32(fea2.data()) > fea2.size()) {
    why = "the list's length does not fit";
    return false;
  }
  size_t total = get32(fea2.data());
  for (size_t p = 4; p < total;) {
    if (total - p < 9) {
      why = "an entry runs past the end of the list";
      return false;
    }
    size_t next = get32(fea2.data() + p);
    size_t n = fea2[p + 5], v = get16(fea2.data() + p + 6);
    // The entry must fit in what is left of the total. A nonzero offset must cover the entry,
    // which guarantees at least 9 bytes of progress and so an end to the loop, and it must not
    // point past the total.
    if (9 + n + v > total - p || (next != 0 && next < 9 + n + v) || next > total - p) {
      why = "an entry runs past the end of the list";
      return false;
    }
    if (!usable_name(fea2.data() + p + 8, n)) {
      why = "an entry has no usable name";
      return false;
    }
    host::ExtAttr ea;
    ea.flags = fea2[p + 4];
    // The name is read from p + 8 and the value from p + 9 + n, skipping the terminator byte,
    // which is not checked.
    ea.name.assign(reinterpret_cast<const char*>(fea2.data() + p + 8), n);
    ea.value.assign(reinterpret_cast<const char*>(fea2.data() + p + 9 + n), v);
    eas.push_back(std::move(ea));
    if (next == 0) break;
    p += next;
  }
  return true;
}

bool fea2list_to_fealist(const ea_bytes& fea2, ea_bytes& list, std::string& why) {
  // The conversion goes through attributes; entries that pass fea2list_to_eas always satisfy
  // fits_list, so fealist_of keeps all of them and its size equals `total`.
  std::vector<host::ExtAttr> eas;
  list.clear();
  if (!fea2list_to_eas(fea2, eas, why)) return false;
  size_t total = 4;
  for (const auto& ea : eas) total += 5 + ea.name.size() + ea.value.size();
  // The stored list has to fit the work buffer: save_eas and the extract side copy lists there.
  if (total > EA_LIST_MAX) {
    why = "the list takes " + std::to_string(total) + " bytes, more than " +
          std::to_string(EA_LIST_MAX);
    return false;
  }
  list = fealist_of(eas);
  return true;
}

// ------------------------------------------------------- system calls

int query_path_eas(const std::string& path, ea_bytes& fea2) {
  // Cleared first, so a caller sees an empty list on the ENOENT return.
  fea2.clear();
  if (!host::exists(path)) return ENOENT;
  fea2 = fea2list_of(host::get_eas(path));
  return 0;
}

int set_path_eas(const std::string& path, const ea_bytes& fea2) {
  std::vector<host::ExtAttr> eas;
  std::string why;
  // An empty list makes no set call; the path's existence alone decides the result.
  if (!fea2list_to_eas(fea2, eas, why)) return EINVAL;
  if (eas.empty()) return host::exists(path) ? 0 : ENOENT;
  return host::set_eas(path, eas);
}

unsigned char* ea_work_buffer(archive_job& job) {
  // Only the first call allocates, because later calls find the buffer at full size. Allocation
  // failure ends the program with code 3.
  if (job.ea_buffer.size() != EA_BUFFER_SIZE) {
    try {
      job.ea_buffer.assign(EA_BUFFER_SIZE, 0);
    } catch (const std::bad_alloc&) {
      std::printf("Out of memory (eabuf).\n");
      std::fflush(stdout);
      fatal_exit(3);
    }
  }
  return job.ea_buffer.data();
}

// ----------------------------------------------------------------- adding

int save_eas(archive_job& job, const std::string& path, const char* work_file) {
  unsigned char* buffer = ea_work_buffer(job);
  ea_bytes fea2;
  int rc = query_path_eas(path, fea2);
  if (rc != 0) {
    std::printf("Error %04x'h reading EA from '%s'\n", unsigned(rc), path.c_str());
    return EA_FAILED;
  }
  ea_bytes list;
  std::string why;
  if (!fea2list_to_fealist(fea2, list, why)) {
    std::printf("EAs of '%s' not stored: %s\n", path.c_str(), why.c_str());
    return EA_NONE;
  }
  // A 4-byte list is only its total field, meaning no attributes, so no work file is written.
  if (list.size() <= 4) return EA_NONE;
  // This fits because the list is at most EA_LIST_MAX bytes, one less than the buffer.
  std::memcpy(buffer, list.data(), list.size());

  // errno is cleared so that a stale value is not reported; EIO stands in when the open sets none.
  errno = 0;
  FILE* fp = host::open_file(work_file, "wb");
  if (!fp) {
    std::printf("Couldn't open %s - Aborting (%s)\n", work_file, error_text(errno ? errno : EIO));
    std::fflush(stdout);
    fatal_exit(3);
  }
  errno = 0;
  bool ok = std::fwrite(buffer, 1, list.size(), fp) == list.size();
  int err = errno;
  // A close failure counts only when the write succeeded, so the first error is the one printed.
  if (std::fclose(fp) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    std::printf("%s: %s\n", work_file, error_text(err ? err : EIO));
    // A partly written work file is removed, so it cannot be stored.
    host::remove_file(work_file);
    return EA_FAILED;
  }
  return EA_SAVED;
}

std::string ea_member_name(const archive_job& job, const std::string& file) {
  // Without subdirs only the file-name part is kept, so the member name becomes "EAS/" plus that
  // part, with no directory.
  std::string name = host::to_slashes(file);
  return std::string(job.opt.subdirs ? host::dir_prefix(name) : "") + "EAS/" +
         std::string(host::file_name_part(name));
}

namespace {

// The batch file while it is being written: removed if the program ends
// before it was stored.  The removal may run from a signal handler, so its
// host path is prepared when the file is made.
struct PendingBatch {
  // A volatile sig_atomic_t, so the flag can be read consistently from a signal handler.
  volatile std::sig_atomic_t pending = 0;
  std::string host_path;
};
// One instance for the process, so only one batch file can be pending at a time.
PendingBatch batch;

void remove_pending_batch() {
  // Uses the path prepared in begin_batch_file and the plain unlink call, without building any
  // strings at exit time.
  if (batch.pending && !batch.host_path.empty()) unlink(batch.host_path.c_str());
  batch.pending = 0;
}

}  // namespace

// Does nothing without an open batch file. The archive name is printed into two lines.
void write_batch_header(archive_job& job) {
  FILE* fp = job.batch_fp;
  if (!fp) return;
  const char* arc = job.archive.c_str();
  std::fprintf(fp, "echo off\ncls\n");
  std::fprintf(fp, "echo This batch file was created by ZQ/2 v2.20.\n");
  std::fprintf(fp, "echo \xFF\n");
  std::fprintf(fp, "echo It contains the necessary OS/2 commands to attach Extended Attributes\n");
  std::fprintf(fp, "echo to the files you just extracted from %s.\n", arc);
  std::fprintf(fp, "echo (%s was the name of the archive when it was first created).\n", arc);
  std::fprintf(fp, "echo \xFF\n");
  std::fprintf(fp, "echo This batch file will not be necessary if you extracted the archive\n");
  std::fprintf(fp, "echo using ZQ 2.20 (or greater).\n");
  std::fprintf(fp, "echo \xFF\n");
  std::fprintf(fp, "echo Written by zq32, the 32-bit ZQ/2 for Linux.\n");
  std::fprintf(fp, "echo \xFF\n");
  std::fprintf(fp, "echo \xFF\n");
  std::fprintf(fp, "pause\n");
}

bool begin_batch_file(archive_job& job) {
  bool any = false;
  // A batch file is only made when some table entry carries FT_EAS.
  for (const file_entry& e : job.files)
    if (e.flags & FT_EAS) any = true;
  if (!any) return false;
  // The static flag registers the exit routine once per process, however many jobs run.
  static bool registered = false;
  if (!registered) {
    registered = true;
    host::add_exit_routine(remove_pending_batch);
  }
  // The host path is prepared before the file is opened, so removal at exit needs no conversion;
  // pending is reset again if the open fails.
  batch.host_path = host::to_host_path(EA_BATCH_NAME);
  batch.pending = 1;
  errno = 0;
  job.batch_fp = host::open_file(EA_BATCH_NAME, "w");
  if (!job.batch_fp) {
    batch.pending = 0;
    std::printf("Couldn't create %s (%s)\n", EA_BATCH_NAME, error_text(errno ? errno : EIO));
    return false;
  }
  write_batch_header(job);
  // The offset just after the header is recorded, and store_batch_file compares against it to see
  // whether any line was added.
  job.batch_header_end = std::ftell(job.batch_fp);
  return true;
}

int store_batch_file(archive_job& job, AddState& state) {
  if (!job.batch_fp) return 0;
  // Without a single EAUTIL line (no list could be kept) it has no use.
  if (std::ftell(job.batch_fp) == job.batch_header_end) {
    drop_batch_file(job);
    return 0;
  }
  // The file is closed before add_item so that its buffered lines are on disk when it is read.
  std::fclose(job.batch_fp);
  job.batch_fp = nullptr;
  file_entry batch_entry{EA_BATCH_NAME, FT_FILE, false};
  int result = add_item(job, state, batch_entry, 0);
  // The file is removed whatever add_item returned, and pending is cleared only afterwards, so the
  // exit routine has nothing left to do.
  host::remove_file(EA_BATCH_NAME);
  batch.pending = 0;
  return result;
}

void drop_batch_file(archive_job& job) {
  if (job.batch_fp) std::fclose(job.batch_fp);
  job.batch_fp = nullptr;
  // This removes the file only while pending is set, so it is harmless after store_batch_file.
  remove_pending_batch();
}

// ------------------------------------------------------------- extracting

bool apply_ea_list(const unsigned char* list, size_t length, const OutputPath& target,
                   unsigned long shown_size) {
  // Converts the stored list to the system layout and sets it. Callers pass the member's packed
  // size as `shown_size`, so the printed count is not the list's length.
  const char* shown = target.shown.c_str();
  ea_bytes fea2;
  std::string why;
  if (!fealist_to_fea2list(list, length, fea2, why)) {
    std::printf("EAs for '%s' not applied: the list is damaged (%s)\n", shown, why.c_str());
    return false;
  }
  int rc = set_path_eas(target.host(), fea2);
  if (rc != 0) {
    std::printf("Error %04x setting EAs for '%s'\n", unsigned(rc), shown);
    return false;
  }
  std::printf("\t%5lu bytes to '%s'\n", shown_size, shown);
  return true;
}

bool apply_ea_list(const unsigned char* list, size_t length, const std::string& target,
                   unsigned long shown_size) {
  // working_file wraps the name as an OutputPath in the working directory.
  return apply_ea_list(list, length, working_file(target), shown_size);
}

bool ea_target_path(const archive_job& job, const std::string& name, OutputPath& target) {
  // With subdirs the whole archive path is kept; otherwise only its file name is.
  std::string part = job.opt.subdirs ? archive_path(name) : archive_file_name(name);
  target = output_path(job, part);
  std::string why;
  std::string link;
  // The checks run in order and the first reason found is the one printed: empty name, a parent
  // component, a shown path over MEMBER_NAME_MAX, then a symbolic link on the way. `link` is
  // filled inside the last test.
  if (part.empty()) why = "no name";
  else if (has_parent_component(part)) why = "name leads outside the target directory";
  else if (target.shown.size() > MEMBER_NAME_MAX) why = error_text(ENAMETOOLONG);
  else if (!(link = link_in_the_way(target)).empty()) why = link + " is a symbolic link";
  if (why.empty()) return true;
  std::printf("EAs for '%s' not applied: %s\n", target.shown.c_str(), why.c_str());
  return false;
}

std::string ea_target(const archive_job& job, const std::string& name) {
  OutputPath target;
  return ea_target_path(job, name, target) ? target.shown : "";
}

namespace {

// A list too large for the work buffer is refused before anything is read.
bool too_large(const member_header& h, const std::string& target) {
  // The size is checked from the header before any data is read, which keeps the later copies
  // within the work buffer.
  if (h.orig_size <= EA_LIST_MAX) return false;
  std::printf("EAs for '%s' not applied: the list takes %lu bytes, more than %lu\n",
              target.c_str(), (unsigned long)h.orig_size, (unsigned long)EA_LIST_MAX);
  return true;
}

// A header read that leaves the job's error as it was.
member_header* read_header_quietly(archive_job& job, FILE* fp) {
  // A failed header read, such as at the archive's end, must not mark the job as failed, so its
  // error is put back.
  int saved = job.error;
  member_header* h = read_member_header(job, fp);
  job.error = saved;
  return h;
}

// True when the header search finds a first header (and so does not end
// the program): "-lh" in any case at offset 2, or a lower-case "-lh" with
// room for a header's first two bytes before it.
bool looks_like_archive(FILE* fp) {
  std::rewind(fp);
  unsigned char head[5];
  // First test: the byte at offset 2 is exactly '-' and the next two are 'l' and 'h' in either
  // case.
  bool found = std::fread(head, 1, 5, fp) == 5 && head[2] == '-' && std::tolower(head[3]) == 'l' &&
               std::tolower(head[4]) == 'h';
  std::rewind(fp);
  int c, matched = 0;
  long pos = 0;
  // Otherwise the file is scanned for a lower-case "-lh". `matched` counts the characters matched
  // so far; a mismatching '-' restarts the count at 1. `pos` is the number of bytes read, so pos
  // >= 5 means at least two bytes before the match: "-lh" at offset 2 ends at pos 5. A match
  // earlier than that is passed over and the scan goes on.
  while (!found && (c = std::getc(fp)) != EOF) {
    pos++;
    if (c == "-lh"[matched]) {
      if (++matched == 3) {
        found = pos >= 5;
        matched = 0;
      }
    } else {
      matched = c == '-' ? 1 : 0;
    }
  }
  std::rewind(fp);
  return found;
}

// The member's data decoded into `out` (at most EA_LIST_MAX bytes).  False,
// with the reason, when it cannot be read or fails its CRC.
bool read_member_data(FILE* fp, const member_header& h, ea_bytes& out, std::string& why) {
  out.clear();
  if (method_is(h, "-lh0-")) {
    // Stored data is raw, so both sizes must agree before orig_size bytes are read.
    if (h.packed_size != h.orig_size) {
      why = "its sizes disagree";
      return false;
    }
    out.resize(h.orig_size);
    errno = 0;
    if (std::fread(out.data(), 1, out.size(), fp) != out.size()) {
      why = std::ferror(fp) ? error_text(errno ? errno : EIO) : "the archive ends inside it";
      return false;
    }
  } else if (can_decode(h)) {
    char* mem = nullptr;
    size_t size = 0;
    // A growing in-memory stream takes the decoder's output; closing it finalizes `mem` and
    // `size`, and the bytes are copied out before `mem` is freed.
    FILE* m = open_memstream(&mem, &size);
    if (!m) {
      why = error_text(errno ? errno : ENOMEM);
      return false;
    }
    DecodeResult r = decode_member_data(fp, m, h, nullptr);
    std::fclose(m);
    out.assign(reinterpret_cast<unsigned char*>(mem), reinterpret_cast<unsigned char*>(mem) + size);
    std::free(mem);
    // Both decoder damage and a wrong decoded length are reported as "CRC Error".
    if (r.damaged || out.size() != h.orig_size) {
      why = "CRC Error";
      return false;
    }
  } else {
    why = "unknown method '" + std::string(h.method, 5) + "'";
    return false;
  }
  // Lists are at most EA_LIST_MAX bytes: the count fits.
  uint16_t crc = out.empty() ? 0 : crc16_update(0, uint16_t(out.size()), out.data());
  if (crc != h.crc) {
    why = "CRC Error";
    return false;
  }
  return true;
}

}  // namespace

void apply_ea_archive(archive_job& job) {
  std::string path = job.target_dir + EA_ARCHIVE_NAME;
  // A missing file, or a directory of that name, is skipped without a message.
  if (!host::exists(path) || host::is_directory(path)) return;
  FILE* fp = host::open_file(path, "rb");
  if (!fp) return;
  std::printf("\nSearching '%s' for Extended Attributes:\n\n", path.c_str());
  if (!looks_like_archive(fp)) {
    std::printf("%s is not an archive.\n", path.c_str());
    std::fclose(fp);
    return;
  }
  unsigned char* buffer = ea_work_buffer(job);
  // `next` is always the offset of the next header; it is advanced by the member's span before any
  // `continue`, so skipped members are passed over correctly.
  int64_t next = find_archive_start(fp);
  for (;;) {
    std::fseek(fp, long(next), SEEK_SET);
    member_header* got = read_header_quietly(job, fp);
    if (!got) break;
    member_header h = *got;
    next += int64_t(h.span());
    // Readme members and directory members carry no list and are skipped.
    if (h.name.find("!README.EA") != std::string::npos || is_dir_member(h)) continue;
    for (const auto& spec : job.specs) {
      if (!name_matches(h.name, spec)) continue;
      OutputPath target;
      if (!ea_target_path(job, h.name, target) || too_large(h, target.shown)) continue;
      // The data is the last packed_size bytes of the member's span.
      std::fseek(fp, long(next - int64_t(h.packed_size)), SEEK_SET);
      ea_bytes data;
      std::string why;
      if (!read_member_data(fp, h, data, why)) {
        std::printf("EAs for '%s' not applied: %s: %s\n", target.shown.c_str(), path.c_str(),
                    why.c_str());
        continue;
      }
      // `data` is exactly orig_size bytes, which too_large has bounded, so the copy fits the
      // buffer.
      std::memcpy(buffer, data.data(), data.size());
      apply_ea_list(buffer, data.size(), target, (unsigned long)h.packed_size);
    }
  }
  std::fclose(fp);
}

extracted_batch apply_ea_members(archive_job& job) {
  extracted_batch batch_out;
  FILE* fp = host::open_file(job.archive, "rb");
  if (!fp) return batch_out;
  std::printf("\nSearching '%s' for Extended Attributes:\n\n", job.archive.c_str());
  unsigned char* buffer = ea_work_buffer(job);
  // The walk starts at the job's start_pos, where the archive's first header is expected.
  int64_t next = job.start_pos;
  bool stop = false;
  while (!stop) {
    std::fseek(fp, long(next), SEEK_SET);
    member_header* got = read_header_quietly(job, fp);
    if (!got) break;
    member_header h = *got;
    next += int64_t(h.span());
    if (is_dir_member(h)) continue;
    // Members without an owner are ordinary files; only the batch file among them matters here.
    if (h.ea_owner.empty()) {
      // The archive's batch file, once extracted, has done its work here.
      if (compare_nocase(std::string(host::without_root(h.name)), EA_BATCH_NAME) == 0) {
        for (const auto& spec : job.specs) {
          if (!name_matches(h.name, spec)) continue;
          std::string part = job.opt.subdirs ? archive_path(h.name) : archive_file_name(h.name);
          // The host path, size and stamp are recorded so that restore_eas removes only this exact
          // extracted file.
          batch_out = {true, output_path(job, part).host(),
                       h.orig_size, h.stamp};
          break;
        }
      }
      continue;
    }
    for (const auto& spec : job.specs) {
      if (stop || !name_matches(h.name, spec)) continue;
      OutputPath target;
      if (!ea_target_path(job, h.ea_owner, target) || too_large(h, target.shown)) continue;
      // A method the decoders do not know would end the program with the
      // work file left behind.
      if (!can_decode(h)) {
        std::printf("EAs for '%s' not applied: unknown method '%.5s'\n", target.shown.c_str(),
                    h.method);
        job.damaged = true;
        continue;
      }
      // A leftover work file is removed first, so an old one is never read as this member's list.
      host::remove_file(EA_FILE_TMP);
      std::fseek(fp, long(next - int64_t(h.packed_size)), SEEK_SET);
      // The extraction reads through job.arc_fp and job.cur_hdr, so both are set around the call
      // and cleared afterwards; the list is then read back from EA_FILE_TMP.
      job.arc_fp = fp;
      job.cur_hdr = &h;
      // The damage flag is cleared so that this member's damage can be seen on its own, then
      // combined back with the earlier state.
      bool was_damaged = job.damaged;
      job.damaged = false;
      // A failed extraction still finishes this member, then `stop` ends both loops.
      if (!extract_member(job, 0)) stop = true;
      bool damaged = job.damaged;
      job.damaged = job.damaged || was_damaged;
      job.arc_fp = nullptr;
      job.cur_hdr = nullptr;

      size_t size = 0;
      bool read = false;
      std::string why;
      if (FILE* in = host::open_file(EA_FILE_TMP, "rb")) {
        errno = 0;
        // Reads orig_size bytes, which too_large bounded to EA_LIST_MAX, into the work buffer.
        size = std::fread(buffer, 1, h.orig_size, in);
        read = size == h.orig_size;
        if (!read)
          why = std::string(EA_FILE_TMP) + ": " +
                (std::ferror(in) ? error_text(errno ? errno : EIO) : "shorter than its member");
        std::fclose(in);
      } else {
        why = std::string(EA_FILE_TMP) + " was not written";
      }
      host::remove_file(EA_FILE_TMP);
      // Damage during extraction overrides a complete read.
      if (damaged && read) {
        read = false;
        why = "CRC Error";
      }
      if (!read) {
        std::printf("\nEAs for '%s' not applied: %s\n", target.shown.c_str(), why.c_str());
        continue;
      }
      apply_ea_list(buffer, size, target, (unsigned long)h.packed_size);
    }
  }
  std::fclose(fp);
  return batch_out;
}

void restore_eas(archive_job& job) {
  // Nothing is restored when only testing or when attributes are ignored.
  if (job.opt.test_only || job.opt.ignore_eas) return;
  apply_ea_archive(job);
  extracted_batch batch_out = apply_ea_members(job);
  // The batch file only attaches what is attached already; a file of that
  // name that is not the one extracted from this archive is left alone.
  if (batch_out.found) {
    host::DosDateTime dt;
    FILE* fp = host::open_file(batch_out.path, "rb");
    int64_t size = -1;
    if (fp) {
      if (std::fseek(fp, 0, SEEK_END) == 0) size = std::ftell(fp);
      std::fclose(fp);
    }
    // The file is removed only when its size and its date and time, packed with the date in the
    // high 16 bits, both match the member's.
    if (size == int64_t(batch_out.size) && host::get_file_datetime(batch_out.path, dt) &&
        ((uint32_t(dt.date) << 16) | dt.time) == batch_out.stamp)
      host::remove_file(batch_out.path);
  }
}

int make_dir_with_eas(archive_job& job, const std::string& dir, uint32_t size) {
  // The string form works under the working directory.
  return make_dir_with_eas(job, working_file(archive_path(dir)), size);
}

int make_dir_with_eas(archive_job& job, const OutputPath& dir, uint32_t size) {
  unsigned char* buffer = ea_work_buffer(job);
  std::string name(host::without_trailing_slashes(host::to_slashes(dir.shown)));
  FILE* fp = host::open_file(EA_DIR_TMP, "rb");
  if (!fp) {
    std::printf("couldn't open eadir.tmp!\n");
    return 0;
  }
  // An oversized list is not read at all; the directory is still made below, just without
  // attributes.
  size_t got = size <= EA_LIST_MAX ? std::fread(buffer, 1, size, fp) : 0;
  std::fclose(fp);
  if (size <= EA_LIST_MAX && got != size) {
    std::printf("error reading from eadir.tmp!\n");
    return 0;
  }
  // Parent directories are made only when the relative path has a '/'.
  if (dir.rel.find('/') != std::string::npos) make_output_dirs(dir.parent());
  ea_bytes fea2;
  std::string why;
  // The list is valid only when it fits and converts; otherwise `why` explains, and an oversized
  // list replaces any earlier reason.
  bool list_ok = size <= EA_LIST_MAX && fealist_to_fea2list(buffer, size, fea2, why);
  if (size > EA_LIST_MAX) why = "the list takes " + std::to_string(size) + " bytes";
  int rc = mkdir(dir.host().c_str(), 0777) == 0 ? 0 : errno;
  // An existing directory is left as it is and gets no attributes, with a result of 0.
  if (rc == EEXIST) {
    std::printf("Couldn't apply EA to dir '%s',  the dir already existed.\n", name.c_str());
    return 0;
  }
  if (rc != 0) {
    std::printf("Error %04x'h creating '%s' (DosMkDir2)\n", unsigned(rc), name.c_str());
    return 0;
  }
  std::printf("MD %s\n", name.c_str());
  // Once the directory exists, the result is 1 even when its attributes could not be set.
  if (!list_ok) {
    std::printf("EAs for '%s' not applied: the list is damaged (%s)\n", name.c_str(), why.c_str());
  } else if ((rc = set_path_eas(dir.host(), fea2)) != 0) {
    std::printf("Error %04x setting EAs for '%s'\n", unsigned(rc), name.c_str());
  }
  return 1;
}
