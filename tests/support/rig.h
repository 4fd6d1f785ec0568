// The test rig: the whole program on the headless screen, scripted keys, the simulated adapter
// and the virtual clock, with every program-wide variable at its program-start value.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "console/keys.h"
#include "console/platform.h"
#include "sim/adapter.h"

namespace rig {

// Every program-wide variable, the screen, the interval timer and the delay counts back to their
// values at program start, as a fresh process has them.
void fresh_program();

class Rig {
 public:
  Rig();
  ~Rig();
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  platform::ScriptedKeys keys;
  sim::Adapter adapter;
  platform::VirtualClock clock;

  // Queues keys: BIOS codes, or text typed key by key.
  void press(std::initializer_list<std::uint16_t> codes);
  void type(const std::string& text);

  // What the screen shows: one row as text, one cell, the cursor.
  std::string row(int r) const;
  std::string text(int column, int row, int length) const;
  const platform::Cell& cell(int column, int row) const;
  int cursor_column() const;
  int cursor_row() const;
};

// A test with a fresh rig for each case.
class RigTest : public ::testing::Test {
 protected:
  Rig rig;
};

}  // namespace rig
