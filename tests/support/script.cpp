/*
 * Plays the script from the front of one queue in which keys and actions share their order.
 */
#include "tests/support/script.h"

#include <utility>

#include "console/keys.h"

namespace rig {

Script& Script::keys(std::initializer_list<std::uint16_t> codes) {
  for (std::uint16_t c : codes) steps_.push_back(Step{c, {}});
  return *this;
}

Script& Script::keys(const std::vector<std::uint16_t>& codes) {
  for (std::uint16_t c : codes) steps_.push_back(Step{c, {}});
  return *this;
}

Script& Script::text(const std::string& s) {
  for (char c : s) steps_.push_back(Step{platform::ascii_key(c), {}});
  return *this;
}

Script& Script::then(std::function<void()> action) {
  steps_.push_back(Step{0, std::move(action)});
  return *this;
}

Script& Script::first(std::function<void()> action) {
  steps_.push_front(Step{0, std::move(action)});
  return *this;
}

std::uint16_t Script::read_key() {
  // Runs the actions that stand before the next key, so those at the end of a script still run
  // before KeysExhausted is thrown.
  while (!steps_.empty() && steps_.front().action) {
    // Taken off the queue before it runs, so an action may itself add steps.
    auto action = std::move(steps_.front().action);
    steps_.pop_front();
    action();
  }
  if (steps_.empty()) throw platform::KeysExhausted{};
  const std::uint16_t k = steps_.front().key;
  steps_.pop_front();
  return k;
}

}  // namespace rig
