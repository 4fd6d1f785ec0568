/*
 * Plays keys from a source into the whole program and stops at the first broken rule. The program
 * runs inside k40::main and calls back into Feed whenever it wants a key; Feed checks the state
 * left by the previous key before it fetches the next. Two exceptions unwind the program from
 * there: KeysExhausted ends the run well, Broken carries the fault. When main returns by itself,
 * the state is checked once more and the program starts again.
 */
#include "tests/support/keyrun.h"

#include "40VK/command.h"
#include "40VK/editor.h"
#include "app/program.h"
#include "console/keys.h"
#include "console/platform.h"
#include "tests/support/invariants.h"

namespace rig {

namespace {

// A BIOS key code: scan code 0x2E in the high byte, character 0x03 in the low byte.
constexpr std::uint16_t ctrl_c = 0x2E03;

struct Broken {
  std::string what;
};

// The front end of a run: checks the invariants whenever the program asks for a key, then hands
// it the next key from the source.
class Feed : public platform::Frontend {
 public:
  // Keeps references only, so the pager, the source and the counts must outlive the Feed.
  Feed(Personality who, const sim::Pager& pager, const KeySource& source, RunCounts& counts)
      : who_(who), pager_(pager), source_(source), counts_(counts) {}

  std::uint16_t read_key() override {
    // Comes before the source is asked, so the state after the very last key is checked too.
    check();
    std::uint16_t k = 0;
    // A key that may not be typed is dropped and the source asked again; it does not enter the
    // count.
    do {
      if (!source_(k)) throw platform::KeysExhausted{};
    } while (!typed(k));
    ++counts_.keys;
    return k;
  }
  bool key_ready() override { return false; }

  void check() {
    std::string e = screen_fault();
    // Each later check runs only when the earlier ones found nothing, so the first fault is the
    // one reported.
    if (e.empty()) {
      e = who_ == Personality::editor ? editor_fault() : programmer_fault();
    }
    if (e.empty()) {
      e = who_ == Personality::editor ? editor_write_fault(pager_, counts_.writes_ok)
                                      : programmer_write_fault(pager_, counts_.writes_ok);
    }
    if (!e.empty()) throw Broken{e};
  }

 private:
  bool typed(std::uint16_t k) const {
    if (k == ctrl_c) return false;
    // Looks at the state at the moment of the request: '/' is held back only while the editor
    // reads a file name and reaches the program everywhere else.
    const bool naming = who_ == Personality::editor && work == workstate::command &&
                        (commode == step::save_name || commode == step::load_name);
    return !(naming && key::character(k) == '/');
  }

  Personality who_;
  const sim::Pager& pager_;
  const KeySource& source_;
  RunCounts& counts_;
};

}  // namespace

const std::vector<std::uint16_t>& special_keys() {
  static const std::vector<std::uint16_t> keys = {
      key::up,    key::down,      key::left, key::right,      key::pgup,        key::pgdn,
      key::esc,   key::f1,        key::f2,   key::f3,         key::f4,          key::enter,
      key::space, key::backspace, key::dot,  key::keypad_one, key::keypad_zero,
      0x532E,                                         // '.' of the keypad
      0x4C35,                                         // '5' of the keypad
      0x0F09,                                         // Tab
      0x0F00,                                         // Shift-Tab
      0x1C0A,                                         // Ctrl-Enter
      0x4700,     0x4F00,         0x5200,    0x5300,  // Home, End, Ins, Del
      0x3F00,     0x4400,         0x8500,    0x8600,  // F5, F10, F11, F12
      0x48E0,     0x50E0,         0x4BE0,    0x4DE0,  // the grey cursor keys
      0x2D00,                                         // Alt-X
      0x0E7F,                                         // Ctrl-Backspace
      0x0000,
  };
  return keys;
}

const std::vector<std::uint16_t>& wild_keys() {
  static const std::vector<std::uint16_t> keys = [] {
    std::vector<std::uint16_t> k = special_keys();
    // Adds 127 codes. Character 0 is not among them, but special_keys() already ends with the code
    // 0x0000.
    for (int c = 0x01; c <= 0x7F; ++c) k.push_back(platform::ascii_key(static_cast<char>(c)));
    return k;
  }();
  return keys;
}

std::string run_keys(Personality who, Rig& rig, sim::Pager& pager, const KeySource& source,
                     RunCounts& counts,
                     const std::function<void(unsigned long long start)>& before_start) {
  Feed feed(who, pager, source, counts);
  char name[] = "k40eedi", personality[] = "5001";
  char* argv[] = {name, who == Personality::programmer ? personality : nullptr, nullptr};
  const int argc = who == Personality::programmer ? 2 : 1;
  for (;;) {
    // Runs before the count goes up, so with fresh counts the first start is number 0.
    if (before_start) before_start(counts.starts);
    fresh_program();
    platform::install(&feed, &rig.adapter, &rig.clock);
    ++counts.starts;
    try {
      k40::main(argc, argv);
      feed.check();
    } catch (const platform::KeysExhausted&) {
      return {};
    } catch (const Broken& b) {
      // The count holds keys already handed over: a fault found after five keys is reported as
      // before key 6.
      return b.what + " (before key " + std::to_string(counts.keys + 1) + ")";
    }
  }
}

}  // namespace rig
