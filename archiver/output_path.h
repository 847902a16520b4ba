// Where extraction writes: a member path under a host directory, reached
// without the drive map and never through a symbolic link.
//
// The target directory (or the working directory) is the one place a drive
// letter or a link may lead elsewhere; below it every component is the
// member's own, created and opened as a real directory or file.
#pragma once

#include <cstdio>
#include <string>

struct archive_job;

struct OutputPath {
  std::string shown;  // as messages show it: the target as given, then `rel`
  std::string root;   // absolute host directory the path lies under
  std::string rel;    // slash-separated path under root, no ".." ("" = root)

  std::string host() const { return rel.empty() ? root : root + "/" + rel; }
  // The directory the path lies in (shown with its final slash).
  OutputPath parent() const;
};

// `rel` (an archive path, see member_name.h) under the job's target
// directory, or under the working directory when there is none.
OutputPath output_path(const archive_job& job, const std::string& rel);

// A file named `name` in the working directory (the work files).
OutputPath working_file(const std::string& name);

// The first component of `p.rel` that is a symbolic link (as shown), or ""
// when none is.  The last component counts too.
std::string link_in_the_way(const OutputPath& p);

// True when a directory or anything else exists at the path (a symbolic
// link counts as existing, whatever it points at).
bool output_exists(const OutputPath& p);
bool output_is_directory(const OutputPath& p);  // a real directory, not a link

// Makes the directory and its missing parents below the root; every existing
// component must be a real directory.  1 when it exists afterwards, else 0
// with "Path '%s' was not made\n".
int make_output_dirs(const OutputPath& dir);

// Creates (or truncates) the file for writing without following a symbolic
// link at its place; nullptr with errno set when it cannot.
FILE* create_output_file(const OutputPath& p);
