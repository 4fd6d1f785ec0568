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
#include "console/backup.h"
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

std::uint8_t arrays_as_sent() {
  const bool same = cmp38(rarray1, warray1) == 1 && cmp38(rarray2, warray2) == 1 &&
                    cmp38(rarray3, warray3) == 1;
  return same ? 1 : 0;
}

std::uint8_t read_side_as_sent() { return verifybuf() == 1 && arrays_as_sent() == 1 ? 1 : 0; }

std::uint8_t keptbufin[layout::image_size];
std::uint8_t karray1[layout::array_bits], karray2[layout::array_bits], karray3[layout::array_bits];

namespace {

// Entry by entry, a's bytes into b and b's into a: the read side parks in the kept buffers while
// the drivers read into it, and the two change places after.
void swap_bytes(std::uint8_t* a, std::uint8_t* b, int count) {
  for (int i = 0; i < count; ++i) {
    const std::uint8_t t = a[i];
    a[i] = b[i];
    b[i] = t;
  }
}

}  // namespace

std::uint8_t seq_keep(std::uint8_t with_image) {
  if (backup_wanted() == 0) return 1;
  const std::uint8_t was = comxfer;
  comxfer = xfer::keep;
  // The drivers read into databufin and rarray1-rarray3 only: what they hold waits in the kept
  // buffers meanwhile, and the two change places once the pager is read.
  if (with_image == 1) mov256(keptbufin, databufin);
  mov38(karray1, rarray1);
  mov38(karray2, rarray2);
  mov38(karray3, rarray3);
  if (with_image == 1) batched(rd_page, 0);
  batched(rd_arrays);
  if (with_image == 1) swap_bytes(keptbufin, databufin, layout::image_size);
  swap_bytes(karray1, rarray1, layout::array_bits);
  swap_bytes(karray2, rarray2, layout::array_bits);
  swap_bytes(karray3, rarray3, layout::array_bits);
  comxfer = was;
  return backup_keep(with_image == 1 ? keptbufin : nullptr, karray1, karray2, karray3);
}

void sequence_startvalues() {
  for (std::uint8_t& b : keptbufin) b = 0;
  for (std::uint8_t* a : {karray1, karray2, karray3})
    for (int i = 0; i < layout::array_bits; ++i) a[i] = 0;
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
  return {seq_write_built(report), encode::ok};
}

transfer seq_write_built(stagereport report) {
  comxfer = xfer::write;
  report(stage::reset);
  reset_5001();
  ini_pin();
  if (backup_wanted() == 1) report(stage::keep);
  if (seq_keep(1) == 0) {
    release_pin();
    comxfer = xfer::none;
    return transfer::not_kept;
  }
  if (backup_held_already() == 1) {
    release_pin();
    comxfer = xfer::none;
    return transfer::held;
  }
  report(stage::image);
  batched(wr_page, 0);
  report(stage::arrays);
  wr_arrays();
  report(stage::read_back);
  comxfer = xfer::verify;
  backup_read_side();
  batched(rd_page, 0);
  batched(rd_arrays);
  const bool same = read_side_as_sent() == 1;
  report(same ? stage::verified : stage::failed);
  // The read-back serves only the comparison.
  restore_read_side();
  release_pin();
  comxfer = xfer::none;
  return same ? transfer::verified : transfer::failed;
}

transfer seq_write_arrays(stagereport report) {
  comxfer = xfer::write;
  report(stage::reset);
  reset_5001();
  if (backup_wanted() == 1) report(stage::keep);
  if (seq_keep(0) == 0) {
    comxfer = xfer::none;
    return transfer::not_kept;
  }
  report(stage::arrays);
  wr_arrays();
  report(stage::read_back);
  comxfer = xfer::verify;
  batched(rd_arrays);
  comxfer = xfer::none;
  const bool same = arrays_as_sent() == 1;
  report(same ? stage::verified : stage::failed);
  return same ? transfer::verified : transfer::failed;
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
// its creation to its rename, with the four parts in their order, each handed the held file
// itself; it takes the target's name only once all 370 bytes are written and stored. A save that
// fails midway therefore neither leaves a file cut short nor destroys the file that was there. A
// name that is a symbolic link stands for the file it points to, so the link stays.
bool write_file(const char* name) {
  if (name[0] == '\0' || !file_save_begin(name)) return false;
  // The image (a count of 0 stands for its 256 bytes), then the three arrays, in file order.
  constexpr auto bits = static_cast<std::uint8_t>(layout::array_bits);
  const bool written = savestream(file_save_open("wb"), databufout, 0) == 1 &&
                       savestream(file_save_open("ab"), warray1, bits) == 1 &&
                       savestream(file_save_open("ab"), warray2, bits) == 1 &&
                       savestream(file_save_open("ab"), warray3, bits) == 1;
  if (!written) {
    file_save_abort();
    return false;
  }
  return file_save_commit(layout::file_size);
}
