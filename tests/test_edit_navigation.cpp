// Field selection: the arrow keys on the three pages, the page keys, the command keys, and the
// folder correction that runs when a Length field is left.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "40VK/command.h"
#include "40VK/config.h"
#include "40VK/edit.h"
#include "40VK/editor.h"
#include "app/program.h"
#include "tests/support/edit_script.h"

namespace {

using namespace field;

using edit_test::EditorTest;
using edit_test::go_to;

// The mode names the field, and the submode the address or folder it belongs to. The tests use
// submode 0 for the single fields of page 3. The comparison covers both, so the right field at the
// wrong address still fails.
struct Field {
  std::uint8_t mode, submode;
  bool operator==(const Field&) const = default;
};

// Casts to int because a stream would print a std::uint8_t as a character.
std::ostream& operator<<(std::ostream& os, const Field& f) {
  return os << "mode " << int(f.mode) << " submode " << int(f.submode);
}

// For failure messages only. F1 and F3 have no name here and are printed as "key".
const char* name_of(std::uint16_t k) {
  switch (k) {
    case key::down: return "Down";
    case key::up: return "Up";
    case key::left: return "Left";
    case key::right: return "Right";
    case key::pgup: return "PgUp";
    case key::pgdn: return "PgDn";
    case key::esc: return "Esc";
    case key::f2: return "F2";
    case key::f4: return "F4";
    default: return "key";
  }
}

// One key from a start field; where the cursor is after it.
struct Step {
  // from and to are complete fields, so a step also says whether the address or folder must change
  // or stay.
  Field from;
  std::uint16_t k;
  Field to;
};

// Each case puts the user on its start field, presses its key in the running editor and checks
// the field selected afterwards and the column of page 3 remembered.
class Navigation : public EditorTest {
 protected:
  // Queues one case and checks nothing yet; the test must call run() after its last case. A
  // column_after of 0 means that the remembered column is expected to stay as it was.
  void expect_move(Field from, std::uint16_t k, Field to, std::uint8_t column = 'L',
                   std::uint8_t column_after = 0) {
    if (column_after == 0) column_after = column;
    // The captures are copies, because the steps run long after this call has returned. modelr is
    // set for each case, so no case depends on the one before it.
    script.then([from, column] {
      modelr = column;
      go_to(from.mode, from.submode);
    });
    script.keys({k});
    script.then([from, k, to, column, column_after] {
      const char lr = static_cast<char>(column);
      EXPECT_EQ(work, workstate::choosing) << name_of(k) << " is a navigation key";
      // The extra parentheses keep the comma between the braces from splitting the macro's
      // arguments.
      EXPECT_EQ((Field{mode, submode}), to) << name_of(k) << " from " << from << " with " << lr;
      EXPECT_EQ(modelr, column_after) << name_of(k) << " from " << from << " with " << lr;
      EXPECT_EQ(digit, 0);
    });
  }
};

// Down and Up stay with their address and wrap between the PN at the top and display type D at the
// bottom. Left and Right keep the field and step through the four addresses, so address 3 is
// followed by 0.
TEST_F(Navigation, PageOneWrapsTheFieldsAndTheAddresses) {
  const Step steps[] = {
      {{pn, 0}, key::down, {message_type, 0}},
      {{disp_type_c, 2}, key::down, {disp_type_d, 2}},
      {{disp_type_d, 3}, key::down, {pn, 3}},
      {{message_type, 1}, key::up, {pn, 1}},
      {{pn, 2}, key::up, {disp_type_d, 2}},
      {{disp_type_a, 0}, key::right, {disp_type_a, 1}},
      {{pn, 3}, key::right, {pn, 0}},
      {{disp_type_d, 2}, key::left, {disp_type_d, 1}},
      {{active, 0}, key::left, {active, 3}},
  };
  for (const Step& s : steps) expect_move(s.from, s.k, s.to);
  run();
}

// Folders stand four to a block. Down from Active goes to the title of folder (f + 4) % 16, so 13
// leads to 17 % 16 = 1. Up from Title goes to the Active field of (f + 12) % 16, so 2 leads to 14.
// Left and Right change just the place within the block: 7 goes right to 4, and 4 goes left to 7.
TEST_F(Navigation, PageTwoWrapsInsideABlockAndBetweenBlocks) {
  const Step steps[] = {
      // Down and Up walk Title, Length, Active, then the folder four on or back.
      {{folder_title, 5}, key::down, {folder_length, 5}},
      {{folder_length, 5}, key::down, {folder_active, 5}},
      {{folder_active, 1}, key::down, {folder_title, 5}},
      {{folder_active, 9}, key::down, {folder_title, 13}},
      {{folder_active, 13}, key::down, {folder_title, 1}},  // last block to first
      {{folder_active, 15}, key::down, {folder_title, 3}},
      {{folder_active, 12}, key::down, {folder_title, 0}},
      {{folder_active, 11}, key::down, {folder_title, 15}},
      {{folder_active, 6}, key::up, {folder_length, 6}},
      {{folder_length, 6}, key::up, {folder_title, 6}},
      {{folder_title, 6}, key::up, {folder_active, 2}},
      {{folder_title, 2}, key::up, {folder_active, 14}},  // first block to last
      {{folder_title, 0}, key::up, {folder_active, 12}},
      {{folder_title, 3}, key::up, {folder_active, 15}},
      {{folder_title, 4}, key::up, {folder_active, 0}},
      // Left and Right never leave the block.
      {{folder_title, 0}, key::right, {folder_title, 1}},
      {{folder_length, 3}, key::right, {folder_length, 0}},
      {{folder_title, 7}, key::right, {folder_title, 4}},
      {{folder_active, 11}, key::right, {folder_active, 8}},
      {{folder_title, 15}, key::right, {folder_title, 12}},
      {{folder_active, 5}, key::right, {folder_active, 6}},
      {{folder_title, 0}, key::left, {folder_title, 3}},
      {{folder_length, 4}, key::left, {folder_length, 7}},
      {{folder_active, 8}, key::left, {folder_active, 11}},
      {{folder_title, 12}, key::left, {folder_title, 15}},
      {{folder_title, 14}, key::left, {folder_title, 13}},
  };
  for (const Step& s : steps) expect_move(s.from, s.k, s.to);
  run();
}

// Page 3: where Down and Up go with modelr 'L' and 'R', and where Left or Right goes.
constexpr std::uint8_t stays = 0;  // as `side`: Left and Right keep the field
struct Row3 {
  // The _l targets hold while modelr is 'L' and the _r targets while it is 'R'. A single side is
  // enough because Left and Right lead to the same field.
  std::uint8_t mode, down_l, down_r, up_l, up_r, side;
};

// The remembered column makes a difference in three rows: down from the hello message, both ways
// from the hold time, and up from the public folder mode. In the other rows the _l and _r targets
// agree. The side entries come in pairs that name each other, as message tones A and B do, so a
// change to one row needs the same change in its partner.
constexpr Row3 page3[] = {
    {hello_message, message_tone_a, message_tone_b, pub_folder_mode, pub_folder_mode, stays},
    {message_tone_a, message_tone_c, message_tone_c, hello_message, hello_message, message_tone_b},
    {message_tone_c, power_on_tone, power_on_tone, message_tone_a, message_tone_a, message_tone_d},
    {power_on_tone, lcd_hold_time, lcd_hold_time, message_tone_c, message_tone_c, low_cell_tone},
    {lcd_hold_time, alert_time, msg_display_time, power_on_tone, low_cell_tone, stays},
    {alert_time, program_speed, program_speed, lcd_hold_time, lcd_hold_time, msg_display_time},
    {program_speed, num_character_set, num_character_set, alert_time, alert_time, low_cell_delay},
    {num_character_set, character_set, character_set, program_speed, program_speed, lcd_contrast_base},
    {character_set, remind_alert, remind_alert, num_character_set, num_character_set, baud_rate},
    {remind_alert, urgent_call_type, urgent_call_type, character_set, character_set, auto_spacing},
    {urgent_call_type, date_format, date_format, remind_alert, remind_alert, repeat_call_check},
    {date_format, pub_call_number, pub_call_number, urgent_call_type, urgent_call_type, menu_language},
    {pub_call_number, pub_folder_mode, pub_folder_mode, date_format, date_format, channel_frequency},
    {pub_folder_mode, hello_message, hello_message, pub_call_number, channel_frequency, stays},
    {message_tone_b, message_tone_d, message_tone_d, hello_message, hello_message, message_tone_a},
    {message_tone_d, low_cell_tone, low_cell_tone, message_tone_b, message_tone_b, message_tone_c},
    {low_cell_tone, lcd_hold_time, lcd_hold_time, message_tone_d, message_tone_d, power_on_tone},
    {msg_display_time, low_cell_delay, low_cell_delay, lcd_hold_time, lcd_hold_time, alert_time},
    {low_cell_delay, lcd_contrast_base, lcd_contrast_base, msg_display_time, msg_display_time, program_speed},
    {lcd_contrast_base, baud_rate, baud_rate, low_cell_delay, low_cell_delay, num_character_set},
    {baud_rate, auto_spacing, auto_spacing, lcd_contrast_base, lcd_contrast_base, character_set},
    {auto_spacing, repeat_call_check, repeat_call_check, baud_rate, baud_rate, remind_alert},
    {repeat_call_check, menu_language, menu_language, auto_spacing, auto_spacing, urgent_call_type},
    {menu_language, channel_frequency, channel_frequency, repeat_call_check, repeat_call_check, date_format},
    {channel_frequency, pub_folder_mode, pub_folder_mode, menu_language, menu_language, pub_call_number},
};

// Each field is tried with both values of modelr, even one that does not match its own side. Down
// and Up must leave modelr alone, so a left-hand field entered with 'R' still has 'R' afterwards.
TEST_F(Navigation, PageThreeFollowsItsTableInBothColumns) {
  for (const Row3& r : page3) {
    for (std::uint8_t column : {std::uint8_t{'L'}, std::uint8_t{'R'}}) {
      const bool right = column == 'R';
      const Field from{r.mode, 0};
      expect_move(from, key::down, {right ? r.down_r : r.down_l, 0}, column);
      expect_move(from, key::up, {right ? r.up_r : r.up_l, 0}, column);
      if (r.mode == field::hello_message) continue;  // Left and Right move inside the hello message
      for (std::uint16_t k : {key::left, key::right}) {
        // Moving sideways sets modelr from the side of the field reached: modes from field::right
        // on belong to the right-hand column. Message tone A to B gives 'R', and back again gives
        // 'L'. A field that stays leaves modelr as it was. The name is written in full because the
        // local variable right hides it.
        if (r.side == stays)
          expect_move(from, k, from, column);
        else
          expect_move(from, k, {r.side, 0}, column, r.side >= field::right ? 'R' : 'L');
      }
    }
  }
  run();
}

// Left from position 0 wraps to 19, the last of the 20 characters, and Right leads back to 0. Here
// both keys move the position within the text, so they change neither the field nor modelr.
TEST_F(EditorTest, LeftAndRightMoveInsideTheHelloMessageAndWrap) {
  script.keys({key::left})
      .then([] {
        EXPECT_EQ(mode, field::hello_message);
        EXPECT_EQ(digit, 19);
      })
      .keys({key::right})
      .then([this] {
        EXPECT_EQ(digit, 0);
        EXPECT_EQ(cursor_column(), 23);
      })
      .keys({key::right, key::right, key::right})
      .then([this] {
        EXPECT_EQ(mode, field::hello_message);
        EXPECT_EQ(digit, 3);
        EXPECT_EQ(cursor_column(), 26);
        EXPECT_EQ(cursor_row(), 4);
        EXPECT_EQ(modelr, 'L');
      })
      .text("x")
      .keys({key::left, key::left})
      .text("y");
  run_from(field::hello_message);
  // 'x' goes to position 3 and moves the cursor to 4; two steps left reach 2, where 'y' goes.
  // Positions 0 and 1 keep the blanks of the start value.
  EXPECT_EQ(std::string(hellomsg), "  yxKAV ORBA40TX -  ");
  EXPECT_EQ(rig.text(23, 4, 20), "  yxKAV ORBA40TX -  ");
}

// Follows modelr along one path. Right sets it to 'R'. The hold time is shared by both columns,
// and only modelr tells that Down from there leads to the message display time and not to the
// alert time.
TEST_F(EditorTest, ModelrLeadsDownTheRightColumnAndSurvivesPageChanges) {
  // From page 1: PgDn twice reaches the options. Down, Right lands on Message tone B.
  script.keys({key::pgdn, key::pgdn, key::down, key::right})
      .then([] { EXPECT_EQ(mode, field::message_tone_b); })
      .keys({key::down})
      .then([] { EXPECT_EQ(mode, field::message_tone_d); })
      .keys({key::down})
      .then([] { EXPECT_EQ(mode, field::low_cell_tone); })
      .keys({key::down})
      .then([] { EXPECT_EQ(mode, field::lcd_hold_time); })
      .keys({key::down})
      .then([this] {
        EXPECT_EQ(mode, field::msg_display_time);
        EXPECT_EQ(cursor_column(), 60);
        EXPECT_EQ(cursor_row(), 9);
      })
      .keys({key::pgup, key::pgdn})
      .then([] {
        // The page keys select the first field of the page but keep modelr, so the next Down goes
        // to message tone B instead of A.
        EXPECT_EQ(mode, field::hello_message);
        EXPECT_EQ(modelr, 'R');
      })
      .keys({key::down});
  run();
  EXPECT_EQ(mode, field::message_tone_b);
  EXPECT_EQ(cursor_column(), 60);
  EXPECT_EQ(cursor_row(), 5);
}

// Left and Right have no field to go to from the hold time, but they still set the position to 0.
// The '2' therefore starts over and gives 200; without that it would continue the 100 as 120.
TEST_F(EditorTest, SideKeysOnTheHoldTimeStartANewEntry) {
  script.text("1").keys({key::right}).then([] {
    EXPECT_EQ(mode, field::lcd_hold_time);
    EXPECT_EQ(digit, 0);
  });
  script.text("2");
  run_from(field::lcd_hold_time);
  EXPECT_STREQ(lcdholdtime, "200");
}

struct PageCase {
  Field from;
  std::uint16_t k;
  std::uint8_t first;  // the first field of the page shown afterwards
  const char* name;
};

// PgUp on page 1 and PgDn on page 3 do not wrap: they draw the same page again and put the cursor
// on its first field. The submode also returns to 0, as from folder 13.
TEST_F(Navigation, PageKeysDrawTheirPageWithTheCursorOnItsFirstField) {
  const PageCase cases[] = {
      {{pn, 0}, key::pgup, pn, "P.1 CAP CODE"},
      {{disp_type_b, 2}, key::pgup, pn, "P.1 CAP CODE"},
      {{folder_active, 13}, key::pgup, pn, "P.1 CAP CODE"},
      {{msg_display_time, 0}, key::pgup, folder_title, "P.2 PUBLIC FOLDER"},
      {{hello_message, 0}, key::pgup, folder_title, "P.2 PUBLIC FOLDER"},
      {{disp_type_a, 1}, key::pgdn, folder_title, "P.2 PUBLIC FOLDER"},
      {{folder_length, 6}, key::pgdn, hello_message, "P.3 OPTIONS"},
      {{hello_message, 0}, key::pgdn, hello_message, "P.3 OPTIONS"},
      {{channel_frequency, 0}, key::pgdn, hello_message, "P.3 OPTIONS"},
  };
  for (const PageCase& c : cases) {
    expect_move(c.from, c.k, {c.first, 0});
    // Queued behind the steps of expect_move, so it sees the page that the key has just drawn.
    script.then([this, c] {
      // The page is found from its first field and serves as the index into the two position
      // tables.
      const int page = c.first == pn ? 0 : c.first == folder_title ? 1 : 2;
      const int first_column[] = {17, 17, 23};
      const int first_row[] = {5, 5, 4};
      EXPECT_EQ(rig.text(3, 2, static_cast<int>(std::strlen(c.name))), c.name) << c.from;
      EXPECT_EQ(cursor_column(), first_column[page]) << c.from;
      EXPECT_EQ(cursor_row(), first_row[page]) << c.from;
    });
  }
  run();
}

// At the start folders 0 to 11 are on, so folder 12 is the first that shows INACTIVE. Folder 11 is
// the fourth of the third block, with its Active field at column 65 and row 7 + 2 * 5 = 17.
TEST_F(EditorTest, PageTwoShowsTheFolderValues) {
  script.keys({key::pgdn});
  run();
  EXPECT_EQ(rig.text(3, 2, 17), "P.2 PUBLIC FOLDER");
  EXPECT_EQ(rig.text(17, 20, 9), "Folder 12");
  EXPECT_EQ(rig.text(17, 22, 8), "INACTIVE");
  EXPECT_EQ(rig.text(65, 17, 8), "ACTIVE  ");  // folder 11
  EXPECT_EQ(cursor_column(), 17);
  EXPECT_EQ(cursor_row(), 5);
}

// The command keys: work 2 and the first step of their command.
class CommandKeys : public EditorTest {
 protected:
  // Calls setmode_ alone, without the editing or command step that the editor would run next. The
  // tests can so look at work and commode as the key leaves them.
  void press(std::uint16_t k) {
    keycode = k;
    setmode_();
  }
};

TEST_F(CommandKeys, SetTheFirstStepOfTheirCommand) {
  const struct {
    std::uint16_t k;
    std::uint8_t commode;
  } cases[] = {{key::esc, 0}, {key::f1, 3}, {key::f2, 2}, {key::f3, 6}, {key::f4, 9}};
  for (const auto& c : cases) {
    program_startvalues();
    initram();
    // Starts from an Active field, since a Length would also run the folder correction for Esc, F2
    // and F4.
    go_to(field::active, 1);
    press(c.k);
    EXPECT_EQ(work, workstate::command) << std::hex << c.k;
    EXPECT_EQ(commode, c.commode) << std::hex << c.k;
    EXPECT_EQ(cursor_column(), 33) << "the cursor stays on the field";
    EXPECT_EQ(cursor_row(), 7);
  }
}

// When the lengths do not fit, F1 and F3 begin with the question steps 12 and 14 in place of 3 and
// 6. Either reason is enough: 95 for folder 3 plus 11 other slots makes 106, while 00 in the
// selected folder 2 leaves the total below 100 and must still ask.
TEST_F(CommandKeys, WriteAndSaveAskFirstWhenTheFolderLengthsDoNotFit) {
  // Folder 3 at 95 slots gives 106 in all; or the selected folder 2 has no slot.
  const struct {
    const char* what;
    const char* length2;
    const char* length3;
  } spoilers[] = {{"more than 100 slots", "01", "95"}, {"the selected folder empty", "00", "01"}};
  for (const auto& s : spoilers) {
    for (const auto& c : {std::pair{key::f1, 12}, std::pair{key::f3, 14}}) {
      program_startvalues();
      initram();
      // The field is selected first and the lengths are spoiled afterwards, so that the key press
      // alone meets the bad values.
      go_to(field::folder_length, 2);
      std::memcpy(pubbox[2].length, s.length2, 2);
      std::memcpy(pubbox[3].length, s.length3, 2);
      press(c.first);
      EXPECT_EQ(work, workstate::command) << s.what;
      EXPECT_EQ(commode, c.second) << s.what;
      // F1 and F3 leave the lengths to the question that follows.
      EXPECT_STREQ(pubbox[2].length, s.length2) << s.what;
      EXPECT_STREQ(pubbox[3].length, s.length3) << s.what;
      // The last active folder is still on, which shows that no correction ran in the background.
      EXPECT_EQ(pubbox[11].active, 0) << s.what;
    }
  }
}

// Command and cursor keys are recognised by their full code, so the same key with Shift, Ctrl, Alt
// or NumLock is a different one. What setmode_ does not recognise goes on to the field as editing,
// and the field then decides whether to take it.
TEST_F(CommandKeys, VariantsOfTheCommandAndCursorKeysEditInstead) {
  // Shift+F1, Ctrl+F1, Alt+F1, Shift+Tab, Ctrl+Left, Ctrl+PgDn, keypad 8 with NumLock, Home.
  for (int k : {0x5400, 0x5E00, 0x6800, 0x0F00, 0x7300, 0x7600, 0x4838, 0x4700}) {
    program_startvalues();
    initram();
    go_to(field::lcd_contrast_base);
    press(static_cast<std::uint16_t>(k));
    EXPECT_EQ(work, workstate::editing) << std::hex << k;
    EXPECT_EQ(mode, field::lcd_contrast_base) << std::hex << k;
    // No command has been prepared: commode still holds the first step.
    EXPECT_EQ(commode, step::ask_exit) << std::hex << k;
  }
}

// Calls the editor directly instead of run(), because this script ends it with Esc and 'y'. That
// it returns without an exception is part of the test. The typed "abc" must outlast the exit, with
// the rest of the message unchanged behind it.
TEST_F(EditorTest, EscThenYesEndsTheEditorFromAnyField) {
  script.keys({key::pgdn, key::pgdn}).text("abc").keys({key::esc}).text("y");
  EXPECT_NO_THROW(k40eedi());
  EXPECT_EQ(commode, step::end);
  EXPECT_STREQ(hellomsg, "abc KAV ORBA40TX -  ");
}

// Leaving a Length: the correction runs with the folder of that Length, before the move.
class LeavingALength : public CommandKeys {};

// F1 and F3 are left out of the list on purpose of the rule tested further below: they do not
// correct. The Length left is put right first, 00 to 01, and then the slots are counted from
// folder 0 upwards until 100 is reached.
TEST_F(LeavingALength, EveryKeyThatLeavesCorrectsFirst) {
  for (std::uint16_t k : {key::down, key::up, key::left, key::right, key::pgup, key::pgdn,
                          key::esc, key::f2, key::f4}) {
    program_startvalues();
    initram();
    go_to(field::folder_length, 2);
    // Written after go_to, so that the key pressed below is the first to meet these lengths.
    std::memcpy(pubbox[0].length, "95", 2);  // 95 + 11 one-slot folders: 106 slots
    std::memcpy(pubbox[2].length, "00", 2);
    press(k);
    EXPECT_STREQ(pubbox[2].length, "01") << name_of(k) << ": the folder of the Length left";
    // 95 + 1 + 1 + 1 + 1 + 1 = 100: folders 6 on lose their slot.
    EXPECT_EQ(pubbox[5].active, 0) << name_of(k);
    for (int f = 6; f < 16; ++f) EXPECT_EQ(pubbox[f].active, 1) << name_of(k) << " folder " << f;
    // Folder 0 causes the overflow but keeps its 95, since it comes first; the folders at the end
    // give way.
    EXPECT_STREQ(pubbox[0].length, "95") << name_of(k);
    // The page keys have drawn another page by now, so the positions checked below would hold
    // something else.
    if (k == key::pgup || k == key::pgdn) continue;
    EXPECT_EQ(rig.text(49, 17, 8), "INACTIVE") << name_of(k) << ": folder 10 redrawn";
    // The corrected length of folder 2, the third of the first block, at column 17 + 2 * 16 = 49.
    EXPECT_EQ(rig.text(49, 6, 2), "01") << name_of(k);
  }
}

// Folder 0 holds 1 slot and folder 1 now 99, exactly 100 together. The 99 therefore stands, and
// the folders from 2 on are switched off because no slot is left for them.
TEST_F(LeavingALength, AnOverflowingLengthIsCutBeforeTheCursorMoves) {
  program_startvalues();
  initram();
  go_to(field::folder_length, 1);
  std::memcpy(pubbox[1].length, "99", 2);  // 1 + 99 fills the slots
  press(key::right);
  // The move is not affected by the correction: Right leads to the Length of folder 2, although
  // that folder has just been switched off.
  EXPECT_EQ((Field{mode, submode}), (Field{folder_length, 2}));
  EXPECT_STREQ(pubbox[1].length, "99");
  for (int f = 2; f < 16; ++f) EXPECT_EQ(pubbox[f].active, 1) << "folder " << f;
  EXPECT_EQ(cursor_column(), 49);
  EXPECT_EQ(cursor_row(), 6);
}

// The correction depends on both the field and the key. The cursor keys on a Title or Active field
// leave the lengths alone, and so do F1 and F3 on a Length, where the command asks about them
// instead.
TEST_F(LeavingALength, OtherFieldsAndOtherKeysDoNotCorrect) {
  // Down from a Title or an Active field, and F1 or F3 on a Length, leave a "00" alone.
  const struct {
    std::uint8_t mode;
    std::uint16_t k;
  } cases[] = {{folder_title, key::down}, {folder_active, key::up}, {folder_length, key::f1},
               {folder_length, key::f3}};
  for (const auto& c : cases) {
    program_startvalues();
    initram();
    go_to(c.mode, 2);
    // 00 is a value that the correction would raise to 01, so an unwanted run would show at once.
    std::memcpy(pubbox[2].length, "00", 2);
    press(c.k);
    EXPECT_STREQ(pubbox[2].length, "00") << int(c.mode) << " " << name_of(c.k);
  }
}

}  // namespace
