// The screen buffer, formatted text output into it, and the layers drawn
// again when the console changes size.
#include "video.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "console.h"
#include "view.h"

namespace {

// One registered layer. Non-Plain layers are drawn again through redraw; Plain ones are copied
// back from the console's cells.
struct LayerEntry {
  int id;
  Layer kind;
  std::function<void()> redraw;
  int rows, cols;   // Plain: the dialogue's part of the screen
  bool blank_rest;  // Plain: nothing else shows
};

struct VideoState {
  // Each cell holds the character in its low byte and the attribute in its high byte, as pstring's
  // attrib | ch shows. 0x0720 is 0x0700 | ' ', a blank.
  std::vector<uint16_t> buf = std::vector<uint16_t>(25 * 80, 0x0720);
  int num_rows = 25;
  int num_cols = 80;
  // Set by every change; video_update writes the buffer only while it is set.
  bool video_changed = false;
  unsigned short text_attrib = 0x0700;
  std::vector<LayerEntry> layers;
  // Ids start at 1 and are not reused until video_reset.
  int next_layer_id = 1;
};

// Never destroyed: layers living in static objects may end after it.
VideoState& video = *new VideoState;

// Takes the console's size.  The buffer keeps what fits of its cells at
// the top-left corner, the rest is blank.
void take_console_size() {
  host::Console& con = host::console();
  // The floor of 1 keeps the grid non-empty even when the console reports zero rows or columns.
  const int rows = std::max(con.rows(), 1), cols = std::max(con.cols(), 1);
  video.buf = host::regrid(video.buf, video.num_rows, video.num_cols, rows, cols, 0x0720);
  video.num_rows = rows;
  video.num_cols = cols;
  video.video_changed = true;
}

}  // namespace

// This replaces all the state, including the layer list. ScreenLayer objects alive at that moment
// then have no entry, and their destructors erase nothing.
void video_reset() { video = VideoState{}; }

int video_rows() { return video.num_rows; }
int video_cols() { return video.num_cols; }

void video_init() {
  host::Console& con = host::console();
  con.begin();
  std::string why = con.unusable();
  // A non-empty reason means the console cannot be used; the reason goes to stderr and the program
  // ends.
  if (!why.empty()) {
    std::fprintf(stderr, "%s\n", why.c_str());
    end_program(1);
  }
  // The size is taken before the resize handler is installed and before cls fills the buffer, so
  // the buffer already matches the console.
  take_console_size();
  host::set_resize_handler(video_relayout);
  con.set_cursor_shape(host::CursorShape::Hidden);
  cls();
  set_attrib(0x0700);
  video_update();
}

void video_done() {
  host::Console& con = host::console();
  cls();
  if (!con.active()) return;
  con.set_cursor(0, 0);
  con.set_cursor_shape(host::CursorShape::Underline);
  con.flush();
  con.end();
}

void cls() {
  std::fill(video.buf.begin(), video.buf.end(), 0x0720);
  video.video_changed = true;
  video_update();
}

void set_attrib(unsigned short new_attrib) { video.text_attrib = new_attrib; }

int pstring(int row, int col, const char* fmt, ...) {
  video.video_changed = true;
  va_list ap;
  va_start(ap, fmt);
  va_list again;
  va_copy(again, ap);
  // The first call only measures the output. The second needs the copy again because ap has been
  // consumed.
  int n = std::vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  std::vector<char> work(n > 0 ? static_cast<size_t>(n) + 1 : 1, '\0');
  if (n > 0) std::vsnprintf(work.data(), work.size(), fmt, again);
  va_end(again);
  // Rows count from 1 and columns from 0. An out-of-range position returns 0, yet the buffer is
  // still marked changed.
  if (row < 1 || row > video.num_rows || col < 0) return 0;
  uint16_t* line = video.buf.data() + static_cast<size_t>(row - 1) * video.num_cols;
  const uint16_t attrib = video.text_attrib;
  int c = col;
  for (const char* p = work.data(); *p && c < video.num_cols; ++p) {
    unsigned char ch = static_cast<unsigned char>(*p);
    if (ch == '\t') {
      // A tab fills to the next multiple of 4. From column 5 it writes blanks at 5, 6 and 7; from
      // column 4 it writes four blanks.
      for (int k = 4 - c % 4; k > 0 && c < video.num_cols; --k)
        line[c++] = static_cast<uint16_t>(attrib | ' ');
    } else {
      line[c++] = static_cast<uint16_t>(attrib | ch);
    }
  }
  // The return value is the count of cells written, tab blanks included, after any cut at the
  // right edge.
  return c - col;
}

void video_update() {
  if (!video.video_changed) return;
  video.video_changed = false;
  host::Console& con = host::console();
  con.write_cells(0, 0, video.num_cols, video.num_rows, video.buf.data());
  con.flush();
}

void screen_capture() {
  // This reads into the buffer without marking it changed, so the next video_update writes nothing
  // unless something else changes.
  host::console().read_cells(0, 0, video.num_cols, video.num_rows, video.buf.data());
}

void video_repaint() {
  video.video_changed = true;
  video_update();
}

const uint16_t* video_buffer() { return video.buf.data(); }

// ---------------------------------------------------------------- layers

ScreenLayer::ScreenLayer(Layer kind, std::function<void()> redraw) : id_(video.next_layer_id++) {
  // Entries are appended, so the vector keeps creation order, which draw_layers depends on.
  video.layers.push_back({id_, kind, std::move(redraw), 0, 0, false});
}

ScreenLayer::ScreenLayer(int rows, int cols, bool blank_rest) : id_(video.next_layer_id++) {
  video.layers.push_back({id_, Layer::Plain, nullptr, rows, cols, blank_rest});
}

ScreenLayer::~ScreenLayer() {
  auto& l = video.layers;
  // Removing by id lets layers end in any order.
  l.erase(std::remove_if(l.begin(), l.end(), [&](const LayerEntry& e) { return e.id == id_; }),
          l.end());
}

// Draws the layers from the newest screen on; Plain dialogues are put back
// from `real`, the real screen before the new layout.
static void draw_layers(const std::vector<uint16_t>& real) {
  auto& layers = video.layers;
  size_t from = 0;
  // The newest Screen layer hides the ones before it. If there is none, from stays 0 and every
  // layer is drawn.
  for (size_t i = 0; i < layers.size(); ++i)
    if (layers[i].kind == Layer::Screen) from = i;
  // A redraw may add or remove layers of its own: work on a copy.
  std::vector<LayerEntry> todo(layers.begin() + static_cast<long>(from), layers.end());
  for (const LayerEntry& e : todo)
    if (e.kind != Layer::Plain && e.redraw) e.redraw();
  // This repaint sends what the redraws put in the buffer to the console before the Plain parts
  // are written over it.
  video_repaint();
  host::Console& con = host::console();
  const int rows = video.num_rows, cols = video.num_cols;
  for (const LayerEntry& e : todo) {
    if (e.kind != Layer::Plain) continue;
    if (e.blank_rest) {
      std::vector<uint16_t> blank(static_cast<size_t>(rows) * cols, 0x0720);
      con.write_cells(0, 0, cols, rows, blank.data());
    }
    // Each dialogue is clipped to the screen. For example, a 25-row dialogue on a 20-row console
    // copies 20 rows.
    const int h = std::min(e.rows, rows), w = std::min(e.cols, cols);
    std::vector<uint16_t> part(static_cast<size_t>(h) * w);
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c)
        part[static_cast<size_t>(r) * w + c] = real[static_cast<size_t>(r) * cols + c];
    con.write_cells(0, 0, w, h, part.data());
  }
  con.flush();
}

void video_relayout() {
  host::Console& con = host::console();
  if (!con.active()) return;
  // The console is read before take_console_size regrids the buffer, so the Plain dialogues, which
  // are not in the buffer, can be put back from it.
  std::vector<uint16_t> real(static_cast<size_t>(con.rows()) * con.cols());
  con.read_cells(0, 0, con.cols(), con.rows(), real.data());
  take_console_size();
  draw_layers(real);
}

void video_redraw_layers() {
  host::Console& con = host::console();
  std::vector<uint16_t> real(static_cast<size_t>(video.num_rows) * video.num_cols);
  con.read_cells(0, 0, video.num_cols, video.num_rows, real.data());
  draw_layers(real);
}
