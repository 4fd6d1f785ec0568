// The command sequences without their screen, in the order the adapter and the file see them.
// The caller shows what happens: the report hears of each stage as it begins.
#include "40VK/sequence.h"

#include <cstdio>
#include <cstring>

#include "40VK/config.h"
#include "40VK/editor.h"
#include "40VK/file.h"
#include "40VK/image.h"
#include "40VK/layout.h"
#include "AT24C02/at24c02.h"
#include "PCF5001/pcf5001.h"
#include "console/console.h"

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

std::uint8_t seq_build() {
  deflt5001warray3();
  return conv_databufout();
}

void seq_send(stagereport report) {
  report(stage::reset);
  reset_5001();
  ini_pin();
  report(stage::image);
  batched(wr_page, 0);
  report(stage::arrays);
  wr_arrays();
}

void seq_receive(stagereport report) {
  report(stage::reset);
  reset_5001();
  ini_pin();
  report(stage::image);
  batched(rd_page, 0);
  report(stage::arrays);
  batched(rd_arrays);
}

Writeresult seq_write(stagereport report) {
  if (power_detect() == 0) return {transfer::no_power, encode::ok};
  report(stage::start);
  const std::uint8_t tempbuf = seq_build();
  if (tempbuf != encode::ok) return {transfer::refused, tempbuf};
  comxfer = xfer::write;
  seq_send(report);
  report(stage::read_back);
  comxfer = xfer::verify;
  backup_read_side();
  batched(rd_page, 0);
  batched(rd_arrays);
  const bool same = verifybuf() == 1 && cmp38(rarray1, warray1) == 1 &&
                    cmp38(rarray2, warray2) == 1 && cmp38(rarray3, warray3) == 1;
  report(same ? stage::verified : stage::failed);
  // The read-back serves only the comparison.
  restore_read_side();
  release_pin();
  comxfer = xfer::none;
  return {same ? transfer::verified : transfer::failed, encode::ok};
}

transfer seq_read(stagereport report) {
  if (power_detect() == 0) return transfer::no_power;
  backup_read_side();
  report(stage::start);
  comxfer = xfer::read;
  seq_receive(report);
  release_pin();
  comxfer = xfer::none;
  return transfer::done;
}

std::uint8_t seq_load(const char* name) {
  using namespace layout;
  const bool loaded = loadfile(name, databufin, file_image, image_size) == 1 &&
                      loadfile(name, rarray1, file_array1, array_bits) == 1 &&
                      loadfile(name, rarray2, file_array2, array_bits) == 1 &&
                      loadfile(name, rarray3, file_array3, array_bits) == 1;
  return loaded ? 1 : 0;
}

std::uint8_t seq_save(const char* name) {
  seq_build();  // the caller has found that the configuration encodes
  return write_file(name) ? 1 : 0;
}

// The file is written into a new file beside the one it replaces, held open by the platform from
// its creation to its rename, with the four parts in their order through the four savefile calls
// of the save; it takes the target's name only once all 370 bytes are written and stored. A save
// that fails midway therefore neither leaves a file cut short nor destroys the file that was
// there. A name that is a symbolic link stands for the file it points to, so the link stays.
bool write_file(const char* name) {
  if (name[0] == '\0' || !file_save_begin(name)) return false;
  const char* held = file_save_name();
  // The image (a count of 0 stands for its 256 bytes), then the three arrays, in file order.
  constexpr auto bits = static_cast<std::uint8_t>(layout::array_bits);
  const bool written = savefile(held, databufout, "wb", 0) == 1 &&
                       savefile(held, warray1, "ab", bits) == 1 &&
                       savefile(held, warray2, "ab", bits) == 1 &&
                       savefile(held, warray3, "ab", bits) == 1;
  if (!written) {
    file_save_abort();
    return false;
  }
  return file_save_commit(layout::file_size);
}
