// Screen colours by role, for every discview screen.
//
// A colour is a text-mode attribute in the high byte, as set_attrib takes
// it: background in the high nibble, foreground in the low one, the top
// bit blinking.  Roles that share a value are still named apart, so a
// screen says what it draws and a role can change colour on its own.
// host::con_text_attr takes the attribute byte alone: pass attr_byte(role).
#pragma once

#include <cstdint>

namespace colour {

// ------------------------------------------------------ every screen
// Grey on black: the console's own colour, for reports and programs run
// while a screen is shown.
constexpr unsigned short PLAIN = 0x0700;
// Bright green on blue: a screen's title bar, and the key names in the
// command bars of the browsing screens.
constexpr unsigned short TITLE = 0x1A00;
// White on blue: the command bars and the other blue rows (prompts,
// waiting messages, questions).
constexpr unsigned short BAR = 0x1F00;
// Blinking bright red on blue: "not found", "searching" and the like.
constexpr unsigned short ALERT = 0x9C00;
// White on black: the help pages.
constexpr unsigned short HELP_TEXT = 0x0F00;
// Black on grey: the row that waits for a key after a program has run.
constexpr unsigned short RETURN_PROMPT = 0x7000;

// ------------------------------------------------------ the text viewer
// White on black: the file's text.
constexpr unsigned short TEXT = 0x0F00;
// Red on grey: the cursor bar and a found pattern in the text.
constexpr unsigned short TEXT_MARK = 0x7400;
// Bright cyan on blue: the key names ("<S>") on the viewer's bars.
constexpr unsigned short KEY = 0x1B00;
// Bright magenta on blue: "Help" at the end of the command bar.
constexpr unsigned short HELP_WORD = 0x1D00;
// Cyan on blue: the cursor-key legend at the right of the bars.
constexpr unsigned short CURSOR_LEGEND = 0x1300;
// Grey on blue: the pattern being typed.
constexpr unsigned short INPUT = 0x1700;

// ------------------------------------------------------ dialogues
// White on black: a dialogue's body, labels and list entries.
constexpr unsigned short DIALOGUE = 0x0F00;
// White on blue: the chosen entry of a list, the suggested text of a field.
constexpr unsigned short SELECTION = 0x1F00;
// White on cyan: a field being edited.
constexpr unsigned short EDIT = 0x3F00;
// Dark grey on black: entries shown but not chosen (files in a list of
// directories).
constexpr unsigned short GREYED = 0x0800;
// Dark grey on blue: a greyed entry under the selection, and commands of a
// bar that do nothing on this screen.
constexpr unsigned short GREYED_BAR = 0x1800;
// Dark grey on light grey: the arrows of a scroll bar.
constexpr unsigned short SCROLL_ARROW = 0x7800;

// The attribute byte of a colour, for host::con_text_attr.
constexpr uint8_t attr_byte(unsigned short role) { return static_cast<uint8_t>(role >> 8); }

}  // namespace colour
