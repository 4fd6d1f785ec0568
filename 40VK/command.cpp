// The command sequencer: each call runs the step that `commode` names on the current key.
//
// Steps: 0-1 exit, 2 read, 3 write, 4 back to field selection, 5 take or refuse read or loaded
// data, 6-8 save, 9-10 load, 11 end after the no-power message, 12-15 the folder length
// questions before a write or save.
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
  dispcommsg(1);
  work = 0;
}

// A configuration that cannot be encoded: page 1 with the message for the fault, and the cursor
// on the address concerned once the next key has brought back the menu line.
void refuse_address(std::uint8_t result) {
  mode = 0;
  dispmenu();
  dispconfig();
  mode = 0;
  digit = 0;
  if (result == 7 || result == 8) {
    submode = static_cast<std::uint8_t>(2 * result - 14);
    dispcommsg(15);
  } else if (result >= 4 && result <= 6) {
    submode = static_cast<std::uint8_t>(result - 4);
    dispcommsg(13);
  } else {
    submode = static_cast<std::uint8_t>(result & 3);
    dispcommsg(12);
  }
  commode = 4;
}

bool no_power() {
  if (power_detect() != 0) return false;
  dispcommsg(14);
  commode = 11;
  return true;
}

void write_pager() {
  if (no_power()) return;
  dispcommsg(4);
  deflt5001warray3();
  const std::uint8_t tempbuf = conv_databufout();
  if (tempbuf != encode::ok) {
    refuse_address(tempbuf);
    return;
  }
  reset_5001();
  ini_pin();
  wr_page(0);
  wr_array(1);
  wr_array(2);
  wr_array(3);
  dispcommsg(5);
  backup_read_side();
  rd_page(0);
  rd_array(1);
  rd_array(2);
  rd_array(3);
  color(2);
  const bool same = verifybuf() == 1 && cmp38(rarray1, warray1) == 1 &&
                    cmp38(rarray2, warray2) == 1 && cmp38(rarray3, warray3) == 1;
  con_write(same ? "ok!" : "fail!");
  // The read-back serves only the comparison.
  restore_read_side();
  color(1);
  release_pin();
  commode = 4;
}

void read_pager() {
  if (no_power()) return;
  backup_read_side();
  dispcommsg(3);
  reset_5001();
  ini_pin();
  rd_page(0);
  rd_array(1);
  rd_array(2);
  rd_array(3);
  release_pin();
  comchkcs();
}

void save_check() {
  const std::uint8_t tempbuf = conv_databufout();
  if (tempbuf != encode::ok) {
    refuse_address(tempbuf);
    return;
  }
  dispcommsg(7);
  clear_filename();
  commode = 7;
}

void load_file() {
  dispcommsg(11);
  color(2);
  using namespace layout;
  const bool loaded = loadfile(filename, databufin, file_image, image_size) == 1 &&
                      loadfile(filename, rarray1, file_array1, array_bits) == 1 &&
                      loadfile(filename, rarray2, file_array2, array_bits) == 1 &&
                      loadfile(filename, rarray3, file_array3, array_bits) == 1;
  if (loaded) {
    comchkcs();
  } else {
    con_write("load file error!");
    commode = 4;
  }
  color(1);
}

// The file is written under a temporary name beside the target, with the four parts in their
// order, and takes the target's name only once all 370 bytes are written. A save that fails
// midway therefore neither leaves a file cut short nor destroys the file that was there.
constexpr char temp_suffix[] = ".tmp-k40";
char tempname[sizeof filename + sizeof temp_suffix];

bool write_file() {
  if (filename[0] == '\0') return false;
  // A file that exists must be one we may write, as overwriting it in place would require.
  if (fileexist(filename) == 1) {
    FileStream* f = file_open(filename, "ab");
    if (f == nullptr) return false;
    file_close(f);
  }
  std::snprintf(tempname, sizeof tempname, "%s%s", filename, temp_suffix);
  // The image (a count of 0 stands for its 256 bytes), then the three arrays, in file order.
  constexpr auto bits = static_cast<std::uint8_t>(layout::array_bits);
  bool saved = savefile(tempname, databufout, "wb", 0) == 1 &&
               savefile(tempname, warray1, "ab", bits) == 1 &&
               savefile(tempname, warray2, "ab", bits) == 1 &&
               savefile(tempname, warray3, "ab", bits) == 1;
  if (saved) saved = file_rename(tempname, filename);
  if (!saved) file_remove(tempname);
  return saved;
}

// The answer to a Y/N question: only 'Y' counts as yes.
bool yes() { return keycode == key::yes; }

}  // namespace

void comsave() {
  dispcommsg(8);
  conv_databufout();  // step 6 has found that the configuration encodes
  deflt5001warray3();
  color(2);
  con_write(write_file() ? "ok!" : "write file error!");
  commode = 4;
  color(1);
}

void setcom() {
  switch (commode) {
    case 0:  // Esc: ask
      dispcommsg(2);
      commode = 1;
      break;
    case 1:  // the answer
      if (yes()) {
        con_clear();
        commode = 255;
      } else {
        back_to_fields();
      }
      break;
    case 2:
      read_pager();
      break;
    case 3:
      write_pager();
      break;
    case 4:  // the outcome has been read
      back_to_fields();
      break;
    case 5:  // take the data read or loaded, as corrected, or go back to what was there before
      if (yes())
        conv_databufin();
      else
        restore_read_side();
      dispconfig();
      back_to_fields();
      break;
    case 6:
      save_check();
      break;
    case 7:  // the name of the file to save to, key by key
      color(3);
      inputfilename();
      color(1);
      if (keycode == key::enter) {
        if (fileexist(filename) == 1) {
          dispcommsg(9);
          commode = 8;
        } else {
          comsave();
        }
      }
      break;
    case 8:  // overwrite?
      if (yes())
        comsave();
      else
        back_to_fields();
      break;
    case 9:
      backup_read_side();
      dispcommsg(10);
      clear_filename();
      commode = 10;
      break;
    case 10:  // the name of the file to load, key by key
      color(3);
      inputfilename();
      color(1);
      if (keycode == key::enter) load_file();
      break;
    case 11:  // any key after the no-power message ends the program
      con_clear();
      commode = 255;
      break;
    case 12:
      dispcommsg(16);
      commode = 13;
      break;
    case 13:
      if (yes()) {
        correct_pboxlength();
        commode = 3;
        write_pager();
      } else {
        back_to_fields();
      }
      break;
    case 14:
      dispcommsg(17);
      commode = 15;
      break;
    case 15:
      if (yes()) {
        correct_pboxlength();
        commode = 6;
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
