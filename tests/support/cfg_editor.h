// The editor's own load (F4) and save (F3) run through the test rig with scripted keys, for the
// tests of k40eedi-cfg and for the program that makes their fixture files; and the small file
// helpers both need.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "40VK/command.h"
#include "40VK/editor.h"
#include "40VK/k40eedi.h"
#include "console/platform.h"
#include "tests/support/files.h"
#include "tests/support/rig.h"
#include "tests/support/script.h"
#include "tests/support/temp_folder.h"

namespace cfg_test {

using Bytes = std::vector<std::uint8_t>;

using rig::read_bytes;
using rig::write_bytes;

// A fresh directory of its own as the current directory while it lives.
struct InTempDir : rig::InTempFolder {
  InTempDir() : rig::InTempFolder("k40-cfg-test") {}
};

// What the editor's save gave: the file, or the refusal it showed and the address (0-3) that
// received the cursor.
struct Saved {
  bool ok = false;
  Bytes file;
  std::string message;
  int address = -1;
};

// The message line, columns 2-78, without its trailing blanks.
inline std::string message_line(const rig::Rig& r) {
  std::string s = r.text(2, 24, 77);
  return s.erase(s.find_last_not_of(' ') + 1);
}

// F3 to `name` (upper case, as the editor types names) in the current directory.
inline void queue_save(rig::Script& script, const std::string& name, Saved& saved, const rig::Rig* r) {
  script.keys({key::f3}).then([&script, name, &saved, r] {
    if (commode != step::save_name) {  // refused: page 1, a message, the cursor's address
      saved.message = message_line(*r);
      saved.address = submode;
      return;
    }
    script.text(name).keys({key::enter}).then([name, &saved, r] {
      saved.message = message_line(*r);
      saved.ok = saved.message == " Saving to file... ok!";
      if (saved.ok) saved.file = read_bytes(name);
    });
  });
}

// The editor on `r`, playing `script` until its keys run out; the platform is then left bare.
inline void run_until_keys_end(rig::Rig& r, rig::Script& script) {
  platform::install(&script, &r.adapter, &r.clock);
  try {
    k40eedi();
  } catch (const platform::KeysExhausted&) {
  }
  platform::install(nullptr, nullptr, nullptr);
}

// A fresh editor, with `setup` run first, saves its configuration with F3.
inline Saved editor_save(const std::function<void()>& setup) {
  Saved saved;
  rig::Rig r;
  rig::Script script;
  script.first(setup);
  queue_save(script, "SAVED.CFG", saved, &r);
  run_until_keys_end(r, script);
  std::filesystem::remove("SAVED.CFG");
  return saved;
}

// A fresh editor loads `file` with F4, answers 'Y' if its checks ask, and saves with F3.
inline Saved editor_load_then_save(const Bytes& file) {
  write_bytes("LOADED.CFG", file);
  Saved saved;
  rig::Rig r;
  rig::Script script;
  script.keys({key::f4}).text("LOADED.CFG").keys({key::enter}).then([&] {
    if (commode == step::take_data && work == workstate::command) script.keys({key::yes});
    queue_save(script, "SAVED.CFG", saved, &r);
  });
  run_until_keys_end(r, script);
  std::filesystem::remove("LOADED.CFG");
  std::filesystem::remove("SAVED.CFG");
  return saved;
}

}  // namespace cfg_test
