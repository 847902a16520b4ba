// Where extraction writes: member paths under a host directory.
#include "output_path.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <vector>

#include "dospath.h"
#include "host.h"
#include "zq32.h"

namespace {

std::string working_directory() {
  std::vector<char> buf(4096);
  while (!getcwd(buf.data(), buf.size())) {
    if (errno != ERANGE) return ".";
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

std::string absolute(std::string h) {
  if (h.empty() || h == ".") return working_directory();
  if (h[0] != '/') h = working_directory() + "/" + h;
  while (h.size() > 1 && h.back() == '/') h.pop_back();
  return h;
}

// Calls f(host path so far, lstat result or nullptr when missing) for every
// component of rel from the root down; stops when f returns false.
template <typename F>
void each_component(const OutputPath& p, F f) {
  std::string path = p.root;
  size_t i = 0;
  while (i < p.rel.size()) {
    size_t end = p.rel.find('/', i);
    if (end == std::string::npos) end = p.rel.size();
    path += (path == "/" ? "" : "/") + p.rel.substr(i, end - i);
    i = end + 1;
    struct stat st;
    if (!f(path, lstat(path.c_str(), &st) == 0 ? &st : nullptr)) return;
  }
}

// The entry of `dir` whose name equals `name` ignoring ASCII case (the first
// in byte order), or "" when there is none.
std::string find_ignoring_case(const std::string& dir, const std::string& name) {
  DIR* d = opendir(dir.c_str());
  if (!d) return "";
  std::string best;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n.size() != name.size() || n == "." || n == "..") continue;
    bool same = true;
    for (size_t i = 0; i < n.size() && same; i++)
      same = std::tolower(static_cast<unsigned char>(n[i])) ==
             std::tolower(static_cast<unsigned char>(name[i]));
    if (same && (best.empty() || n < best)) best = n;
  }
  closedir(d);
  return best;
}

// `rel` with each component that does not exist as given replaced by an
// entry of its directory that matches it ignoring case; from the first
// component that exists in no case on, the rest is kept as given.
std::string fold_case(const std::string& root, const std::string& rel) {
  std::string dir = root;
  std::string out;
  size_t i = 0;
  bool missing = false;
  while (i < rel.size()) {
    size_t end = rel.find('/', i);
    if (end == std::string::npos) end = rel.size();
    std::string comp = rel.substr(i, end - i);
    i = end + 1;
    if (!missing) {
      struct stat st;
      std::string path = dir + (dir == "/" ? "" : "/") + comp;
      if (lstat(path.c_str(), &st) != 0) {
        std::string found = find_ignoring_case(dir, comp);
        if (found.empty()) missing = true;
        else comp = found;
      }
      dir += (dir == "/" ? "" : "/") + comp;
    }
    out += (out.empty() ? "" : "/") + comp;
  }
  return out;
}

}  // namespace

OutputPath OutputPath::parent() const {
  OutputPath d{shown, root, ""};
  size_t slash = rel.rfind('/');
  if (slash != std::string::npos) d.rel = rel.substr(0, slash);
  size_t last = rel.size() - (slash == std::string::npos ? 0 : slash + 1);
  d.shown = shown.substr(0, shown.size() >= last ? shown.size() - last : 0);
  return d;
}

OutputPath output_path(const archive_job& job, const std::string& rel) {
  OutputPath p;
  if (job.target_dir.empty()) {
    p.root = working_directory();
    p.shown = rel;
  } else {
    p.root = absolute(host::to_host_path(job.target_dir));
    p.shown = job.target_dir + rel;
  }
  // Names compare without regard to case, as everywhere in zq32.
  p.rel = fold_case(p.root, rel);
  return p;
}

OutputPath working_file(const std::string& name) { return {name, working_directory(), name}; }

std::string link_in_the_way(const OutputPath& p) {
  std::string found;
  size_t shown_base = p.shown.size() - p.rel.size();
  size_t done = 0;
  each_component(p, [&](const std::string& path, const struct stat* st) {
    done = path.size() - p.root.size() - (p.root == "/" ? 0 : 1);
    if (st && S_ISLNK(st->st_mode)) {
      found = p.shown.substr(0, shown_base + done);
      return false;
    }
    return st != nullptr;
  });
  return found;
}

bool output_exists(const OutputPath& p) {
  struct stat st;
  return lstat(p.host().c_str(), &st) == 0;
}

bool output_is_directory(const OutputPath& p) {
  struct stat st;
  return lstat(p.host().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int make_output_dirs(const OutputPath& dir) {
  bool ok = true;
  each_component(dir, [&](const std::string& path, const struct stat* st) {
    if (st) {
      ok = S_ISDIR(st->st_mode);
    } else {
      ok = mkdir(path.c_str(), 0777) == 0;
      if (!ok && errno == EEXIST) {
        struct stat again;
        ok = lstat(path.c_str(), &again) == 0 && S_ISDIR(again.st_mode);
      }
    }
    return ok;
  });
  if (!ok) {
    std::string shown(host::without_trailing_slashes(dir.shown));
    std::printf("Path '%s' was not made\n", shown.c_str());
  }
  return ok ? 1 : 0;
}

FILE* create_output_file(const OutputPath& p) {
  int fd = open(p.host().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  FILE* fp = fdopen(fd, "wb");
  if (!fp) {
    int saved = errno;
    close(fd);
    errno = saved;
  }
  return fp;
}
