// The adapter sequences of a whole pager transfer, as the editor's write and read commands run
// them: the decoder's reset, the bus bracket, the EEPROM image and the three decoder arrays.
#pragma once

#include "AT24C02/at24c02.h"
#include "PCF5001/pcf5001.h"

namespace rig {

// databufout and warray1-warray3 into the pager.
inline void send_to_pager() {
  reset_5001();
  ini_pin();
  wr_page(0);
  wr_array(1);
  wr_array(2);
  wr_array(3);
  release_pin();
}

// The pager into databufin and rarray1-rarray3.
inline void read_from_pager() {
  reset_5001();
  ini_pin();
  rd_page(0);
  rd_array(1);
  rd_array(2);
  rd_array(3);
  release_pin();
}

}  // namespace rig
