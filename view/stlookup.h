// The word lookup screen (F7 on the index screens): asks for a word, has the
// lookup database searched into a temporary index, and lists the matches.
#pragma once

// The whole screen; returns when the user leaves it.  The caller redraws.
void word_lookup();

// Forgets where the temporary index goes, so the next word_lookup works it
// out anew (for tests).
void stlookup_reset();
