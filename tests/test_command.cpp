// The command sequences driven through the whole editor by key scripts: the exit question, the
// write with its read-back check and the read with its data checks, both against the simulated
// EEPROM and decoder, the refusals for an address and the folder length questions.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "40VK/command.h"
#include "40VK/config.h"
#include "40VK/editor.h"
#include "40VK/image.h"
#include "40VK/k40eedi.h"
#include "40VK/sequence.h"
#include "AT24C02/at24c02.h"
#include "PCF5001/pcf5001.h"
#include "app/program.h"
#include "sim/at24c02_model.h"
#include "sim/pcf5001_model.h"
#include "tests/support/edit_script.h"
#include "tests/support/messages.h"
#include "tests/support/script.h"
#include "tests/support/state.h"

namespace {

using edit_test::ch;
using edit_test::go_to;
using edit_test::menu_line;
using edit_test::message_attr;
using rig::Config;
using rig::ReadSide;
using rig::scribble_read_side;
using rig::set_pn;

void set_folders_of_seven() {
  for (auto& b : pubbox) {
    std::memcpy(b.length, "07", 3);
    b.active = 0;
  }
}

// The message line as it stands at each change of the adapter lines: what the user sees while
// the pager is being written or read.
struct MessagesDuringTransfer : sim::Watcher {
  std::vector<std::string> seen;
  void sample(std::uint64_t, std::uint8_t, std::uint8_t, std::uint8_t) override {
    std::string s = platform::screen().text(24).substr(1, 77);
    s.erase(s.find_last_not_of(' ') + 1);
    if (seen.empty() || seen.back() != s) seen.push_back(s);
  }
};

class Commands : public edit_test::EditorTest {
 protected:
  Commands() { rig.adapter.chips = {&eeprom, &decoder}; }

  // One case of a loop of cases on chips and a script of its own: the core's start values, the
  // chips on the adapter and the script installed.
  void begin_case(sim::At24c02& e, sim::Pcf5001& d, rig::Script& s) {
    program_startvalues();
    rig.adapter.chips = {&e, &d};
    platform::install(&s, &rig.adapter, &rig.clock);
  }

  bool eeprom_untouched() const {
    for (std::uint8_t b : eeprom.memory)
      if (b != 0) return false;
    return true;
  }
  bool decoder_untouched() const {
    for (const auto& a : decoder.array)
      for (std::uint8_t b : a)
        if (b != 0) return false;
    return true;
  }
  // Puts the editor's own encoding of the current configuration into the chips `e` and `d`.
  static void pager_holds_current_configuration(sim::At24c02& e, sim::Pcf5001& d) {
    deflt5001warray3();
    ASSERT_EQ(conv_databufout(), encode::ok);
    std::memcpy(e.memory, databufout, 256);
    std::memcpy(d.array[0], warray1, 38);
    std::memcpy(d.array[1], warray2, 38);
    std::memcpy(d.array[2], warray3, 38);
  }
  // The same into the fixture's pager.
  void pager_holds_current_configuration() { pager_holds_current_configuration(eeprom, decoder); }
  void expect_pager_holds_what_was_built() {
    EXPECT_EQ(std::memcmp(eeprom.memory, databufout, 256), 0);
    EXPECT_EQ(std::memcmp(decoder.array[0], warray1, 38), 0);
    EXPECT_EQ(std::memcmp(decoder.array[1], warray2, 38), 0);
    EXPECT_EQ(std::memcmp(decoder.array[2], warray3, 38), 0);
  }
  void run_to_end() {
    EXPECT_NO_THROW(k40eedi());
    EXPECT_EQ(commode, step::end);
    EXPECT_TRUE(script.done());
  }

  sim::At24c02 eeprom;
  sim::Pcf5001 decoder;
};

// ---- exit ----

TEST_F(Commands, EscThenLowerCaseYEndsTheProgramEvenFromTheHelloMessage) {
  script.keys({key::esc}).then([this] { EXPECT_EQ(message(), rig::shown(msg::exit_question)); });
  script.keys({ch('y')});
  script.first([] { go_to(field::hello_message); });
  run_to_end();
  EXPECT_EQ(rig.row(2), std::string(80, ' '));
  EXPECT_EQ(rig.row(24), std::string(80, ' '));
}

TEST_F(Commands, AnyOtherAnswerToTheExitQuestionGoesBackToTheField) {
  for (std::uint16_t answer : {ch('n'), key::esc, key::enter, key::f1, ch('1')}) {
    SCOPED_TRACE(answer);
    script.keys({key::esc, answer}).then([this] {
      EXPECT_EQ(work, workstate::choosing);
      EXPECT_EQ(message(), menu_line);
      EXPECT_EQ(cursor_column(), 33);  // the PN of address 2, where the user was
      EXPECT_EQ(cursor_row(), 5);
      EXPECT_STREQ(address[1].pn, "2004008");  // the answer typed nothing
      EXPECT_TRUE(eeprom_untouched());
    });
  }
  run_from(field::pn, 1);
}

// ---- write ----

TEST_F(Commands, WriteShowsOkRightAfterVerifyingAndLeavesTheReadSideAlone) {
  ReadSide before;
  Config config;
  MessagesDuringTransfer watcher;
  script.first([&, this] {
    scribble_read_side();
    before = ReadSide::now();
    config = Config::now();
    rig.adapter.watcher = &watcher;  // from the first key on: start-up moves the lines too
  });
  script.keys({key::f1}).then([&, this] {
    rig.adapter.watcher = nullptr;
    // The adapter is released after the outcome is shown.
    EXPECT_EQ(watcher.seen,
              (std::vector<std::string>{rig::shown(msg::write_to_pager), rig::shown(msg::verifying),
                                        rig::shown(msg::verifying, "ok!")}));
    EXPECT_EQ(message(), rig::shown(msg::verifying, "ok!"));
    EXPECT_EQ(rig.cell(15, 24).attr, message_attr);
    EXPECT_EQ(commode, step::back_to_fields);
    EXPECT_EQ(work, workstate::command);
    expect_pager_holds_what_was_built();
    EXPECT_TRUE(ReadSide::now() == before);
    EXPECT_TRUE(Config::now() == config);
  });
  script.keys({ch('5')}).then([this] {
    EXPECT_EQ(work, workstate::choosing);
    EXPECT_EQ(message(), menu_line);
    EXPECT_EQ(cursor_column(), 17);
    EXPECT_EQ(cursor_row(), 5);
    EXPECT_STREQ(address[0].pn, "2004000");  // the key after the outcome edits nothing
  });
  run();
}

// A decoder with one bit of one array that keeps its value whatever is programmed.
struct StuckDecoder : sim::Pcf5001 {
  int stuck_array = -1;  // 0-2, or none
  int stuck_bit = 0;
  std::uint8_t stuck_value = 0;
  void lines(std::uint64_t t, std::uint8_t data, std::uint8_t control) override {
    sim::Pcf5001::lines(t, data, control);
    if (stuck_array >= 0) array[stuck_array][stuck_bit] = stuck_value;
  }
};

// Sticks a bit of decoder array n (1-3) at 0 where the default configuration writes a 1.
void stick_a_one(StuckDecoder& d, int n) {
  initram();
  deflt5001warray3();
  ASSERT_EQ(conv_databufout(), encode::ok);
  const std::uint8_t* w = n == 1 ? warray1 : n == 2 ? warray2 : warray3;
  for (int i = 0; i < 38; ++i)
    if (w[i] == 1) {
      d.stuck_array = n - 1;
      d.stuck_bit = i;
      return;
    }
  FAIL() << "array " << n << " has no 1 bit to stick";
}

TEST_F(Commands, WriteThatDoesNotReadBackShowsFail) {
  struct Fault {
    const char* name;
    void (*apply)(sim::At24c02&, StuckDecoder&);
  };
  const Fault faults[] = {
      // The hello message starts with a space (bit 0 clear) in byte 0x30.
      {"stuck EEPROM bit", [](sim::At24c02& e, StuckDecoder&) { e.stick(0x30, 0x01, 0x01); }},
      {"decoder pulses too short",
       [](sim::At24c02&, StuckDecoder& d) { d.min_pulse_ns = 1000000000000ULL; }},
      {"array 1 bit stuck", [](sim::At24c02&, StuckDecoder& d) { stick_a_one(d, 1); }},
      {"array 2 bit stuck", [](sim::At24c02&, StuckDecoder& d) { stick_a_one(d, 2); }},
      {"array 3 bit stuck", [](sim::At24c02&, StuckDecoder& d) { stick_a_one(d, 3); }},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.name);
    program_startvalues();
    sim::At24c02 e;
    StuckDecoder d;
    f.apply(e, d);
    rig.adapter.chips = {&e, &d};
    rig::Script s;
    platform::install(&s, &rig.adapter, &rig.clock);
    ReadSide before;
    s.first([&] {
      scribble_read_side();
      before = ReadSide::now();
    });
    s.keys({key::f1}).then([&, this] {
      EXPECT_EQ(message(), rig::shown(msg::verifying, "fail!"));
      EXPECT_EQ(commode, step::back_to_fields);
      EXPECT_TRUE(ReadSide::now() == before);
    });
    EXPECT_THROW(k40eedi(), platform::KeysExhausted);
    EXPECT_TRUE(s.done());
  }
  platform::install(&script, &rig.adapter, &rig.clock);
}

TEST_F(Commands, WithoutPowerNothingIsTransferredAndTheNextKeyReturnsWithTheEditsIntact) {
  for (std::uint16_t command : {key::f1, key::f2}) {
    SCOPED_TRACE(command);
    program_startvalues();
    eeprom = sim::At24c02{};
    decoder = sim::Pcf5001{};
    rig.adapter.power = false;
    rig::Script s;
    platform::install(&s, &rig.adapter, &rig.clock);
    ReadSide before;
    Config edited;
    // An edit not yet written or saved: the PN of address 2, typed anew (in the frame of address 1).
    s.first([] { go_to(field::pn, 1); });
    s.text("1234560").then([&] {
      scribble_read_side();
      mov256(tempdatabufin, databufout);  // anything but the read side
      before = ReadSide::now();
      edited = Config::now();
    });
    s.keys({command}).then([&, this] {
      EXPECT_EQ(message(), rig::shown(msg::no_power));
      EXPECT_EQ(commode, step::no_power);
      EXPECT_TRUE(ReadSide::now() == before);
      EXPECT_EQ(std::memcmp(tempdatabufin, databufout, 256), 0);  // no backup taken
    });
    // The next key, a digit here, only brings back the menu line; it edits nothing.
    s.keys({ch('9')}).then([&, this] {
      EXPECT_EQ(work, workstate::choosing);
      EXPECT_EQ(message(), menu_line);
      EXPECT_STREQ(address[1].pn, "1234560");
      EXPECT_TRUE(Config::now() == edited);
      EXPECT_TRUE(ReadSide::now() == before);
      EXPECT_EQ(cursor_row(), 5);  // on the PN row of page 1, where the user was
      EXPECT_TRUE(eeprom_untouched());
      EXPECT_TRUE(decoder_untouched());
      rig.adapter.power = true;
    });
    // With the supply back, the edits go to the pager.
    s.keys({key::f1}).then([this] {
      EXPECT_EQ(message(), rig::shown(msg::verifying, "ok!"));
      EXPECT_STREQ(address[1].pn, "1234560");
      expect_pager_holds_what_was_built();
    });
    EXPECT_THROW(k40eedi(), platform::KeysExhausted);
    EXPECT_TRUE(s.done());
  }
  platform::install(&script, &rig.adapter, &rig.clock);
}

// ---- the write's result ----

// seq_write keeps a refusal of the build apart from what the transfer found: the refusal comes
// with its code, and a transfer outcome never carries one.
TEST_F(Commands, TheWriteTellsARefusalFromATransferOutcome) {
  struct Case {
    const char* name;
    bool power;
    const char* pn2;         // address 2's number; address 1's is 2004000
    bool stuck;              // a bit of the EEPROM stuck, so the read-back differs
    transfer outcome;
    std::uint8_t refusal;
  };
  const Case cases[] = {
      {"written and read back", true, "2004008", false, transfer::verified, encode::ok},
      {"read back different", true, "2004008", true, transfer::failed, encode::ok},
      {"no power, found before the build", false, "2004000", false, transfer::no_power, encode::ok},
      {"address 2 equal to address 1", true, "2004000", false, transfer::refused,
       encode::same_address},
      {"address 2 out of range", true, "2097144", false, transfer::refused, encode::bad_pn + 1},
      {"frames of addresses 1 and 2 differ", true, "2004005", false, transfer::refused,
       encode::frames_12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    program_startvalues();
    initram();
    eeprom = sim::At24c02{};
    if (c.stuck) eeprom.stick(0x30, 0x01, 0x01);  // the hello message's first byte, bit 0
    rig.adapter.power = c.power;
    set_pn(1, c.pn2);
    const Writeresult r = seq_write([](std::uint8_t) {});
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.refusal, c.refusal);
  }
}

// ---- refusals for an address ----

struct Refusal {
  const char* name;
  int address;  // 0-3
  const char* pn;
  std::uint8_t submode;  // the address that gets the cursor
  std::uint8_t message;  // msg::
};

constexpr std::uint8_t range_message = msg::address_input_error;
constexpr std::uint8_t same_message = msg::same_address;
constexpr std::uint8_t frame_message = msg::frames_differ;

const Refusal refusals[] = {
    {"address 3 out of range", 2, "2007664", 2, range_message},
    {"address 1 too small", 0, "0000007", 0, range_message},
    {"address 4 too large", 3, "2097144", 3, range_message},
    {"address 1 equal to address 2", 1, "2004000", 0, same_message},
    {"address 2 equal to address 3", 1, "2004016", 1, same_message},
    {"address 3 equal to address 4", 3, "2004016", 2, same_message},
    {"frames of addresses 1 and 2 differ", 1, "2004009", 0, frame_message},
    {"frames of addresses 3 and 4 differ", 3, "2004025", 2, frame_message},
};

// Test names and failure messages show the case by its name.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class Refusals : public Commands, public ::testing::WithParamInterface<std::tuple<Refusal, int>> {};

TEST_P(Refusals, PageOneWithTheMessageThenTheCursorOnTheAddress) {
  const Refusal& r = std::get<0>(GetParam());
  const std::uint16_t command = std::get<1>(GetParam()) == 0 ? key::f1 : key::f3;
  script.first([&] {
    set_pn(r.address, r.pn);
    go_to(field::message_tone_c);  // page 3: the refusal must bring back page 1
  });
  script.keys({command}).then([&, this] {
    EXPECT_EQ(message(), rig::shown(r.message));
    EXPECT_EQ(rig.text(3, 2, 12), "P.1 CAP CODE");
    EXPECT_EQ(commode, step::back_to_fields);
    EXPECT_TRUE(eeprom_untouched());
    EXPECT_TRUE(decoder_untouched());
  });
  script.keys({key::space}).then([&, this] {
    EXPECT_EQ(work, workstate::choosing);
    EXPECT_EQ(message(), menu_line);
    EXPECT_EQ(mode, field::pn);
    EXPECT_EQ(submode, r.submode);
    EXPECT_EQ(digit, 0);
    EXPECT_EQ(cursor_column(), 17 + 16 * r.submode);
    EXPECT_EQ(cursor_row(), 5);
  });
  run();
  EXPECT_STREQ(address[r.address].pn, r.pn);
}

INSTANTIATE_TEST_SUITE_P(
    WriteAndSave, Refusals, ::testing::Combine(::testing::ValuesIn(refusals), ::testing::Values(0, 1)),
    [](const auto& p) {
      std::string n = std::string(std::get<1>(p.param) == 0 ? "Write_" : "Save_") +
                      std::get<0>(p.param).name;
      for (char& c : n)
        if (c == ' ') c = '_';
      return n;
    });

// ---- folder lengths before a write or a save ----

TEST_F(Commands, FolderLengthsThatDoNotFitAreCorrectedOnlyOnYes) {
  struct Case {
    std::uint16_t command;
    std::uint8_t question;  // msg::
    char answer;
  };
  const Case cases[] = {
      {key::f1, msg::correct_and_write, 'y'},
      {key::f1, msg::correct_and_write, 'n'},
      {key::f3, msg::correct_and_save, 'y'},
      {key::f3, msg::correct_and_save, 'n'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command == key::f1 ? "F1 " : "F3 ") + c.answer);
    sim::At24c02 e;
    sim::Pcf5001 d;
    rig::Script s;
    begin_case(e, d, s);
    Config uncorrected;
    s.first([&] {
      set_folders_of_seven();  // 16 x 7 = 112 slots
      go_to(field::folder_length, 3);
      uncorrected = Config::now();
    });
    s.keys({c.command}).then([&, this] { EXPECT_EQ(message(), rig::shown(c.question)); });
    s.keys({ch(c.answer)}).then([&, this] {
      if (c.answer == 'n') {
        EXPECT_EQ(work, workstate::choosing);
        EXPECT_EQ(message(), menu_line);
        EXPECT_TRUE(Config::now() == uncorrected);
        for (std::uint8_t b : e.memory) ASSERT_EQ(b, 0);
        return;
      }
      for (int k = 0; k < 14; ++k) EXPECT_STREQ(pubbox[k].length, "07") << k;
      EXPECT_STREQ(pubbox[14].length, "02");
      EXPECT_EQ(pubbox[15].active, 1);
      EXPECT_EQ(rig.text(49, 21, 2), "02");  // the page is redrawn: folder 14's length
      if (c.command == key::f1) {
        EXPECT_EQ(message(), rig::shown(msg::verifying, "ok!"));
        EXPECT_EQ(std::memcmp(e.memory, databufout, 256), 0);
      } else {
        EXPECT_EQ(message(), rig::shown(msg::save_filename));
        EXPECT_EQ(commode, step::save_name);
      }
    });
    EXPECT_THROW(k40eedi(), platform::KeysExhausted);
    EXPECT_TRUE(s.done());
  }
  platform::install(&script, &rig.adapter, &rig.clock);
}

// ---- read ----

TEST_F(Commands, ReadOfAGoodPagerTakesItsConfiguration) {
  Config written;
  MessagesDuringTransfer watcher;
  script.first([&] {
    std::memcpy(hellomsg, "Written to the pager", 21);
    set_pn(3, "0000008");
    pager_holds_current_configuration();
    written = Config::now();
    initram();
    go_to(field::hello_message);
    rig.adapter.watcher = &watcher;
  });
  script.keys({key::f2}).then([&, this] {
    rig.adapter.watcher = nullptr;
    EXPECT_EQ(watcher.seen, std::vector<std::string>{rig::shown(msg::read_from_pager)});
    EXPECT_EQ(work, workstate::choosing);
    EXPECT_EQ(message(), menu_line);
    EXPECT_TRUE(Config::now() == written);
    EXPECT_EQ(rig.text(23, 4, 20), "Written to the pager");
    EXPECT_EQ(std::memcmp(databufin, eeprom.memory, 256), 0);
    EXPECT_EQ(std::memcmp(rarray3, decoder.array[2], 38), 0);
    // The page's values are drawn again and the cursor is on its first field.
    EXPECT_EQ(mode, field::hello_message);
    EXPECT_EQ(cursor_column(), 23);
    EXPECT_EQ(cursor_row(), 4);
  });
  run();
}

TEST_F(Commands, ReadWithABadChecksumIsTakenCorrectedOnYesAndUndoneOtherwise) {
  for (char answer : {'y', 'n', 'q'}) {
    SCOPED_TRACE(answer);
    sim::At24c02 e;
    sim::Pcf5001 d;
    rig::Script s;
    begin_case(e, d, s);
    ReadSide before;
    Config config;
    s.first([&] {
      ASSERT_NO_FATAL_FAILURE(pager_holds_current_configuration(e, d));
      e.memory[0x30] = 0x7F;  // a hello byte that is not printable; the checksum is stale
      scribble_read_side();
      before = ReadSide::now();
      config = Config::now();
    });
    s.keys({key::f2}).then([&, this] {
      EXPECT_EQ(message(), rig::shown(msg::checksum_error));
      EXPECT_EQ(commode, step::take_data);
      EXPECT_EQ(databufin[0x30], '?');  // already corrected, not yet taken
      EXPECT_TRUE(Config::now() == config);
    });
    s.keys({ch(answer)}).then([&, this] {
      EXPECT_EQ(work, workstate::choosing);
      EXPECT_EQ(message(), menu_line);
      if (answer == 'y') {
        EXPECT_EQ(std::string(hellomsg), "? - KAV ORBA40TX -  ");
      } else {
        EXPECT_TRUE(ReadSide::now() == before);
        EXPECT_TRUE(Config::now() == config);
      }
    });
    EXPECT_THROW(k40eedi(), platform::KeysExhausted);
    EXPECT_TRUE(s.done());
  }
  platform::install(&script, &rig.adapter, &rig.clock);
}

TEST_F(Commands, ReadWithAGoodChecksumButACorrectedValueAsksAboutTheData) {
  script.first([this] {
    pager_holds_current_configuration();
    eeprom.memory[0x21] = 7;  // a contrast base below 8
    std::uint8_t image[256];
    std::memcpy(image, eeprom.memory, 256);
    eeprom.memory[255] = checksum254(image);
  });
  script.keys({key::f2}).then([this] {
    EXPECT_EQ(message(), rig::shown(msg::data_error));
    EXPECT_EQ(databufin[0x21], 43);
  });
  script.keys({ch('y')}).then([this] {
    EXPECT_EQ(message(), menu_line);
    EXPECT_STREQ(lcdcontbase, "43");
  });
  run();
}

TEST_F(Commands, WriteThenReadBackGivesTheSameConfiguration) {
  Config written;
  script.first([&] {
    std::memcpy(hellomsg, "round trip via pager", 21);
    std::memcpy(pubbox[2].title, "Inbox 003", 10);
    written = Config::now();
  });
  script.keys({key::f1}).then([this] { EXPECT_EQ(message(), rig::shown(msg::verifying, "ok!")); });
  script.keys({key::esc, ch('n')}).then([] { initram(); });
  script.keys({key::f2}).then([&, this] {
    EXPECT_EQ(message(), menu_line);
    EXPECT_TRUE(Config::now() == written);
  });
  run();
}

}  // namespace
