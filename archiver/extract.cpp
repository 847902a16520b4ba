// The extract (X, E) and test (T) commands.
#include "extract.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "codec.h"
#include "dospath.h"
#include "ea.h"
#include "fatal.h"
#include "fcopy.h"
#include "filewalk.h"
#include "header.h"
#include "host.h"
#include "list.h"
#include "member_name.h"
#include "methods.h"
#include "output_path.h"
#include "prompts.h"
#include "unix_meta.h"
#include "zq32.h"

namespace {

// Longest output name (a 260-byte buffer with its terminator).
constexpr size_t OUTPUT_NAME_MAX = 259;

host::DosDateTime stamp_of(uint32_t stamp) {
  host::DosDateTime dt;
  dt.date = uint16_t(stamp >> 16);
  dt.time = uint16_t(stamp & 0xFFFF);
  return dt;
}

// Refuses a name that would be written outside the target or through a
// symbolic link; prints the line.
bool refuse_name(archive_job& job, const OutputPath& out, bool dir_member) {
  std::string why;
  std::string link;
  if (out.rel.empty() && !dir_member) why = "the member has no name";
  else if (has_parent_component(out.rel)) why = "name leads outside the target directory";
  else if (out.shown.size() > OUTPUT_NAME_MAX) why = error_text(ENAMETOOLONG);
  else if (!(link = link_in_the_way(out)).empty()) why = link + " is a symbolic link";
  if (why.empty()) return false;
  std::printf("%s not restored: %s\n", out.shown.c_str(), why.c_str());
  job.damaged = true;
  return true;
}

enum class Decoded { ok, crc_error, bad_table, write_error, unknown };

// Decodes the member in hand into `out`; the decoders show their progress
// on the member's line.
Decoded decode_member(archive_job& job, FILE* out, uint16_t& crc) {
  member_header& h = *job.cur_hdr;
  if (!can_decode(h)) return Decoded::unknown;
  DecodeResult r = decode_member_data(job.arc_fp, out, h, progress_output());
  crc = r.crc;
  if (r.write_error) return Decoded::write_error;
  if (r.bad_table) return Decoded::bad_table;
  return r.damaged || r.crc != h.crc ? Decoded::crc_error : Decoded::ok;
}

// Reports an output that could not be opened; the extract_member result.
int not_restored(archive_job& job, const std::string& name) {
  std::printf("%s not restored", name.c_str());
  if (job.error) {
    std::printf(": %s\n", error_text(job.error));
    job.damaged = true;
    return 0;
  }
  std::printf(".\n");
  return 1;
}

// Unknown method: ask "Continue" (default no); yes goes on with the next member.
int unknown_method(archive_job& job, FILE* out) {
  if (job.opt.prompt && ask_yes_no("Continue", 0)) {
    job.error = 1;
    job.damaged = true;
    if (out) std::fclose(out);
    return 1;
  }
  if (out) std::fclose(out);
  std::fflush(stdout);
  fatal_exit(3);
}

// True when the byte at `at` is the end marker (0).
bool at_end_marker(FILE* fp, int64_t at) {
  std::clearerr(fp);
  return std::fseek(fp, long(at), SEEK_SET) == 0 && std::fgetc(fp) == 0;
}

int64_t file_size(FILE* fp) {
  struct stat st;
  if (fstat(fileno(fp), &st) != 0) return -1;
  return st.st_size;
}

}  // namespace

namespace {

// Sets the date of a directory made from a member, and remembers it to set
// again when the archive is done.
void stamp_directory(archive_job& job, const OutputPath& dir, uint32_t stamp) {
  int rc = host::set_file_datetime(dir.host(), stamp_of(stamp));
  if (rc) std::printf("Error %04x setting dir date/time\n", unsigned(rc));
  else job.made_dirs.emplace_back(dir.host(), stamp);
}

void make_member_dir(const OutputPath& dir) {
  if (make_output_dirs(dir)) std::printf("md %s\n", host::to_slashes(dir.shown).c_str());
}

// The line ending of a member that did not decode.
void report_decoded(archive_job& job, Decoded d, bool dir_member) {
  if (d == Decoded::crc_error || d == Decoded::bad_table) {
    const char* what = d == Decoded::crc_error ? "CRC Error" : "Bad table";
    std::printf(dir_member ? "\x07\n%s" : "\x07%s", what);
    job.damaged = true;
  }
  if (d == Decoded::write_error) job.damaged = true;
}

}  // namespace

int extract_dir_member(archive_job& job, const OutputPath& dir) {
  if (job.opt.skip_empty_dirs) return 1;
  member_header& h = *job.cur_hdr;
  std::string name = host::to_slashes(dir.shown);
  if (h.orig_size == 0) {
    if (job.opt.test_only) return 1;
    make_member_dir(dir);
    stamp_directory(job, dir, h.stamp);
    return 1;
  }
  // The data holds the directory's extended attributes.  With /i, or when
  // they are more than a list can hold, the directory is made without them.
  if (!job.opt.test_only && (job.opt.ignore_eas || h.orig_size > EA_LIST_MAX)) {
    make_member_dir(dir);
    if (!job.opt.ignore_eas)
      std::printf("EAs for '%s' not applied: the list takes %lu bytes, more than %lu\n",
                  name.c_str(), (unsigned long)h.orig_size, (unsigned long)EA_LIST_MAX);
    stamp_directory(job, dir, h.stamp);
    return 1;
  }
  if (!job.opt.test_only) host::remove_file(EA_DIR_TMP);
  FILE* out = job.opt.test_only ? host::open_file("NUL", "wb")
                            : open_output(job, working_file(EA_DIR_TMP), h.orig_size);
  if (!out) {
    if (job.opt.test_only) job.error = errno;
    return not_restored(job, name);
  }
  if (job.opt.test_only) {
    print_member_line(job, 0);
    std::printf(" %s\n", name.c_str());
  }
  uint16_t crc = 0;
  Decoded d = decode_member(job, out, crc);
  if (d == Decoded::unknown) {
    std::printf("\n\x07Unknown stowage '%.5s'. ", h.method);
    if (unknown_method(job, out)) {
      host::remove_file(EA_DIR_TMP);
      return 1;
    }
  }
  report_decoded(job, d, true);
  std::fflush(out);
  std::fclose(out);
  if (!job.opt.test_only) {
    if (d == Decoded::ok) {
      make_dir_with_eas(job, dir, h.orig_size);
    } else {
      // A damaged list is not applied; the directory is still made.
      if (d != Decoded::write_error) std::printf("\n");
      make_member_dir(dir);
    }
    stamp_directory(job, dir, h.stamp);
    host::remove_file(EA_DIR_TMP);
  }
  return 1;
}

namespace {

// A symbolic-link member ("link|target"): made as a link only when the
// target is relative and stays inside the target directory.
int extract_link_member(archive_job& job, int print) {
  member_header& h = *job.cur_hdr;
  std::string link, target;
  if (!split_link_name(h.name, link, target)) link = h.name;
  std::string part = job.opt.subdirs ? archive_path(link) : archive_file_name(link);
  OutputPath p = output_path(job, part);
  auto refuse = [&](const std::string& why) {
    std::printf("%s not restored: %s\n", p.shown.c_str(), why.c_str());
    job.damaged = true;
    return 1;
  };
  if (print) {
    print_member_line(job, 0);
    std::printf(" %s -> %s", p.shown.c_str(), target.c_str());
  }
  if (job.opt.test_only) {
    if (print) std::printf("\n");
    return 1;
  }
  if (print) std::printf("\n");
  std::string in_way;
  if (part.empty()) return refuse("the member has no name");
  if (has_parent_component(p.rel)) return refuse("name leads outside the target directory");
  if (p.shown.size() > OUTPUT_NAME_MAX) return refuse(error_text(ENAMETOOLONG));
  if (!(in_way = link_in_the_way(p.parent())).empty()) return refuse(in_way + " is a symbolic link");
  if (!link_stays_inside(p.rel, target))
    return refuse("the link to " + target + " leads outside the target directory");
  if (output_is_directory(p)) return refuse("a directory of that name exists");
  if (output_exists(p)) {
    if (job.opt.prompt) {
      std::printf("File '%s' already exists.", p.shown.c_str());
      if (!ask_yes_no(" Overwrite", 0)) {
        std::printf("%s not restored.\n", p.shown.c_str());
        return 1;
      }
    }
    unlink(p.host().c_str());
  }
  if (job.opt.subdirs && p.rel.find('/') != std::string::npos) make_output_dirs(p.parent());
  if (symlink(target.c_str(), p.host().c_str()) != 0) return refuse(error_text(errno));
  set_member_time(p, h);
  return 1;
}

}  // namespace

int extract_member(archive_job& job, int print) {
  member_header& h = *job.cur_hdr;
  if (is_link_member(h) && h.ea_owner.empty()) return extract_link_member(job, print);
  bool dir_member = is_dir_member(h);
  // Member names are paths inside the archive: no drive, no root.
  std::string part = job.opt.subdirs ? archive_path(h.name) : archive_file_name(h.name);
  if (dir_member && part.empty()) return 1;  // the root itself: nothing to make
  OutputPath out_path = output_path(job, part);
  bool ea_member = !h.ea_owner.empty();
  if (ea_member && !job.opt.test_only) out_path = working_file(EA_FILE_TMP);
  else if (!job.opt.test_only && refuse_name(job, out_path, dir_member)) return 1;
  const std::string& out_name = out_path.shown;

  if (dir_member) return extract_dir_member(job, out_path);

  FILE* out;
  if (job.opt.test_only) {
    errno = 0;
    out = host::open_file("NUL", "wb");
    if (!out) job.error = errno ? errno : ENOENT;
  } else {
    out = open_output(job, out_path, h.orig_size);
  }
  if (!out) return not_restored(job, out_name);
  std::setvbuf(out, nullptr, _IOFBF, 512);

  if (print) {
    print_member_line(job, 0);
    std::printf(" %s", out_name.c_str());
  }
  uint16_t crc = 0;
  Decoded d = decode_member(job, out, crc);
  if (d == Decoded::unknown) {
    std::printf("\x07\nUnknown stowage '%.5s'. ", h.method);
    return unknown_method(job, out);
  }
  report_decoded(job, d, false);
  int write_failed = d == Decoded::write_error || std::fflush(out) != 0;
  int write_errno = errno ? errno : EIO;
  std::fclose(out);
  if (write_failed) {
    job.error = write_errno;
    job.damaged = true;
    std::printf("\n%s not restored: %s\n", out_name.c_str(), error_text(job.error));
    return 0;
  }
  if (!job.opt.test_only) {
    int rc = set_member_mode(out_path, h);
    if (rc) std::printf("Couldn't set file mode. rc=%04x", unsigned(rc));
    rc = set_member_time(out_path, h);
    if (rc) std::printf("Couldn't stamp date/time!.rc=%04x", unsigned(rc));
    if (job.opt.keep_attr) {
      rc = host::set_attributes(out_path.host(), h.attr);
      if (rc) std::printf("Couldn't set file attribute. rc=%04x", unsigned(rc));
    }
  }
  if (print) std::printf("\n");
  return 1;
}

int extract_archive(search_handle& entry, archive_job& job) {
  job.count = 0;
  job.total_orig = 0;
  job.total_packed = 0;
  job.made_dirs.clear();
  job.archive = entry.path;
  FILE* fp = open_archive_to_read(job, entry.path, "Extracting", 512);
  if (!fp) return 0;
  print_list_heading(0);

  int64_t size = file_size(fp);
  int64_t next = job.start_pos;
  int stop = 0;
  while (stop == 0) {
    std::fseek(fp, long(next), SEEK_SET);
    member_header* h = read_member_header(job, fp);
    if (!h) {
      stop = job.error;
      // Nothing read and no error: the end marker, the end of the file, or
      // a header the end of the file cut short, which is damage.
      if (stop == 0 && size >= 0 && next < size && !at_end_marker(fp, next)) {
        std::printf("%s: header cut short by the end of the archive\n", entry.path.c_str());
        job.damaged = true;
        stop = 255;
      }
      break;
    }
    job.cur_hdr = h;
    next += int64_t(h->span());
    if (!h->ea_owner.empty() && !job.opt.ignore_eas && !job.opt.test_only) continue;
    for (const auto& spec : job.specs) {
      if (stop) break;
      if (!name_matches(h->name, spec)) continue;
      // A member whose data runs past the end of the file is damaged.
      if (size >= 0 && next > size) {
        std::printf("%s not restored: %s\n", h->name.c_str(), "data runs past the end of the archive");
        job.damaged = true;
        stop = 255;
        break;
      }
      std::fseek(fp, long(next - int64_t(h->packed_size)), SEEK_SET);
      if (!extract_member(job, 1)) stop = job.error ? job.error : 1;
      // With /i an attribute member only goes through the work file.
      if (!h->ea_owner.empty() && !job.opt.test_only) host::remove_file(EA_FILE_TMP);
    }
  }
  std::fclose(fp);
  job.arc_fp = nullptr;
  job.cur_hdr = nullptr;
  for (auto it = job.made_dirs.rbegin(); it != job.made_dirs.rend(); ++it)
    host::set_file_datetime(it->first, stamp_of(it->second));
  job.made_dirs.clear();
  print_totals(job);
  if (stop == 0) restore_eas(job);
  return stop == 0 ? 1 : 0;
}

int cmd_extract(archive_job& job) {
  job.target_dir.clear();
  char saved_drive = host::current_drive();
  std::string saved_dir = host::current_dos_dir();
  if (!job.specs.empty() && host::set_current_dir(job.specs[0])) {
    const std::string& spec = job.specs[0];
    if (char drive = host::path_drive(spec)) host::set_current_drive(drive);
    job.target_dir = host::current_dos_dir();
    // A directory on no drive comes back as a host path: it takes '/'.
    char sep = !job.target_dir.empty() && job.target_dir[0] == '/' ? '/' : '\\';
    if (job.target_dir.empty() || job.target_dir.back() != sep) job.target_dir += sep;
    if (saved_drive) host::set_current_drive(saved_drive);
    host::set_current_dir(saved_dir);
    std::printf("Extracting to %s\n", job.target_dir.c_str());
    job.specs.erase(job.specs.begin());
    if (job.specs.empty()) job.specs.push_back("*");
  }
  const std::string pattern = job.archive;
  bool any = false;
  int walked = walk_spec(job.archive, WALK_FILES,
                         [&any](search_handle& e, archive_job& j) {
                           any = true;
                           return extract_archive(e, j);
                         },
                         job);
  job.target_dir.clear();
  job.ea_buffer.clear();
  job.ea_buffer.shrink_to_fit();
  if (walked && !any) {
    std::printf("%s not found.\n", pattern.c_str());
    return 1;
  }
  if (!walked || job.count == 0 || job.damaged) return 1;
  return 0;
}

// The T command: the option parser has set test_only.
int cmd_test(archive_job& job) { return cmd_extract(job); }
