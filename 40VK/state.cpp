// The editor's state and the program-start values of every program-wide variable.
#include <cstring>
#include <initializer_list>

#include "40VK/config.h"
#include "40VK/editor.h"
#include "40VK/file.h"
#include "40VK/image.h"
#include "P5001EED/p5001eed.h"

std::uint16_t keycode = 0;
std::uint8_t work = 0;
std::uint8_t mode = 0;
std::uint8_t submode = 0;
std::uint8_t digit = 0;
std::uint8_t modelr = 'L';
std::uint8_t commode = 0;

std::uint8_t tempdatabufin[256];
char filename[43];
std::uint8_t filedigit = 0;

namespace {
template <typename T>
void zero(T& item) {
  std::memset(&item, 0, sizeof item);
}
}  // namespace

void program_startvalues() {
  keycode = 0;
  work = 0;
  mode = 0;
  submode = 0;
  digit = 0;
  modelr = 'L';
  commode = 0;
  zero(tempdatabufin);
  zero(filename);
  filedigit = 0;

  zero(address);
  zero(pubbox);
  zero(hellomsg);
  for (char* tone : {msgtonea, msgtoneb, msgtonec, msgtoned, powtone, lowcelltone})
    std::memset(tone, 0, 5);
  zero(lcdholdtime);
  zero(lcdcontbase);
  zero(channelfreq);
  zero(modelnum);
  zero(chihead);
  zero(enghead);
  zero(clrhead);
  for (std::uint8_t* item : {&alerttime, &msgdisptime, &lowcelldelay, &numchar, &charset, &baudrate,
                             &remindalt, &autospacing, &urgcalltype, &repeatcall, &dateformat,
                             &menulan, &pubcallno, &pboxmode, &callend, &recestime})
    *item = 0;

  at24c02_startvalues();
  pcf5001_startvalues();
  delay_startvalues();
  p5001eed_startvalues();
}
