// The add and move commands: a new archive written directly, an existing
// one rebuilt through a temporary file in the current directory that
// replaces it only once it is complete.
#include "add.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "codec.h"
#include "collect.h"
#include "dospath.h"
#include "ea.h"
#include "fatal.h"
#include "fcopy.h"
#include "header.h"
#include "host.h"
#include "list.h"
#include "prompts.h"
#include "rewrite.h"
#include "zq32.h"

namespace {

// The add command's list level: one above the verbose option, so that
// every stored member gets its line and /v adds the keep/replace lines.
int list_level(const archive_job& job) { return job.opt.verbose + 1; }

std::string lookup_key(const archive_job& job, const std::string& name) {
  return job.opt.subdirs ? stored_path(name) : std::string(host::file_name_part(name));
}

void build_key_order(archive_job& job, AddState& state) {
  auto& table = job.files;
  state.key_order.resize(table.size());
  for (size_t i = 0; i < table.size(); i++) state.key_order[i] = i;
  std::stable_sort(state.key_order.begin(), state.key_order.end(), [&](size_t a, size_t b) {
    return compare_nocase(lookup_key(job, table[a].name), lookup_key(job, table[b].name)) < 0;
  });
}

// The table entry a member is stored from: among entries with the member's
// key the first one not yet stored, else the first one.
file_entry* find_entry(archive_job& job, const AddState& state, const std::string& key) {
  auto& table = job.files;
  auto lo = std::lower_bound(state.key_order.begin(), state.key_order.end(), key, [&](size_t i, const std::string& k) {
    return compare_nocase(lookup_key(job, table[i].name), k) < 0;
  });
  file_entry* first = nullptr;
  for (auto it = lo; it != state.key_order.end(); ++it) {
    file_entry& e = table[*it];
    if (compare_nocase(lookup_key(job, e.name), key) != 0) break;
    if (!first) first = &e;
    if (!(e.flags & FT_STORED)) return &e;
  }
  return first;
}

// Marks the table entries that are the archive being written: by name, and
// by device and inode for the same file under another name.
void mark_archive_entries(archive_job& job) {
  file_id arc = identify(job.archive);
  for (file_entry& e : job.files) {
    e.is_archive = compare_nocase(e.name, job.archive) == 0 ||
                   ((e.flags & FT_FILE) && same_file(identify(e.name), arc));
  }
}

[[noreturn]] void cant_write(int err) {
  std::printf("\n%s\n", "Can't write");
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", error_text(err ? err : EIO));
  fatal_exit(3);
}

uint32_t stamp_of(const std::string& path) {
  host::DosDateTime dt;
  if (!host::get_file_datetime(path, dt)) return 0;
  return (uint32_t(dt.date) << 16) | dt.time;
}

void print_stored_line(archive_job& job, const std::string& stored) {
  print_member_line(job, list_level(job));
  // A directory's name may end in its separator: the line shows its last part.
  std::string shown(host::without_trailing_slashes(stored));
  std::printf("%s", has_path(shown) ? " +" : "  ");
  std::printf("%s\n", std::string(host::file_name_part(shown)).c_str());
}

int write_failed(AddState& state, const char* what) {
  if (state.failure.empty()) state.failure = std::string(what) + ": " + error_text(errno ? errno : EIO);
  return 1;
}

// An empty directory: a header of its own, no data.
int store_empty_dir(archive_job& job, AddState& state, file_entry& entry) {
  member_header& h = state.out_hdr;
  host::DosDateTime dt;
  if (!host::get_file_datetime(entry.name, dt)) {
    std::printf("sys%04u: DosQueryPathInfo(%s)\n", unsigned(errno ? errno : ENOENT),
                entry.name.c_str());
    job.incomplete = true;
    return 0;
  }
  // "-lhd-", the directory method, so every LZH program recreates the member
  // as a directory.  A name without a directory part ends in a separator
  // (one reader takes it for a file otherwise).  A name too long for a
  // level-0 header gets attribute 0x20: one reader refuses level-1 headers
  // of other attributes, and "-lhd-" alone says "directory" to every reader.
  constexpr size_t LEVEL0_NAME_MAX = 64;
  std::memcpy(h.method, "-lhd-", 5);
  h.stamp = (uint32_t(dt.date) << 16) | dt.time;
  h.name = stored_path(entry.name);
  if (!h.name.empty() && h.name.find('/') == std::string::npos) h.name += '/';
  h.attr = h.name.size() > LEVEL0_NAME_MAX ? host::ATTR_ARCHIVE : host::ATTR_DIRECTORY;
  if (h.name.empty() || h.name.size() > MEMBER_NAME_MAX) {
    std::printf("%s not stored: %s\n", entry.name.c_str(),
                h.name.empty() ? "no name to store" : error_text(ENAMETOOLONG));
    job.incomplete = true;
    return 0;
  }
  errno = 0;
  if (!write_member_header(job, job.arc_fp, h, 1)) return write_failed(state, "Couldn't write the header");
  print_stored_line(job, h.name);
  entry.flags |= FT_STORED;
  return 0;
}

// A file with extended attributes: its attributes go first, as a member of
// their own named EAS/<name> (under the file's directory with /s).  EA_FAILED
// when they could not be read (the file is then not stored either); EA_NONE
// when there is nothing to keep.  A write failure is passed on in `failed`.
int store_ea_member(archive_job& job, AddState& state, file_entry& entry, int& failed) {
  host::remove_file(state.ea_file_work);
  int saved = save_eas(job, entry.name, state.ea_file_work.c_str());
  if (saved != EA_SAVED) return saved;
  file_entry ea{ea_member_name(job, entry.name), FT_FILE, false};
  // The owner is named as its own member will be (no "." or ".." parts).
  job.ea_owner = stored_path(entry.name);
  failed = add_item(job, state, ea, 1);
  job.ea_member = false;
  host::remove_file(state.ea_file_work);
  return saved;
}

}  // namespace

int add_item(archive_job& job, AddState& state, file_entry& entry, int ea_flag) {
  job.ea_member = ea_flag != 0;
  std::string source = ea_flag ? state.ea_file_work : entry.name;
  if (!ea_flag) job.ea_owner = entry.name;
  if (!ea_flag && (entry.flags & FT_FILE) && (entry.flags & FT_EAS)) {
    int failed = 0;
    int saved = store_ea_member(job, state, entry, failed);
    if (failed) return failed;
    if (saved == EA_FAILED) {
      job.incomplete = true;
      return 0;
    }
    if (saved == EA_NONE) entry.flags &= ~FT_EAS;
    job.ea_owner = entry.name;
  }

  state.out_hdr = member_header{};
  job.cur_hdr = &state.out_hdr;
  member_header& h = state.out_hdr;

  if (entry.flags & FT_DIR) {
    if (entry.flags & FT_EAS) {
      host::remove_file(state.ea_dir_work);
      int saved = save_eas(job, entry.name, state.ea_dir_work.c_str());
      if (saved == EA_FAILED) {
        job.incomplete = true;
        return 0;
      }
      if (saved == EA_NONE) entry.flags &= ~FT_EAS;
    }
    if (entry.flags & FT_EAS) {
      source = state.ea_dir_work;
    } else if (!(entry.flags & FT_EMPTY_DIR)) {
      entry.flags |= FT_STORED;
      return 0;
    } else {
      return store_empty_dir(job, state, entry);
    }
  }

  // Only regular files are stored: a FIFO would block the run, a device
  // would be read without end.  A link to a file is stored as the file.
  struct stat st;
  std::string host_source = host::to_host_path(source);
  if (!host_source.empty() && stat(host_source.c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
      !S_ISDIR(st.st_mode)) {
    std::printf("%s not stored: not a regular file\n", source.c_str());
    job.incomplete = true;
    return 0;
  }
  errno = 0;
  FILE* src = host::open_file(source, "rb");
  if (src && (fstat(fileno(src), &st) != 0 || S_ISDIR(st.st_mode))) {
    errno = EISDIR;
    std::fclose(src);
    src = nullptr;
  }
  if (!src) {
    job.open_error = errno;
    job.incomplete = true;
    std::printf("Could not open '%s'\n", source.c_str());
    return 0;
  }
  // Sizes are 32-bit in the format; the stored name fits the record.
  std::string stored = (job.opt.subdirs || ea_flag) ? stored_path(entry.name)
                                                    : std::string(host::file_name_part(entry.name));
  const char* refuse = nullptr;
  if (uint64_t(st.st_size) > 0xFFFFFFFFu) refuse = "too large for an archive member";
  else if (stored.empty()) refuse = "no name to store";
  else if (stored.size() > MEMBER_NAME_MAX) refuse = error_text(ENAMETOOLONG);
  if (refuse) {
    std::printf("%s not stored: %s\n", source.c_str(), refuse);
    std::fclose(src);
    job.incomplete = true;
    return 0;
  }

  off_t hdr_pos = ftello(job.arc_fp);
  // Without /a a file is stored as a plain file with its archive bit: other
  // readers refuse a level-1 header whose attribute is 0.
  if (entry.flags & FT_DIR) {
    h.attr = host::ATTR_DIRECTORY;
  } else if (job.opt.keep_attr) {
    int a = host::get_attributes(source);
    h.attr = a < 0 ? 0 : uint8_t(a);
  } else {
    h.attr = host::ATTR_ARCHIVE;
  }
  FILE* progress = progress_output();
  if (progress) {
    std::fprintf(progress, "%10lu%10lu%3d%% ", 0UL, 0UL, 0);
    std::fprintf(progress, " %s\r", source.c_str());
    std::fflush(progress);
  }

  h.name = stored;
  // /c stores the whole path in upper case, its directory part included.
  if (job.opt.old_method)
    for (auto& c : h.name) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (!ea_flag && (entry.flags & FT_FILE) && (entry.flags & FT_EAS) && job.batch_fp)
    std::fprintf(job.batch_fp, "EAUTIL \"%s\" /j\n", stored.c_str());

  errno = 0;
  if (hdr_pos < 0 || !write_member_header(job, job.arc_fp, h, 0)) {
    std::fclose(src);
    return write_failed(state, "Couldn't write the header");
  }
  off_t data_pos = ftello(job.arc_fp);

  EncodeResult r;
  if (job.opt.old_method) {
    std::memcpy(h.method, "-lh1-", 5);
    r = lzh1_encode(src, job.arc_fp, progress);
  } else {
    std::memcpy(h.method, "-lh5-", 5);
    r = lzh5_encode(src, job.arc_fp, progress);
  }
  if (r.write_error) cant_write(errno);
  h.orig_size = r.orig_size;
  h.packed_size = r.packed_size;
  h.crc = r.crc;

  if (r.stopped || !(h.packed_size < h.orig_size)) {
    if (progress) {
      std::fprintf(progress, " Storing...\r");
      std::fflush(progress);
    }
    std::clearerr(src);
    std::rewind(src);
    fseeko(job.arc_fp, data_pos, SEEK_SET);
    int64_t length = stream_size(src);
    if (length < 0 || length > 0xFFFFFFFF) length = 0;
    uint16_t crc = 0;
    off_t before = ftello(job.arc_fp);
    errno = 0;
    int ok = fcopy_bytes(job.arc_fp, src, uint32_t(length), &crc);
    int err = errno;
    if (!ok || std::ferror(job.arc_fp)) {
      std::fclose(src);
      errno = err;
      return write_failed(state, "Couldn't write");
    }
    if (ftello(job.arc_fp) - before != length) {
      std::fclose(src);
      if (state.failure.empty()) state.failure = source + " changed while it was stored";
      return 1;
    }
    h.orig_size = h.packed_size = uint32_t(length);
    h.crc = crc;
    std::memcpy(h.method, "-lh0-", 5);
  }
  // A directory's member carries the directory's own date.
  h.stamp = stamp_of((entry.flags & FT_DIR) ? entry.name : source);
  std::fclose(src);

  off_t data_end = ftello(job.arc_fp);
  errno = 0;
  if (fseeko(job.arc_fp, hdr_pos, SEEK_SET) != 0 || !write_member_header(job, job.arc_fp, h, 1) ||
      fseeko(job.arc_fp, data_end, SEEK_SET) != 0)
    return write_failed(state, "Couldn't write the header");

  print_stored_line(job, h.name);
  entry.flags |= FT_STORED;
  return 0;
}

namespace {

// Writes the end marker and closes the archive being written.
bool end_archive(archive_job& job, AddState& state) {
  std::string why;
  errno = 0;
  bool ok = std::fputc(0, job.arc_fp) != EOF;
  if (!ok) why = error_text(errno ? errno : EIO);
  if (!finish_file(job.arc_fp, why)) ok = false;
  if (!ok && state.failure.empty()) state.failure = "Couldn't write: " + why;
  return ok;
}

}  // namespace

int create_archive(archive_job& job, AddState& state) {
  std::string temp;
  errno = 0;
  FILE* fp = create_new_archive(job.archive, temp);
  if (!fp) {
    job.error = errno ? errno : EIO;
    return 1;
  }
  job.arc_fp = fp;
  print_list_heading(list_level(job));

  int failed = 0;
  for (file_entry& e : job.files) {
    if (failed) break;
    if (e.is_archive) continue;
    failed = add_item(job, state, e, 0);
  }
  if (!failed && job.batch_fp) failed = store_batch_file(job, state);
  errno = 0;
  if (!failed && std::fputc(0, job.arc_fp) == EOF) failed = write_failed(state, "Couldn't write");

  // The archive gets its name only once it is complete: a run cut short
  // leaves nothing under it.
  std::string why;
  if (!failed && job.count > 0 && !publish_new_archive(job.arc_fp, temp, job.archive, why)) {
    state.failure = why;
    failed = 1;
  }
  if (job.arc_fp) {
    std::fclose(job.arc_fp);
    job.arc_fp = nullptr;
    if (!temp.empty()) remove_created_temp(temp);
  }
  if (failed) {
    std::printf("\n%s - %s not created.\n", state.failure.c_str(), job.archive.c_str());
    return failed;
  }
  print_totals(job);
  return 0;
}

int update_archive(archive_job& job, AddState& state) {
  if (int err = check_writable(job.archive)) {
    job.error = err;
    return 1;
  }
  ArchiveLock lock;
  if (int err = lock.acquire(job.archive)) {
    job.error = err;
    return 1;
  }
  std::string temp;
  FILE* out = open_rewrite_temp(job.archive, "zq", ".tmp", temp);
  if (!out) return 1;
  job.arc_fp = out;
  errno = 0;
  FILE* in = lock.open_read();
  if (!in) {
    job.error = errno ? errno : EIO;
    std::fclose(job.arc_fp);
    job.arc_fp = nullptr;
    remove_created_temp(temp);
    return 1;
  }

  copy_mode(job.arc_fp, in);
  int failed = 0;
  std::string why;
  int64_t in_size = stream_size(in);
  job.start_pos = find_archive_start(in);
  if (job.start_pos != 0) {
    fseeko(in, 0, SEEK_SET);
    if (!copy_span(job.arc_fp, in, uint64_t(job.start_pos), why)) {
      state.failure = "Couldn't copy the program part: " + why;
      failed = 1;
    }
  }
  fseeko(in, job.start_pos, SEEK_SET);
  print_list_heading(list_level(job));
  build_key_order(job, state);

  // An archive that holds only its end marker takes the new members.
  member_header* h = nullptr;
  HeaderRead got = failed ? HeaderRead::end : next_header(job, in, in_size, h, why);
  while (!failed && got == HeaderRead::member) {
    member_header old = *h;
    uint64_t next = uint64_t(old.hdr_pos) + old.span();
    file_entry* e = nullptr;
    if (job.batch_fp && compare_nocase(old.name, "Apply-Ea.Cmd") == 0) {
      std::printf("Delete %s\n", old.name.c_str());
    } else if (!(e = find_entry(job, state, old.ea_owner.empty() ? old.name : old.ea_owner))) {
      if (job.opt.verbose) std::printf("keep      %s\n", old.name.c_str());
      fseeko(in, old.hdr_pos, SEEK_SET);
      if (!copy_span(job.arc_fp, in, old.span(), why)) {
        state.failure = "Couldn't copy " + old.name + ": " + why;
        failed = 1;
      }
    } else if (e->is_archive) {
      // A copy of the archive itself is not kept in it.
    } else if ((e->flags & FT_STORED) || !old.ea_owner.empty()) {
      if (job.opt.verbose) std::printf("Delete    %s\n", old.name.c_str());
    } else {
      if (job.opt.verbose) std::printf("Replace   %s\n", old.name.c_str());
      failed = add_item(job, state, *e, 0);
      // A file that could not be stored (unreadable, say) leaves its old
      // member in place rather than losing it.
      if (!failed && !(e->flags & FT_STORED)) {
        if (job.opt.verbose) std::printf("keep      %s\n", old.name.c_str());
        fseeko(in, old.hdr_pos, SEEK_SET);
        if (!copy_span(job.arc_fp, in, old.span(), why)) {
          state.failure = "Couldn't copy " + old.name + ": " + why;
          failed = 1;
        }
      }
    }
    if (failed) break;
    if (fseeko(in, off_t(next), SEEK_SET) != 0) {
      state.failure = "Couldn't read " + job.archive;
      failed = 1;
      break;
    }
    got = next_header(job, in, in_size, h, why);
  }
  if (!failed && got == HeaderRead::damaged) {
    state.failure = job.archive + ": " + why;
    failed = 1;
  }

  for (file_entry& e : job.files) {
    if (failed) break;
    if (e.is_archive || (e.flags & FT_STORED)) continue;
    failed = add_item(job, state, e, 0);
  }
  if (!failed && job.batch_fp) failed = store_batch_file(job, state);
  if (failed) {
    std::fclose(job.arc_fp);
    job.arc_fp = nullptr;
  } else if (!end_archive(job, state)) {
    failed = 1;
  }
  std::fclose(in);

  if (failed) {
    std::printf("\n%s\n", state.failure.c_str());
    std::printf("%s is unchanged.\n", job.archive.c_str());
    remove_created_temp(temp);
    return 1;
  }
  print_totals(job);
  if (!replace_archive(temp, job.archive, why)) {
    std::printf("Could not replace %s: %s\n", job.archive.c_str(), why.c_str());
    std::printf("%s is unchanged.\n", job.archive.c_str());
    remove_created_temp(temp);
    return 1;
  }
  return 0;
}

AddState::AddState(long pid)
    : ea_file_work("eafile." + std::to_string(pid) + ".tmp"),
      ea_dir_work("eadir." + std::to_string(pid) + ".tmp") {}

int cmd_add(archive_job& job) {
  AddState state(getpid());
  set_abort_file("");
  set_abort_work_files(state.ea_file_work, state.ea_dir_work);
  static bool registered = false;
  if (!registered) {
    registered = true;
    host::add_exit_routine(abort_cleanup);
  }

  if (!collect_files(job)) return 0;
  mark_archive_entries(job);
  begin_batch_file(job);

  int result;
  if (host::exists(job.archive)) {
    std::printf("UPDATING : %s\n", job.archive.c_str());
    result = update_archive(job, state);
  } else {
    std::printf("CREATING : %s\n", job.archive.c_str());
    result = create_archive(job, state);
  }
  job.arc_fp = nullptr;
  job.cur_hdr = nullptr;

  if (job.opt.move && job.count > 0) {
    std::printf("\n");
    if (result != 0) {
      std::printf("An error occured. No files were erased\n");
    } else {
      std::printf("Erasing files...");
      std::fflush(stdout);
      for (const file_entry& e : job.files) {
        if (!(e.flags & FT_STORED)) {
          std::printf("\nskipping %s. ", e.name.c_str());
          continue;
        }
        if (!(e.flags & FT_FILE) || e.is_archive) continue;
        int rc = host::remove_file(e.name);
        if (rc != 0) std::printf("\nCould not erase %s : %s", e.name.c_str(), error_text(rc));
      }
      std::printf("Removing empty dirs...");
      std::fflush(stdout);
      auto& table = job.files;
      for (size_t i = table.size(); i-- > 0;) {
        const file_entry& e = table[i];
        if (!(e.flags & FT_STORED) || !(e.flags & FT_DIR)) continue;
        int rc = host::remove_dir(e.name);
        if (rc != 0) std::printf("\nCould not remove %s : %s", e.name.c_str(), error_text(rc));
      }
      std::printf("\n");
    }
  }
  // The archive bits are cleared only when the files are safely in the
  // archive; after a failure they stay set for the next /m run.
  if (job.opt.modified_only && result == 0) reset_archive_bits(job);

  drop_batch_file(job);
  release_file_table(job);
  if (!job.ea_buffer.empty()) {
    host::remove_file(state.ea_dir_work);
    host::remove_file(state.ea_file_work);
    std::vector<unsigned char>().swap(job.ea_buffer);
  }
  // Anything left out (unreadable, not a regular file, too many files)
  // makes the command fail once the rest is stored.
  return result != 0 || job.incomplete ? 1 : 0;
}

// The M command: the option parser has set `move`.
int cmd_move(archive_job& job) { return cmd_add(job); }
