/*
 * Tests feed keys through the scripted console of ScreenTest and check the order in which get_char
 * returns key codes: the pushed-back key comes first, then queued keys, then keys still at the
 * console. Each key taken from the queue moves one waiting console key into it. Once the script is
 * used up, get_char throws ScriptExhausted instead of waiting.
 */
#include "kb.h"

#include <gtest/gtest.h>

#include "screen_test_util.h"

namespace {

class Keyboard : public ScreenTest {};

TEST_F(Keyboard, ConsoleKeysBecomeKeyCodes) {
  struct Case {
    int key, code;
  } cases[] = {
      {'a', 'a'}, {13, 13}, {27, 27}, {3, 3}, {0xE9, 0xE9},
      {KEY_F10, 0x4400}, {KEY_F1, 0x3B00}, {KEY_ALT_X, 0x2D00}, {KEY_UP, 0x4800},
      {KEY_DEL, 0x5300}, {0x2F00, 0x2F00},
  };
  // Every key is scripted before the first read, so the whole sequence is still at the console
  // when get_char starts.
  for (const Case& k : cases) keys({k.key});
  for (const Case& k : cases) EXPECT_EQ(get_char(), k.code);
  EXPECT_THROW(get_char(), host::ScriptExhausted);
}

TEST_F(Keyboard, PushedBackKeyComesFirstAndOnlyTheLastOneCounts) {
  kb_queue_key('q');
  keys({'c'});
  unget_char(0x4800);
  unget_char(0x5000);  // replaces the first
  EXPECT_EQ(get_char(), 0x5000) << "ahead of the queue and the console";
  EXPECT_EQ(kb_state.char_hold, 0);
  EXPECT_EQ(get_char(), 'q');
  EXPECT_EQ(get_char(), 'c');
}

TEST_F(Keyboard, QueueKeepsNineteenKeysAndRingsForTheTwentieth) {
  std::vector<int> typed;
  // Odd i gives plain characters and even i gives extended codes 0x3B00 + (i << 8), e.g. i = 2
  // gives 0x3D00.
  for (int i = 0; i < 20; ++i) typed.push_back(i % 2 ? 'a' + i : 0x3B00 + (i << 8));
  for (int k : typed) {
    keys({k});
    kb_queue_key(host::con_getch());  // as a polling scan does
  }
  EXPECT_EQ(bells(), 1);
  EXPECT_EQ(keys_left(), 0u) << "the scan code of an extended key is read too";
  for (int i = 0; i < 19; ++i) EXPECT_EQ(get_char(), typed[i]) << i;
  EXPECT_THROW(get_char(), host::ScriptExhausted) << "the twentieth is lost";
}

TEST_F(Keyboard, QueuedKeysStayAheadOfKeysStillAtTheConsole) {
  kb_queue_key('1');
  kb_queue_key('2');
  keys({'3', 0x4800, '4'});
  EXPECT_EQ(get_char(), '1');  // takes '3' into the queue
  EXPECT_EQ(get_char(), '2');  // takes Up
  EXPECT_EQ(get_char(), '3');  // takes '4'
  EXPECT_EQ(get_char(), 0x4800);
  EXPECT_EQ(get_char(), '4');
  EXPECT_EQ(keys_left(), 0u);
}

TEST_F(Keyboard, FlushDropsTheQueueButNotTheHeldKey) {
  kb_queue_key('x');
  kb_queue_key('y');
  unget_char(27);
  kb_buffer_flush();
  keys({'z'});
  EXPECT_EQ(get_char(), 27);
  EXPECT_EQ(get_char(), 'z') << "the console is read, the queued keys are gone";
  EXPECT_THROW(get_char(), host::ScriptExhausted);
}

TEST_F(Keyboard, QueueWrapsAroundItsRing) {
  // Many rounds through the 20 slots keep the order.
  int expect = 0;
  for (int round = 0; round < 7; ++round) {
    // Six keys per round over seven rounds is 42 keys, so head and tail wrap the 20-slot ring
    // twice; at most six keys are ever queued, so no bell.
    for (int i = 0; i < 6; ++i) kb_queue_key('A' + (round * 6 + i) % 26);
    for (int i = 0; i < 6; ++i, ++expect) ASSERT_EQ(get_char(), 'A' + expect % 26) << round;
  }
  EXPECT_EQ(bells(), 0);
}

}  // namespace
