// The terminal backend in a real terminal: the test starts this test binary
// again inside a detached tmux session (80x25), types keys at it and reads
// the pane back.  Skipped when tmux is not installed.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console.h"

namespace {

// True when `stty -a` output shows the mode switched on.
bool mode_on(const std::string& stty, const std::string& flag) {
  std::istringstream in(stty);
  std::string word;
  while (in >> word)
    if (word == flag) return true;
  return false;
}

std::string read_file(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Without a terminal the keys are the bytes of standard input; at its end
// the backend throws Fatal with the end-of-input status (main() returns it)
// instead of ending the process itself.  Run in a child on a session of its
// own, so /dev/tty cannot be opened.
TEST(TerminalWithoutATerminal, EndOfStandardInputThrowsTheStatus) {
  char path[] = "/tmp/console-input-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "a", 1), 1);
  close(fd);
  EXPECT_EXIT(
      {
        setsid();
        if (!std::freopen(path, "r", stdin)) std::exit(98);
        auto con = host::make_terminal_console();
        int first = con->read_key();
        try {
          con->read_key();
        } catch (const host::Fatal& e) {
          std::fprintf(stderr, "read %c, then ended: %d\n", first, e.status);
          std::exit(e.status);
        }
        std::exit(99);
      },
      testing::ExitedWithCode(1), "read a, then ended: 1");
  std::remove(path);
}

// The program run inside tmux: draws a test screen and reports every key.
TEST(TerminalChild, Run) {
  const char* out = std::getenv("CONSOLE_TMUX_OUT");
  if (!out) GTEST_SKIP() << "runs inside tmux, started by TerminalInTmux";
  std::string dir = out;
  {
    std::ofstream(dir + "/pid") << getpid() << "\n";
  }
  auto con = host::make_terminal_console();
  std::ofstream keys(dir + "/keys");
  // Before full-screen mode: plain output, one key read without echo.
  std::printf("PLAIN-READY\n");
  for (int i = 0; i < 2; ++i) {
    int first = con->read_key();
    int plain = first == 0 ? con->read_key() * 256 : first;
    keys << "plain " << std::hex << plain << "\n" << std::flush;
  }
  con->begin();
  auto put = [&](int row, int col, uint8_t attr, const std::string& text) {
    std::vector<uint16_t> cells;
    for (unsigned char c : text) cells.push_back(static_cast<uint16_t>(attr << 8 | c));
    con->write_cells(row, col, static_cast<int>(cells.size()), 1, cells.data());
  };
  put(0, 0, 0x1F, "READY");
  put(1, 0, 0x07, "\xC9\xCD\xBB \xB0\xB1\xB2 \x10\x11 \x82\x81 \x01\x7F \xE1\xFB");
  put(2, 0, 0x9C, "blinkbit");
  put(24, 70, 0x74, "lastrow..X");
  con->set_cursor(5, 0);
  con->set_cursor_shape(host::CursorShape::Underline);
  con->flush();
  std::printf("via-stdout");
  std::fprintf(stderr, "stderr-kept\n");
  for (;;) {
    int k = con->read_key();
    int code = k == 0 ? con->read_key() * 256 : k;
    if (code == host::KEY_RESIZED) {  // not a key: the grid's new size
      put(4, 0, 0x0F, "grid " + std::to_string(con->cols()) + "x" + std::to_string(con->rows()));
      con->flush();
      continue;
    }
    keys << std::hex << code << "\n" << std::flush;
    char buf[40];
    std::snprintf(buf, sizeof buf, "last key %04X", code);
    put(3, 0, 0x0F, buf);
    con->flush();
    if (code == 'q') break;
    if (code == 'x') std::exit(3);  // ends the program in full-screen mode
    if (code == 'p') {  // lend the terminal to a program
      con->suspend();
      int rc = std::system("echo child-said-hello");
      con->resume();
      host::con_puts_on(*con, rc == 0 ? "after-child" : "child-failed");
      con->flush();
    }
    if (code == 'r') {  // a full repaint
      std::vector<uint16_t> all(static_cast<size_t>(con->rows()) * con->cols());
      con->read_cells(0, 0, con->cols(), con->rows(), all.data());
      con->write_cells(0, 0, con->cols(), con->rows(), all.data());
      con->flush();
    }
  }
  con->end();
}

// Run inside a pseudo-terminal by TerminalInScript: the cursor in each of
// its shapes, then the end of full-screen mode.
TEST(TerminalChild, CursorShapes) {
  if (!std::getenv("CONSOLE_SHAPES_RUN")) GTEST_SKIP() << "runs inside script, started by TerminalInScript";
  auto con = host::make_terminal_console();
  con->begin();
  con->set_cursor(3, 3);
  for (host::CursorShape s : {host::CursorShape::Underline, host::CursorShape::Block,
                              host::CursorShape::Hidden, host::CursorShape::Block,
                              host::CursorShape::Underline}) {
    con->set_cursor_shape(s);
    con->flush();
  }
  con->end();
}

// The terminal's output, recorded by script(1): the normal cursor is the
// PC's underline, the overwrite cursor a block, and the terminal gets its
// own cursor style back at the end.
TEST(TerminalInScript, CursorShapesAndTheirReset) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script";
  char tmpl[] = "/tmp/contest-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = tmpl;
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  std::string cmd = "cd '" + dir + "' && TERM=xterm-256color CONSOLE_SHAPES_RUN=1 script -q -e -c \"stty rows 25 cols 80 && '" +
                    std::string(exe, static_cast<size_t>(n)) +
                    "' --gtest_filter=TerminalChild.CursorShapes\" typescript </dev/null >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string out = read_file(dir + "/typescript");
  std::system(("rm -rf '" + dir + "'").c_str());
  const std::string underline = "\x1b[3 q", block = "\x1b[1 q", reset = "\x1b[2 q";
  // Each style in turn; hiding the cursor sets none; nothing after the reset.
  size_t at = 0;
  for (const std::string& seq : {underline, block, underline, reset}) {
    size_t next = out.find(seq, at);
    ASSERT_NE(next, std::string::npos) << testing::PrintToString(seq) << " after " << at << " in "
                                       << testing::PrintToString(out);
    at = next + seq.size();
  }
  EXPECT_EQ(out.find(" q", at), std::string::npos) << testing::PrintToString(out.substr(at));
  EXPECT_EQ(out.find(block, out.find(block) + 1), std::string::npos) << "the block is set once";
}

class TerminalInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
    char tmpl[] = "/tmp/contest-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    sock_ = "contest" + std::to_string(getpid());
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe_.assign(exe, static_cast<size_t>(n));
  }
  void TearDown() override {
    if (dir_.empty()) return;
    tmux("kill-server");
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  int tmux(const std::string& args) {
    return std::system(("tmux -u -f /dev/null -L " + sock_ + " " + args + " >/dev/null 2>&1").c_str());
  }
  std::string pane(const std::string& flags = "") {
    std::string file = dir_ + "/pane";
    std::system(("tmux -u -L " + sock_ + " capture-pane -p " + flags + " -t t > '" + file + "' 2>/dev/null").c_str());
    return read_file(file);
  }
  bool wait_for(const std::function<bool()>& cond) {
    for (int i = 0; i < 100; ++i) {
      if (cond()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  void start() {
    std::string cmd = "LANG=C.UTF-8 LC_ALL=C.UTF-8 CONSOLE_TMUX_OUT='" + dir_ + "' '" + exe_ +
                      "' --gtest_filter=TerminalChild.Run; stty -a > '" + dir_ +
                      "/stty'; echo finished > '" + dir_ + "/done'; sleep 60";
    ASSERT_EQ(tmux("new-session -d -s t -x 80 -y 25 \"sh -c \\\"" + cmd + "\\\"\""), 0);
    ASSERT_TRUE(wait_for([&] { return pane().find("PLAIN-READY") != std::string::npos; })) << pane();
    send("F2");
    send("é");
    ASSERT_TRUE(wait_for([&] { return pane().find("READY") != std::string::npos; })) << pane();
  }
  void send(const std::string& keys) {
    tmux("send-keys -t t " + keys);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  std::string dir_, sock_, exe_;
};

TEST_F(TerminalInTmux, DrawsTheGridAndDeliversPcKeys) {
  start();
  std::string text = pane();
  EXPECT_NE(text.find("╔═╗ ░▒▓ ►◄ éü ☺⌂ ß√"), std::string::npos) << text;
  EXPECT_NE(text.find("lastrow..X"), std::string::npos) << text;
  std::string colours = pane("-e");
  EXPECT_NE(colours.find("44m"), std::string::npos) << "blue background";
  EXPECT_NE(colours.find("104m"), std::string::npos) << "the blink bit shows as a bright background";

  // The cursor keys and function keys, Alt+letter, Esc alone, Ctrl keys,
  // a character of the code page typed in UTF-8.
  send("F1");
  send("F10");
  send("Up");
  send("Home");
  send("PPage");
  send("DC");
  send("IC");
  send("M-x");
  send("Escape");
  send("C-c");
  send("C-s");
  send("Enter");
  send("BSpace");
  send("a");
  send("é");
  EXPECT_TRUE(wait_for([&] { return pane().find("last key 0082") != std::string::npos; })) << pane();
  EXPECT_NE(pane().find("via-stdout"), std::string::npos) << "standard output shows at the cursor";

  // Too small a terminal gets a message, and the grid comes back.
  tmux("resize-window -t t -x 60 -y 20");
  EXPECT_TRUE(wait_for([&] { return pane().find("enlarge") != std::string::npos; })) << pane();
  tmux("resize-window -t t -x 80 -y 25");
  EXPECT_TRUE(wait_for([&] { return pane().find("READY") != std::string::npos; })) << pane();
  // A larger one makes the grid as large, keeping what was drawn at the
  // top left, and the program hears of it; so does a smaller one.
  tmux("resize-window -t t -x 100 -y 30");
  EXPECT_TRUE(wait_for([&] {
    std::string p = pane();
    return p.rfind("READY", 0) == 0 && p.find(std::string(70, ' ') + "lastrow..X") != std::string::npos &&
           p.find("grid 100x30") != std::string::npos;
  })) << pane();
  tmux("resize-window -t t -x 80 -y 24");
  EXPECT_TRUE(wait_for([&] { return pane().find("grid 80x24") != std::string::npos; })) << pane();
  tmux("resize-window -t t -x 80 -y 25");

  send("q");
  ASSERT_TRUE(wait_for([&] { return !read_file(dir_ + "/done").empty(); }));
  std::string keys = read_file(dir_ + "/keys");
  EXPECT_EQ(keys, "plain 3c00\nplain 82\n3b00\n4400\n4800\n4700\n4900\n5300\n5200\n2d00\n1b\n3\n13\nd\n8\n61\n82\n71\n");
  std::string stty = read_file(dir_ + "/stty");
  EXPECT_TRUE(mode_on(stty, "icanon") && mode_on(stty, "echo") && mode_on(stty, "isig")) << stty;
  EXPECT_NE(pane().find("stderr-kept"), std::string::npos)
      << "standard error written in full-screen mode shows after the end\n" << pane();
}

TEST_F(TerminalInTmux, AProgramRunInFullScreenModeWritesOnTheScreen) {
  start();
  send("p");
  ASSERT_TRUE(wait_for([&] { return pane().find("after-child") != std::string::npos; })) << pane();
  std::string text = pane();
  size_t child = text.find("child-said-hello\n");
  EXPECT_NE(child, std::string::npos) << text;
  EXPECT_EQ(text.find("after-child"), child + 17) << "output goes on where the program left the cursor\n"
                                                  << text;
  send("r");
  EXPECT_TRUE(wait_for([&] { return pane().find("child-said-hello") == std::string::npos; })) << pane();
  EXPECT_NE(pane().find("READY"), std::string::npos);
  EXPECT_NE(pane().find("after-child"), std::string::npos) << "the grid keeps what was drawn";
  send("q");
}

TEST_F(TerminalInTmux, EveryWayOutRestoresTheTerminal) {
  // 0: exit() called in full-screen mode; otherwise the signal.
  const std::string base = sock_;
  for (int sig : {0, SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(sig);
    sock_ = base + "-" + std::to_string(sig);  // a fresh tmux server each time
    start();
    int pid = std::atoi(read_file(dir_ + "/pid").c_str());
    ASSERT_GT(pid, 0);
    if (sig)
      kill(pid, sig);
    else
      send("x");
    ASSERT_TRUE(wait_for([&] { return !read_file(dir_ + "/done").empty(); }));
    std::string stty = read_file(dir_ + "/stty");
    EXPECT_TRUE(mode_on(stty, "icanon") && mode_on(stty, "echo") && mode_on(stty, "isig")) << stty;
    std::string screen = pane();
    EXPECT_EQ(screen.find("blinkbit"), std::string::npos) << "the full-screen display is gone\n" << screen;
    EXPECT_NE(screen.find("stderr-kept"), std::string::npos) << screen;
    tmux("kill-server");
    std::remove((dir_ + "/done").c_str());
    std::remove((dir_ + "/stty").c_str());
  }
}

}  // namespace
