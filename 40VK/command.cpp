// The command sequencer: each call runs the step that `commode` names on the current key (the
// steps are listed in command.h).
#include "40VK/command.h"

#include <cstdio>
#include <cstring>

#include "40VK/check.h"
#include "40VK/config.h"
#include "40VK/editor.h"
#include "40VK/file.h"
#include "40VK/image.h"
#include "40VK/layout.h"
#include "40VK/screen.h"
#include "AT24C02/at24c02.h"
#include "PCF5001/pcf5001.h"
#include "console/console.h"

namespace {

// The read side is kept before a read or load overwrites it, and around the read-back of a write.
void backup_read_side() {
  mov256(tempdatabufin, databufin);
  mov38(tarray1, rarray1);
  mov38(tarray2, rarray2);
  mov38(tarray3, rarray3);
}

void restore_read_side() {
  mov256(databufin, tempdatabufin);
  mov38(rarray1, tarray1);
  mov38(rarray2, tarray2);
  mov38(rarray3, tarray3);
}

void clear_filename() {
  std::memset(filename, 0, sizeof filename);
  filedigit = 0;
}

void back_to_fields() {
  dispcommsg(msg::menu);
  work = 0;
}

// A configuration that cannot be encoded: page 1 with the message for the fault, and the cursor
// on the address concerned once the next key has brought back the menu line.
void refuse_address(std::uint8_t result) {
  mode = field::pn;
  dispmenu();
  dispconfig();
  mode = field::pn;
  digit = 0;
  const Refusal r = addressrefusal(result);
  submode = r.address;
  dispcommsg(r.message);
  commode = step::back_to_fields;
}

bool no_power() {
  if (power_detect() != 0) return false;
  dispcommsg(msg::no_power);
  commode = step::no_power;
  return true;
}

void write_pager() {
  if (no_power()) return;
  dispcommsg(msg::write_to_pager);
  deflt5001warray3();
  const std::uint8_t tempbuf = conv_databufout();
  if (tempbuf != encode::ok) {
    refuse_address(tempbuf);
    return;
  }
  comxfer = xfer::write;
  reset_5001();
  ini_pin();
  wr_page(0);
  wr_array(1);
  wr_array(2);
  wr_array(3);
  dispcommsg(msg::verifying);
  comxfer = xfer::verify;
  backup_read_side();
  rd_page(0);
  rd_array(1);
  rd_array(2);
  rd_array(3);
  color(colour::plain);
  const bool same = verifybuf() == 1 && cmp38(rarray1, warray1) == 1 &&
                    cmp38(rarray2, warray2) == 1 && cmp38(rarray3, warray3) == 1;
  con_write(same ? "ok!" : "fail!");
  // The read-back serves only the comparison.
  restore_read_side();
  color(colour::typed);
  release_pin();
  comxfer = xfer::none;
  commode = step::back_to_fields;
}

void read_pager() {
  if (no_power()) return;
  backup_read_side();
  dispcommsg(msg::read_from_pager);
  comxfer = xfer::read;
  reset_5001();
  ini_pin();
  rd_page(0);
  rd_array(1);
  rd_array(2);
  rd_array(3);
  release_pin();
  comxfer = xfer::none;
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

void load_file() {
  dispcommsg(msg::loading);
  color(colour::plain);
  if (loadcfgfile(filename) == 1) {
    comchkcs();
  } else {
    con_write("load file error!");
    commode = step::back_to_fields;
  }
  color(colour::typed);
}

// The file is written under a temporary name beside the target, with the four parts in their
// order, and takes the target's name only once all 370 bytes are written. A save that fails
// midway therefore neither leaves a file cut short nor destroys the file that was there.
constexpr char temp_suffix[] = ".tmp-k40";
constexpr std::size_t name_max = 4096;  // the longest path a Linux file system call takes
char tempname[name_max + sizeof temp_suffix];

// The answer to a Y/N question: only 'Y' counts as yes.
bool yes() { return keycode == key::yes; }

}  // namespace

Refusal addressrefusal(std::uint8_t result) {
  if (result == encode::frames_12 || result == encode::frames_34)
    return {msg::frames_differ, static_cast<std::uint8_t>(result == encode::frames_12 ? 0 : 2)};
  if (result >= encode::same_address && result < encode::frames_12)
    return {msg::same_address, static_cast<std::uint8_t>(result - encode::same_address)};
  return {msg::address_input_error, static_cast<std::uint8_t>((result - encode::bad_pn) & 3)};
}

std::uint8_t loadcfgfile(const char* name) {
  using namespace layout;
  const bool loaded = loadfile(name, databufin, file_image, image_size) == 1 &&
                      loadfile(name, rarray1, file_array1, array_bits) == 1 &&
                      loadfile(name, rarray2, file_array2, array_bits) == 1 &&
                      loadfile(name, rarray3, file_array3, array_bits) == 1;
  return loaded ? 1 : 0;
}

std::uint8_t savecfgfile(const char* name) {
  if (name[0] == '\0' || std::strlen(name) > name_max) return 0;
  // A file that exists must be one we may write, as overwriting it in place would require.
  if (fileexist(name) == 1) {
    FileStream* f = file_open(name, "ab");
    if (f == nullptr) return 0;
    file_close(f);
  }
  std::snprintf(tempname, sizeof tempname, "%s%s", name, temp_suffix);
  // The image (a count of 0 stands for its 256 bytes), then the three arrays, in file order.
  constexpr auto bits = static_cast<std::uint8_t>(layout::array_bits);
  bool saved = savefile(tempname, databufout, "wb", 0) == 1 &&
               savefile(tempname, warray1, "ab", bits) == 1 &&
               savefile(tempname, warray2, "ab", bits) == 1 &&
               savefile(tempname, warray3, "ab", bits) == 1;
  if (saved) saved = file_rename(tempname, name);
  if (!saved) file_remove(tempname);
  return saved ? 1 : 0;
}

void comsave() {
  dispcommsg(msg::saving);
  conv_databufout();  // step 6 has found that the configuration encodes
  deflt5001warray3();
  color(colour::plain);
  con_write(savecfgfile(filename) == 1 ? "ok!" : "write file error!");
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
        if (fileexist(filename) == 1) {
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
      if (keycode == key::enter) load_file();
      break;
    case step::no_power:  // any key after the no-power message ends the program
      con_clear();
      commode = step::end;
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
  if (work != 2) locate();
}

void command_startvalues() { std::memset(tempname, 0, sizeof tempname); }
