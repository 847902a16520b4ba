// The command processor: quoting, resolving configured programs, running
// one command line with /bin/sh -c.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dospath.h"
#include "host.h"
#include "console.h"

namespace host {

std::string shell_quote(const std::string& arg) {
  bool plain = !arg.empty();
  for (unsigned char c : arg) {
    if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == '/' || c == ',' ||
          c == ':' || c == '=' || c == '@' || c == '%' || c == '+')) {
      plain = false;
      break;
    }
  }
  if (plain) return arg;
  std::string out = "'";
  for (char c : arg) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

static bool executable_file(const std::string& h) {
  struct stat st;
  return !h.empty() && stat(h.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         access(h.c_str(), X_OK) == 0;
}

// Full path of an executable found on PATH, "" when there is none.
static std::string search_path(const std::string& name) {
  if (name.empty()) return "";
  const char* env = std::getenv("PATH");
  std::string path = env ? env : "/usr/local/bin:/usr/bin:/bin";
  for (std::string_view field : split_fields(path, ":")) {
    std::string dir = field.empty() ? std::string(".") : std::string(field);
    std::string full = dir + "/" + name;
    if (executable_file(full)) return full;
  }
  return "";
}

// The directory of the running program's own executable, "" when unknown.
static std::string own_directory() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  std::string self(buf, static_cast<size_t>(n));
  size_t cut = self.rfind('/');
  return cut == std::string::npos ? "" : self.substr(0, cut == 0 ? 1 : cut);
}

// An executable of that name beside the running program, then on PATH.
static std::string search_beside_then_path(const std::string& name) {
  if (name.empty()) return "";
  std::string own = own_directory();
  if (!own.empty() && executable_file(own + "/" + name)) return own + "/" + name;
  return search_path(name);
}

std::string resolve_program(const std::string& program_with_args) {
  const std::string& s = program_with_args;
  size_t b = 0;
  while (b < s.size() && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  size_t e = b;
  std::string prog;
  if (e < s.size() && s[e] == '"') {  // a quoted program name
    size_t q = s.find('"', e + 1);
    if (q == std::string::npos) q = s.size();
    prog = s.substr(e + 1, q - e - 1);
    e = q < s.size() ? q + 1 : q;
  } else {
    while (e < s.size() && !std::isspace(static_cast<unsigned char>(s[e]))) ++e;
    prog = s.substr(b, e - b);
  }
  std::string rest = s.substr(e);
  if (prog.empty()) return "";

  std::string resolved;
  std::string h = to_host_path(prog);
  if (executable_file(h)) {
    resolved = h;
  } else {
    std::string base(name_stem(prog));
    std::string lower = base;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A build or install directory holds discview and zq32 side by side.
    resolved = search_beside_then_path(lower);
    if (resolved.empty() && lower != base) resolved = search_beside_then_path(base);
  }
  if (resolved.empty()) return "";
  // The words after the program are its arguments: each goes to the shell
  // quoted, so text from a disc's configuration cannot run anything else.
  std::string command = shell_quote(resolved);
  size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && std::isspace(static_cast<unsigned char>(rest[i]))) ++i;
    size_t j = i;
    while (j < rest.size() && !std::isspace(static_cast<unsigned char>(rest[j]))) ++j;
    if (j > i) command += " " + shell_quote(rest.substr(i, j - i));
    i = j;
  }
  return command;
}

bool slash_arg_is_path(const std::string& arg, const std::string& option_letters) {
  if (arg.empty() || arg[0] != '/') return false;
  bool only_options = true;  // a lone "/" is an empty option group
  for (size_t i = 1; i < arg.size(); ++i) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(arg[i])));
    bool letter = false;
    for (char o : option_letters)
      if (std::tolower(static_cast<unsigned char>(o)) == c) letter = true;
    if (!letter) {
      only_options = false;
      break;
    }
  }
  if (only_options) return false;
  if (arg.find('/', 1) != std::string::npos) return true;
  struct stat st;
  return stat(arg.c_str(), &st) == 0;
}

int run_command(const std::string& command_line) {
  // A program run while the full-screen display is on gets the terminal in
  // its ordinary state, and the display takes it back afterwards.
  Console& con = console();
  const bool lend = con.active();
  if (lend) con.suspend();
  struct Resume {
    Console& con;
    bool lend;
    ~Resume() {
      if (lend) con.resume();
    }
  } resume{con, lend};
  std::fflush(nullptr);
  struct sigaction ignore {}, old_int {}, old_quit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);

  pid_t pid = fork();
  if (pid == 0) {
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    // A handler installed by this program means "default" to the child.
    if (old_int.sa_handler != SIG_IGN) signal(SIGINT, SIG_DFL);
    if (old_quit.sa_handler != SIG_IGN) signal(SIGQUIT, SIG_DFL);
    execl("/bin/sh", "sh", "-c", command_line.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  int rc = -1;
  if (pid > 0) {
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) {
        status = -1;
        break;
      }
    }
    if (status != -1) {
      if (WIFEXITED(status))
        rc = WEXITSTATUS(status) == 127 && access("/bin/sh", X_OK) != 0 ? -1 : WEXITSTATUS(status);
      else if (WIFSIGNALED(status))
        rc = 128 + WTERMSIG(status);
    }
  }
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  return rc;
}

}  // namespace host
