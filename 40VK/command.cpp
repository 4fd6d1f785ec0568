// The command sequencer: each call runs the step that `commode` names on the current key (the
// steps are listed in command.h).
#include "40VK/command.h"

#include <cstring>

#include "40VK/check.h"
#include "40VK/config.h"
#include "40VK/editor.h"
#include "40VK/file.h"
#include "40VK/image.h"
#include "40VK/screen.h"
#include "40VK/sequence.h"
#include "console/console.h"

namespace {

void clear_filename() {
  std::memset(filename, 0, sizeof filename);
  filedigit = 0;
}

void back_to_fields() {
  dispcommsg(msg::menu);
  work = workstate::choosing;
}

// A configuration that cannot be encoded: page 1 with the message for the fault, and the cursor
// on the address concerned once the next key has brought back the menu line.
void refuse_address(std::uint8_t result) {
  mode = field::pn;
  dispmenu();
  dispconfig();
  mode = field::pn;
  digit = 0;
  submode = refusaladdress(result);
  dispcommsg(refusalmsg(result));
  commode = step::back_to_fields;
}

void no_power() {
  dispcommsg(msg::no_power);
  commode = step::no_power;
}

// What the write and the read show while they run: the progress message of each, and the
// outcome of the read-back right behind " Verifying...".
void write_stage(std::uint8_t s) {
  if (s == stage::start) {
    dispcommsg(msg::write_to_pager);
  } else if (s == stage::read_back) {
    dispcommsg(msg::verifying);
  } else if (s == stage::verified || s == stage::failed) {
    color(colour::plain);
    con_write(s == stage::verified ? "ok!" : "fail!");
    color(colour::typed);
    tell_outcome(s == stage::verified ? outcome::verified : outcome::failed);
  }
}

void read_stage(std::uint8_t s) {
  if (s == stage::start) dispcommsg(msg::read_from_pager);
}

void write_pager() {
  const Writeresult r = seq_write(write_stage);
  if (r.outcome == transfer::no_power)
    no_power();
  else if (r.outcome == transfer::refused)
    refuse_address(r.refusal);
  else
    commode = step::back_to_fields;
  // What the pager held could not be kept, so nothing was written: the program says why once the
  // screen has closed.
  if (r.outcome == transfer::not_kept) {
    color(colour::plain);
    con_write("write file error!");
    color(colour::typed);
  }
}

void read_pager() {
  if (seq_read(read_stage) == transfer::no_power)
    no_power();
  else
    comchkcs();
}

void save_check() {
  const std::uint8_t tempbuf = conv_databufout();
  if (tempbuf != encode::ok) {
    refuse_address(tempbuf);
    return;
  }
  dispcommsg(msg::save_filename);
  clear_filename();
  commode = step::save_name;
}

void load_file(const char* name) {
  dispcommsg(msg::loading);
  color(colour::plain);
  if (seq_load(name) == 1) {
    comchkcs();
  } else {
    con_write("load file error!");
    commode = step::back_to_fields;
  }
  color(colour::typed);
}

// The answer to a Y/N question: only 'Y' counts as yes.
bool yes() { return keycode == key::yes; }

}  // namespace

std::uint8_t refusalmsg(std::uint8_t r) {
  if (r == encode::frames_12 || r == encode::frames_34) return msg::frames_differ;
  if (r >= encode::same_address && r < encode::frames_12) return msg::same_address;
  return msg::address_input_error;
}

std::uint8_t refusaladdress(std::uint8_t r) {
  if (r == encode::frames_12 || r == encode::frames_34)
    return r == encode::frames_12 ? 0 : 2;  // the pair's first address
  if (r >= encode::same_address && r < encode::frames_12)
    return static_cast<std::uint8_t>(r - encode::same_address);
  return static_cast<std::uint8_t>((r - encode::bad_pn) & 3);
}

const char* startfile = nullptr;

void comstartload() {
  work = workstate::command;
  commode = step::load_name;
  backup_read_side();
  load_file(startfile);
  if (work != workstate::command) locate();
}

void (*outcome_told)(std::uint8_t) = nullptr;

void tell_outcome(std::uint8_t o) {
  if (outcome_told != nullptr) outcome_told(o);
}

void comsave() {
  dispcommsg(msg::saving);
  color(colour::plain);
  const bool saved = seq_save(filepath) == 1;
  con_write(saved ? "ok!" : "write file error!");
  tell_outcome(saved ? outcome::saved : outcome::write_file_error);
  commode = step::back_to_fields;
  color(colour::typed);
}

void setcom() {
  switch (commode) {
    case step::ask_exit:  // Esc: ask
      dispcommsg(msg::exit_question);
      commode = step::exit_answer;
      break;
    case step::exit_answer:  // the answer
      if (yes()) {
        con_clear();
        commode = step::end;
      } else {
        back_to_fields();
      }
      break;
    case step::read:
      read_pager();
      break;
    case step::write:
      write_pager();
      break;
    case step::back_to_fields:  // the outcome has been read
      tell_outcome(outcome::seen);
      back_to_fields();
      break;
    case step::take_data:  // take the data read or loaded, as corrected, or go back to what was there before
      if (yes())
        conv_databufin();
      else
        restore_read_side();
      dispconfig();
      back_to_fields();
      break;
    case step::save:
      save_check();
      break;
    case step::save_name:  // the name of the file to save to, key by key
      color(colour::file_name);
      inputfilename();
      color(colour::typed);
      if (keycode == key::enter) {
        resolvename(filename, filepath, sizeof filepath);
        if (fileexist(filepath) == 1) {
          dispcommsg(msg::file_exists);
          commode = step::overwrite_answer;
        } else {
          comsave();
        }
      }
      break;
    case step::overwrite_answer:  // overwrite?
      if (yes())
        comsave();
      else
        back_to_fields();
      break;
    case step::load:
      backup_read_side();
      dispcommsg(msg::load_filename);
      clear_filename();
      commode = step::load_name;
      break;
    case step::load_name:  // the name of the file to load, key by key
      color(colour::file_name);
      inputfilename();
      color(colour::typed);
      if (keycode == key::enter) {
        resolvename(filename, filepath, sizeof filepath);
        load_file(filepath);
      }
      break;
    case step::no_power:  // the no-power message has been read: back to the fields, nothing lost
      back_to_fields();
      break;
    case step::ask_correct_write:
      dispcommsg(msg::correct_and_write);
      commode = step::correct_write_answer;
      break;
    case step::correct_write_answer:
      if (yes()) {
        correct_pboxlength();
        commode = step::write;
        write_pager();
      } else {
        back_to_fields();
      }
      break;
    case step::ask_correct_save:
      dispcommsg(msg::correct_and_save);
      commode = step::correct_save_answer;
      break;
    case step::correct_save_answer:
      if (yes()) {
        correct_pboxlength();
        commode = step::save;
        save_check();
      } else {
        back_to_fields();
      }
      break;
    default:
      break;
  }
  if (work != workstate::command) locate();
}

void command_startvalues() {
  startfile = nullptr;
  outcome_told = nullptr;
}
