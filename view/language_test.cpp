// Tests of translation files, tr, translated text-file names, the language
// list, the menu and the toggle.
#include "language.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "capture_test_util.h"
#include "config.h"
#include "host.h"
#include "screen_test_util.h"

namespace fs = std::filesystem;

namespace {

// A translation directory L:\LANG holding the files a test writes.
struct LangDir {
  fs::path dir;
  LangDir() {
    char tmpl[] = "/tmp/language_test_XXXXXX";
    dir = mkdtemp(tmpl);
    fs::create_directories(dir / "LANG");
    host::map_drive('L', dir.string());
    config_reset();
    std::strcpy(config.TRANS_DIR, "L:\\LANG");
    language_reset();
  }
  ~LangDir() {
    language_reset();
    config_reset();
    fs::remove_all(dir);
  }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(dir / "LANG" / name, std::ios::binary) << text;
  }
};

const char* const kGerman =
    "LANGUAGE \"German\" \"Deutsch\"\n"
    "; a comment, and a blank line follow\n"
    "\n"
    "\"Press any key to continue...\"\r\n"
    "\"Weiter mit einer Taste...\"\r\n"
    "\"Select Language...\\n\\n\"\n"
    "\"Sprache waehlen...\\n\\n\"\n"
    "\"choice: \"\n"
    "\"Auswahl: \"\n"
    "\"Language changed.\\n\"\n"
    "\"Sprache gewechselt.\\n\"\n"
    "\"00_index.txt\"\n"
    "\"00_index.ger\"\n";

// Runs tr with its stdout captured.
std::string tr_out(const char* text, const char** result) {
  CapturedOutput out(CapturedOutput::STDOUT);
  *result = tr(text);
  return out.text();
}

TEST(Language, NoLanguageReturnsTheTextItself) {
  LangDir d;
  const char* text = "Press any key to continue...";
  const char* got = nullptr;
  EXPECT_EQ(tr_out(text, &got), "");
  EXPECT_EQ(got, text);
  EXPECT_STREQ(get_lang_type(), "English");
  toggle_language();  // nothing ever loaded: stays off
  EXPECT_EQ(tr(text), text);
}

TEST(Language, PairsEscapesAndLineRules) {
  LangDir d;
  std::string s78(76, 'b'), s79(77, 'c'), s200(198, 'd');
  d.write("de.trn",
          std::string(kGerman) +
              "\"esc \\n\\r\\a\\b\\f\\t\\v\\?\\'\\\"\\\\\\x.\"\n\"all escapes\"\n"
              "\"trailing\\\"\n\"T\"\n"
              "\"say \"hi\" now\"\n\"sag \"hallo\"\"\n"
              "\"dup\"\n\"first\"\n\"dup\"\n\"second\"\n"
              "\"orphan\"\nno quotes here\n\"after orphan\"\n\"nach orphan\"\n"
              "\"lost\"\n\"one quote\n\"kept\"\n\"behalten\"\n"
              "\"" + s78 + "\"\n\"fits\"\n"
              // 79 characters: the line feed comes as a piece of its own and
              // takes the translation's place; the next line pairs anew.
              "\"" + s79 + "\"\n\"seventy-nine\"\n\"x79\"\n"
              "\"" + s200 + "\"\n\"too long\"\n\"after long\"\n"
              "\"last\"\n");
  CapturedOutput out(CapturedOutput::STDOUT);
  int loaded = select_language("de.trn");
  std::string report = out.text();
  ASSERT_EQ(loaded, TRUE);
  // The lines that break the format are named, in file order.
  EXPECT_EQ(report,
            "L:\\LANG\\de.trn, line 24 ignored: no translation follows.\n"
            "L:\\LANG\\de.trn, line 28 ignored: no translation follows.\n"
            "L:\\LANG\\de.trn, line 34 ignored: longer than 78 characters.\n"
            "L:\\LANG\\de.trn, line 34 ignored: no translation follows.\n"
            "L:\\LANG\\de.trn, line 37 ignored: longer than 78 characters.\n"
            "L:\\LANG\\de.trn, line 40 ignored: no translation follows.\n");
  struct Case {
    std::string english;
    const char* translation;  // nullptr: no pair
  } cases[] = {
      {"Press any key to continue...", "Weiter mit einer Taste..."},
      {"Language changed.\n", "Sprache gewechselt.\n"},
      {"Language changed.", nullptr},  // the line feed is part of the text
      {"esc \n\r\a\b\f\t\v?'\"\\x.", "all escapes"},
      {"trailing", "T"},
      {"say \"hi\" now", "sag \"hallo\""},
      {"dup", "first"},
      {"orphan", nullptr},
      {"no quotes here", nullptr},
      {"after orphan", "nach orphan"},
      {"lost", nullptr},
      {"one quote", nullptr},
      {"kept", "behalten"},
      {s78, "fits"},
      {s79, nullptr},
      {"seventy-nine", "x79"},
      {s200, nullptr},
      {"too long", "after long"},
      {"last", nullptr},
  };
  for (const auto& c : cases) {
    const char* got = nullptr;
    std::string out = tr_out(c.english.c_str(), &got);
    if (c.translation) {
      EXPECT_STREQ(got, c.translation) << c.english;
      EXPECT_EQ(out, "") << c.english;
    } else {
      EXPECT_EQ(got, c.english.c_str()) << c.english;
      EXPECT_EQ(out, "\noops: \"" + c.english + "\"\a\n") << c.english;
    }
  }
  EXPECT_STREQ(get_lang_type(), "German");
}

TEST(Language, LanguageLinesLoadFailureAndToggle) {
  LangDir d;
  d.write("de.trn", kGerman);
  d.write("nz.trn",
          "language \"New Zealand\" \"Aotearoa\"\n"  // blank in the name: ignored
          "LANGUAGE no quotes\n"
          "\"Press any key to continue...\"\n\"Kia ora...\"\n");
  d.write("fr.trn", "Language \"French\" \"Francais\"\n\"choice: \"\n\"choix : \"\n");

  EXPECT_EQ(select_language("missing.trn"), FALSE);
  EXPECT_STREQ(tr("choice: "), "choice: ");  // still off, nothing printed

  ASSERT_EQ(select_language("de.trn"), TRUE);
  EXPECT_STREQ(tr("choice: "), "Auswahl: ");
  // A failed load keeps the table in force.
  EXPECT_EQ(select_language("missing.trn"), FALSE);
  EXPECT_STREQ(tr("choice: "), "Auswahl: ");

  // A file without a usable language line keeps the last language's name;
  // its language lines are reported (through the German table, which lacks
  // the report's texts: the oops lines come too).
  CapturedOutput captured(CapturedOutput::STDOUT);
  ASSERT_EQ(select_language("nz.trn"), TRUE);
  std::string report = captured.text();
  EXPECT_NE(report.find("L:\\LANG\\nz.trn, line 1 ignored: no quoted language name.\n"), std::string::npos)
      << report;
  EXPECT_NE(report.find("L:\\LANG\\nz.trn, line 2 ignored: no quoted language name.\n"), std::string::npos)
      << report;
  EXPECT_NE(report.find("oops: \"no quoted language name\"\a\n"), std::string::npos) << report;
  EXPECT_STREQ(tr("Press any key to continue..."), "Kia ora...");
  EXPECT_STREQ(get_lang_type(), "German");

  ASSERT_EQ(select_language("fr.trn"), TRUE);
  EXPECT_STREQ(get_lang_type(), "French");
  toggle_language();
  EXPECT_STREQ(get_lang_type(), "English");
  EXPECT_STREQ(tr("choice: "), "choice: ");
  toggle_language();
  EXPECT_STREQ(tr("choice: "), "choix : ");

  // Bytes that are no text at all (NULs, quotes, backslashes at random) load
  // without harm.
  std::string junk;
  unsigned v = 12345;
  for (int i = 0; i < 5000; ++i) {
    v = v * 1103515245u + 12345u;
    junk += "\"\\\n\0LANGUAGE x"[(v >> 16) % 14];
    junk += static_cast<char>(v >> 24);
  }
  d.write("junk.trn", junk);
  CapturedOutput out(CapturedOutput::STDOUT);
  EXPECT_EQ(select_language("junk.trn"), TRUE);
  out.text();
  const char* got = nullptr;
  tr_out("choice: ", &got);
  EXPECT_NE(got, nullptr);
}

// A file named on the command line is loaded before any translation
// directory is configured: its name is used as it is given.
TEST(Language, FileLoadedBeforeTheDirectoryIsKnown) {
  LangDir d;
  d.write("de.trn", kGerman);
  config.TRANS_DIR[0] = '\0';
  EXPECT_EQ(select_language("de.trn"), FALSE);  // not in the current directory
  ASSERT_EQ(select_language("L:\\LANG\\de.trn"), TRUE);
  EXPECT_STREQ(tr("choice: "), "Auswahl: ");
  // Without a directory there is no list beyond English.
  EXPECT_EQ(lang_fname_lookup("German"), nullptr);
  EXPECT_STREQ(lang_fname_lookup("English"), "");
}

// Names that hold no table: English's empty name switches translation off
// (the last language stays for F6), a directory is refused like a missing
// file, and the configuration's LANGUAGE line may name English.
TEST(Language, EnglishAndNamesThatAreNoTable) {
  LangDir d;
  d.write("de.trn", kGerman);
  fs::create_directories(d.dir / "LANG" / "dir.trn");
  ASSERT_EQ(select_language("de.trn"), TRUE);
  struct Case {
    const char* name;
    int result;
    const char* choice;  // tr("choice: ") afterwards
  } cases[] = {
      {"dir.trn", FALSE, "Auswahl: "},  // a directory: the table stays
      {"", TRUE, "choice: "},           // English
      {"", TRUE, "choice: "},           // English again: still off
  };
  for (const auto& c : cases) {
    EXPECT_EQ(select_language(c.name), c.result) << c.name;
    EXPECT_STREQ(tr("choice: "), c.choice) << c.name;
  }
  toggle_language();
  EXPECT_STREQ(get_lang_type(), "German");
  // A translation directory given as the table itself.
  config.TRANS_DIR[0] = '\0';
  EXPECT_EQ(select_language("L:\\LANG"), FALSE);
  EXPECT_STREQ(tr("choice: "), "Auswahl: ");

  // The configuration names English after German: translation ends up off.
  language_reset();
  config_reset();
  std::ofstream(d.dir / "cdrom.cfg") << "TRANS_DIR \"\\LANG\"\nLANGUAGE German\nLANGUAGE English\n";
  CapturedOutput out(CapturedOutput::STDOUT);
  load_config('L', nullptr);
  out.text();
  EXPECT_STREQ(get_lang_type(), "English");
  toggle_language();
  EXPECT_STREQ(tr("choice: "), "Auswahl: ");
}

TEST(Language, TranslatedTextFileNames) {
  LangDir d;
  d.write("de.trn", kGerman);
  d.write("short.trn", "LANGUAGE \"Short\" \"S\"\n\"00_index.txt\"\n\"abc\"\n");
  const std::string read_txt = "D:\\DOCS\\READ.txt";
  EXPECT_EQ(trans_txtfile(read_txt.c_str()), read_txt);  // no language: the same name
  ASSERT_EQ(select_language("de.trn"), TRUE);
  struct Case {
    const char* name;
    const char* expect;  // nullptr: the argument itself
  } cases[] = {
      {"D:\\DOCS\\READ.txt", "D:\\DOCS\\READ.ger"},
      {"D:\\DOCS\\READ.TXT", nullptr},  // the extension must be lower case
      {"D:\\DOCS\\READ.doc", nullptr},
      {".txt", ".ger"},
      {"txt", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases)
    EXPECT_EQ(trans_txtfile(c.name), c.expect ? c.expect : c.name) << c.name;
  EXPECT_EQ(trans_txtfile(nullptr), "");
  ASSERT_EQ(select_language("short.trn"), TRUE);
  EXPECT_EQ(trans_txtfile(read_txt.c_str()), read_txt);  // translation too short
}

TEST(Language, ListSortedByFileNameEnglishFirst) {
  LangDir d;
  d.write("fr.trn", "LANGUAGE \"French\" \"Francais\"\n");
  d.write("de.trn", "LANGUAGE \"German\" \"Deutsch\"\n");
  d.write("Es.TRN", "LANGUAGE \"Spanish\" \"Espanol\"\n");
  d.write("bad.trn", "; no language line first\nLANGUAGE \"Bad\" \"Bad\"\n");
  d.write("x.v2.trn", "LANGUAGE \"Twice\" \"Twice\"\n");
  d.write("notes.txt", "LANGUAGE \"Notes\" \"Notes\"\n");
  d.write("half.trn", "LANGUAGE \"Half\"\n");
  d.write("verylongname.trn", "LANGUAGE \"A very long language name\" \"Its native name is long too\"\n");
  struct Case {
    const char* eng;
    const char* fname;  // nullptr: not in the list
  } cases[] = {
      {"german", "de.trn"}, {"SPANISH", "es.trn"}, {"French", "fr.trn"},
      {"English", ""},      {"Bad", nullptr},      {"Twice", nullptr},
      {"Notes", nullptr},   {"Half", nullptr},     {"A very long languag", "verylongname.trn"},
  };
  for (const auto& c : cases) {
    const char* got = lang_fname_lookup(c.eng);
    if (c.fname) {
      ASSERT_NE(got, nullptr) << c.eng;
      EXPECT_STREQ(got, c.fname) << c.eng;
    } else {
      EXPECT_EQ(got, nullptr) << c.eng;
    }
  }
  // Built once: a file added later is not seen.
  d.write("it.trn", "LANGUAGE \"Italian\" \"Italiano\"\n");
  check_filenames();
  EXPECT_EQ(lang_fname_lookup("Italian"), nullptr);
}

// The sample disc's translation files load and speak their languages.
TEST(Language, SampleDiscTranslations) {
  LangDir d;
  const char* src = std::getenv("SOURCE_DIR");
  ASSERT_NE(src, nullptr) << "SOURCE_DIR names the source tree (ctest sets it)";
  fs::path lang = fs::path(src) / "sample-disc" / "lang";
  host::map_drive('S', lang.string());
  std::strcpy(config.TRANS_DIR, "S:");
  ASSERT_STREQ(lang_fname_lookup("German"), "deutsch.trn");
  ASSERT_STREQ(lang_fname_lookup("French"), "francais.trn");
  struct Case {
    const char* file;
    const char* lang;
    const char* english;
    const char* translation;
  } cases[] = {
      {"deutsch.trn", "German", "Language changed.\n", "Sprache gewechselt.\n"},
      {"deutsch.trn", "German", "00_index.txt", "00_index.ger"},
      {"deutsch.trn", "German", "", ""},
      {"francais.trn", "French", "choice: ", "choix : "},
      {"francais.trn", "French", "Language changed.\n", "Langue chang\x82" "e.\n"},
      {"francais.trn", "French", "dirs.txt", "dirs.fra"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(select_language(c.file), TRUE) << c.file;
    EXPECT_STREQ(get_lang_type(), c.lang);
    const char* got = nullptr;
    EXPECT_EQ(tr_out(c.english, &got), "") << c.english;
    EXPECT_STREQ(got, c.translation) << c.english;
  }
}

class LanguageMenu : public ScreenTest {
 protected:
  std::unique_ptr<LangDir> d;
  void SetUp() override {
    ScreenTest::SetUp();
    d = std::make_unique<LangDir>();
    d->write("de.trn", kGerman);
    d->write("fr.trn", "LANGUAGE \"French\" \"Francais\"\n\"Language changed.\\n\"\n\"Langue changee.\\n\"\n");
  }
  void TearDown() override {
    d.reset();
    ScreenTest::TearDown();
  }
  // Runs the menu with the typed answer and one key to close it.
  int menu(const std::string& answer) {
    type(answer + "\r");
    keys({'x'});
    CapturedOutput out(CapturedOutput::STDOUT);
    int r = select_language(nullptr);
    out.text();
    EXPECT_EQ(keys_left(), 0u) << screen();
    return r;
  }
};

TEST_F(LanguageMenu, ListsLanguagesAndReportsTheChoice) {
  struct Case {
    const char* answer;
    bool changed;
    const char* lang;  // language in force afterwards
    int list_row;      // row of "0) English"
  } cases[] = {
      {"9", false, "English", 3}, {"-1", false, "English", 3}, {"abc", false, "English", 3},
      {"", false, "English", 3},  {" 1", true, "German", 3},   {"2", true, "French", 3},
      // Shown in French, which lacks the title: its oops line comes first.
      {"0", true, "English", 7},
  };
  for (const auto& c : cases) {
    int r = menu(c.answer);
    EXPECT_EQ(r, c.changed ? TRUE : FALSE) << c.answer;
    EXPECT_STREQ(get_lang_type(), c.lang) << c.answer;
    int r0 = find_row("0) English");
    EXPECT_EQ(r0, c.list_row) << screen();
    EXPECT_EQ(find_row("1) Deutsch"), r0 + 1) << screen();
    EXPECT_EQ(find_row("2) Francais"), r0 + 2) << screen();
    // The message speaks the language chosen.
    std::string lang = c.lang;
    const char* msg = !c.changed          ? "Language is not changed."
                      : lang == "German" ? "Sprache gewechselt."
                      : lang == "French" ? "Langue changee."
                                         : "Language changed.";
    EXPECT_GT(find_row(msg), 0) << c.answer << "\n" << screen();
  }
}

TEST_F(LanguageMenu, TranslatedPromptsAndTheLoadedLanguageAgain) {
  ASSERT_EQ(menu("1"), TRUE);
  toggle_language();  // off again, German stays loaded
  EXPECT_STREQ(get_lang_type(), "English");
  // The menu now speaks English; choosing German again switches it on.
  ASSERT_EQ(menu("1"), TRUE);
  EXPECT_STREQ(get_lang_type(), "German");
  EXPECT_GT(find_row("Sprache gewechselt."), 0) << screen();

  // In German: the prompts come from the table.
  menu("1");
  EXPECT_EQ(row_trim(1), "Sprache waehlen...") << screen();
  EXPECT_GT(find_row("Auswahl: 1"), 0) << screen();
  EXPECT_GT(find_row("Sprache gewechselt."), 0) << screen();
  EXPECT_GT(find_row("Weiter mit einer Taste..."), 0) << screen();

  // French lacks "choice: ": the oops line and its bell, then the English prompt.
  int bells_before = bells();
  ASSERT_EQ(menu("2"), TRUE);
  menu("2");
  EXPECT_GT(find_row("oops: \"choice: \""), 0) << screen();
  EXPECT_GT(find_row("choice: 2"), 0) << screen();
  EXPECT_GT(bells(), bells_before);
}

}  // namespace
