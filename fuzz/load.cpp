// Fuzz target: any bytes as a configuration file, through the editor's load: the loader, the
// checksum test and the data checks, each answer to their question ('Y' and 'N'), the decode, the
// drawing of every page, then a save, with the invariants checked before every key. A file the
// editor has saved must load again without a question and save again to the same bytes.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "40VK/command.h"
#include "40VK/editor.h"
#include "40VK/file.h"
#include "40VK/layout.h"
#include "AT24C02/at24c02.h"
#include "PCF5001/pcf5001.h"
#include "console/keys.h"
#include "fuzz/support.h"
#include "sim/pager.h"
#include "tests/support/files.h"
#include "tests/support/invariants.h"
#include "tests/support/rig.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr char loaded_name[] = "IN";
constexpr char saved_name[] = "OUT";
constexpr char saved_again_name[] = "OUT2";
const std::string saved_ok = " Saving to file... ok!";

using rig::read_bytes;

// What a save writes: the image and the three arrays as the save built them.
Bytes built() {
  Bytes b(databufout, databufout + layout::image_size);
  for (const std::uint8_t* a : {warray1, warray2, warray3})
    b.insert(b.end(), a, a + layout::array_bits);
  return b;
}

// The name as if typed, without the upper-casing of typed names.
void name_the_file(const char* name) {
  std::memset(filename, 0, sizeof filename);
  std::strcpy(filename, name);
}

bool asks(std::uint8_t step) { return work == 2 && commode == step; }

// One session: the keys a user presses, each after a look at what the editor shows. The
// question about the loaded data is answered with `answer`; every other question with 'Y'.
class LoadSession {
 public:
  explicit LoadSession(std::uint16_t answer) : answer_(answer) {}

  bool next(std::uint16_t& k) {
    if (asks(step::take_data) && !answered_) {
      answered_ = true;
      k = answer_;
      return true;
    }
    if (asks(step::correct_save_answer) || asks(step::overwrite_answer)) {
      k = key::yes;
      return true;
    }
    if (step_ == std::size(steps)) return false;
    const Step& s = steps[step_++];
    if (s.check != nullptr && !(this->*s.check)()) return false;
    if (s.name != nullptr) name_the_file(s.name);
    k = s.key;
    return true;
  }

 private:
  // What the editor must show before the step's key; false ends the session.
  bool taken() {
    if (work != 0) fail("the load of a file that exists");
    return true;
  }
  bool save_asked() {
    if (asks(step::back_to_fields)) return false;  // refused for an address: nothing to save
    if (!asks(step::save_name)) fail("F3 asks for no file name");
    return true;
  }
  bool saved() {
    if (rig::editor_message() != saved_ok) fail("the save");
    saved_ = read_bytes(saved_name);
    if (saved_ != built()) fail("the saved file is not what the save built");
    return true;
  }
  bool loaded_without_question() {
    if (work != 0) fail("loading the file just saved");
    return true;
  }
  bool saved_again() {
    if (rig::editor_message() != saved_ok) fail("the second save");
    if (read_bytes(saved_again_name) != saved_) fail("the second save wrote other bytes");
    return false;
  }

  [[noreturn]] void fail(const std::string& what) const {
    fuzz::fail(what + " (answer " + (answer_ == key::yes ? "Y" : "N") + ") ended in \"" +
               rig::editor_message() + "\"");
  }

  struct Step {
    bool (LoadSession::*check)();
    const char* name;  // the file name the step's key confirms
    std::uint16_t key;
  };
  static constexpr Step steps[] = {
      {nullptr, nullptr, key::f4},
      {nullptr, loaded_name, key::enter},
      // Every page drawn with the data taken, then back to page 1 and a save.
      {&LoadSession::taken, nullptr, key::pgdn},
      {nullptr, nullptr, key::pgdn},
      {nullptr, nullptr, key::pgup},
      {nullptr, nullptr, key::pgup},
      {nullptr, nullptr, key::f3},
      {&LoadSession::save_asked, saved_name, key::enter},
      // The saved file loads without a question and saves to the same bytes.
      {&LoadSession::saved, nullptr, key::space},
      {nullptr, nullptr, key::f4},
      {nullptr, saved_name, key::enter},
      {&LoadSession::loaded_without_question, nullptr, key::f3},
      {&LoadSession::save_asked, saved_again_name, key::enter},
      {&LoadSession::saved_again, nullptr, 0},
  };

  std::uint16_t answer_;
  bool answered_ = false;
  std::size_t step_ = 0;
  Bytes saved_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::initialize(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InScratch here;
  for (std::uint16_t answer : {key::yes, platform::ascii_key('N')}) {
    std::ofstream(loaded_name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::remove(saved_name);
    std::remove(saved_again_name);
    rig::Rig r;
    sim::Pager pager;
    pager.attach(r.adapter);
    LoadSession session(answer);
    const rig::KeySource source = [&session](std::uint16_t& k) { return session.next(k); };
    rig::RunCounts counts;
    const std::string broken = rig::run_keys(rig::Personality::editor, r, pager, source, counts);
    if (!broken.empty()) fuzz::fail(broken);
  }
  return 0;
}
