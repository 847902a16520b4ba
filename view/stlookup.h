// The word lookup screen (F7 on the index screens): asks for a word, has the
// lookup database searched into a temporary index, and lists the matches.
#pragma once

// The whole screen; returns when the user leaves it.  The caller redraws.
void word_lookup();

// The screen as at program start: where the temporary index goes is worked
// out anew, and no word search or tree walk is kept (for tests).
void stlookup_reset();
