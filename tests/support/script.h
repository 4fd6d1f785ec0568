// A front end that plays a script of keys and actions. A key is handed out only when the program
// asks for it, as a user types after the screen has changed, so no key is waiting when a message
// flushes the keyboard buffer. An action runs at the moment the program asks for the next key: it
// can set up a field, change the hardware or look at the state between two keys. Asking past the
// end of the script throws platform::KeysExhausted.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "console/platform.h"

namespace rig {

class Script : public platform::Frontend {
 public:
  // Adds keys (BIOS codes), text typed key by key, or an action at the end of the script.
  Script& keys(std::initializer_list<std::uint16_t> codes);
  Script& keys(const std::vector<std::uint16_t>& codes);
  Script& text(const std::string& s);
  Script& then(std::function<void()> action);
  // Puts an action before everything already in the script.
  Script& first(std::function<void()> action);
  // True when every key and action has been used.
  bool done() const { return steps_.empty(); }

  std::uint16_t read_key() override;
  bool key_ready() override { return false; }

 private:
  struct Step {
    std::uint16_t key;
    std::function<void()> action;  // empty for a key
  };
  std::deque<Step> steps_;
};

}  // namespace rig
