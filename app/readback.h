// Why a read-back differs from what was written, in words a technician can act on. Three cases
// are told apart: no answer (the EEPROM reads all 0xFF, the decoder all 0: the clip, the pager's
// power or the adapter's wiring), pages of the image lost (the EEPROM's write cycle is longer
// than the Program speed waits, at High 1 every second page: a slower speed), and any other
// difference, named by the bytes and array entries that differ.
//
// Each routine looks at the read side while it still holds the read-back (databufin,
// rarray1-rarray3) against what was sent (databufout, warray1-warray3), that is at the write's
// stage::failed, before the read side is restored.
#pragma once

#include <string>

namespace k40 {

enum class Readback : unsigned char {
  no_answer,        // the EEPROM, the decoder or both gave nothing back
  pages_lost,       // pages after the first lost in the write cycle: the speed is too fast
  differs,          // anything else
};

// The case of the editor's write (image and arrays).
Readback readback_case();
// Its cause, for the line after "fail!: ": what differs and what to do. The advice for a slower
// speed names `slowest` unless the speed in use is that already (`at_slowest`).
std::string readback_cause(bool at_slowest, const std::string& slowest);
// The same at the Program speed in use (syncdelay), "Low 5" being the slowest.
std::string readback_cause();
// The same for the array programmer's write (the three arrays only).
std::string arrays_cause();

}  // namespace k40
