// What extraction applies from a header besides the data: the Unix mode,
// the most precise modification time, and symbolic-link members.
#pragma once

#include <string>

struct member_header;
struct OutputPath;

// A member whose Unix mode says symbolic link (its name is "link|target").
bool is_link_member(const member_header& h);
// Splits "link|target" at the first "|"; false when there is none.
bool split_link_name(const std::string& name, std::string& link, std::string& target);
// True when `target`, read from the directory of `link_rel` (a path under
// the target directory), is relative, has ".." components only in front and
// never leads above the target directory.
bool link_stays_inside(const std::string& link_rel, const std::string& target);

// Sets the file's modification time: the header's Unix time (with
// nanoseconds when it has them), else its DOS stamp.  0 or an error number.
int set_member_time(const OutputPath& p, const member_header& h);

// Sets the permission bits of the header's Unix mode less the umask, never
// set-user-ID, set-group-ID or sticky.  Nothing without a mode.  0 or an
// error number.
int set_member_mode(const OutputPath& p, const member_header& h);
