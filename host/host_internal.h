// Helpers shared by the host layer's source files (not part of the
// interface the programs use).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace host::detail {

// Absolute, lexically normalised path with symbolic links resolved in the
// longest prefix that exists (the missing tail is appended as given).
std::string canonical(const std::string& host_path);

// True when path is root itself or lies below it (both canonical).
bool within(const std::string& root, const std::string& path);

// True when the host directory is the directory of a mapped drive or "/".
bool is_drive_root(const std::string& host_dir);

// DOS attributes of a host file whose stat is known; name is its last
// component.
unsigned attributes_of(const std::string& host_path, const std::string& name,
                       const struct stat& st);

// Size of the host file's extended attributes in the OS/2 list layout.
uint32_t ea_list_size_host(const std::string& host_path);

// The extended attribute that records when the archive bit was cleared.
extern const char* const kArchiveAttr;

// ASCII case-insensitive equality.
bool iequals(const std::string& a, const std::string& b);

}  // namespace host::detail
