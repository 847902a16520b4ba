// Translation of the program's fixed texts.
#pragma once

// The translation of a program text while a language is on, else the text.
const char* tr(const char* text);
