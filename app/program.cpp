// Program entry: the choice of personality, and the reset of every module's program-wide state.
#include "app/program.h"

#include "40VK/check.h"
#include "40VK/command.h"
#include "40VK/config.h"
#include "40VK/editor.h"
#include "40VK/file.h"
#include "40VK/image.h"
#include "40VK/k40eedi.h"
#include "40VK/screen.h"
#include "40VK/sequence.h"
#include "AT24C02/at24c02.h"
#include "DELAY/delay.h"
#include "P5001EED/p5001eed.h"
#include "PCF5001/pcf5001.h"
#include "console/console.h"
#include "console/letter_case.h"

std::uint8_t in5001 = 0;

namespace k40 {

int main(int argc, char* argv[]) {
  // The first argument selects the array programmer when it reads "5001" in any letter case.
  in5001 = argc > 1 && argv[1] != nullptr && letter_case::same_folded(argv[1], "5001") ? 1 : 0;
  if (in5001 != 0)
    p5001eedi();
  else
    k40eedi();
  con_clear();
  return 0;
}

}  // namespace k40

std::string message_words(std::uint8_t commsg) {
  const char* text = commsgtext(commsg);
  std::string s = text != nullptr ? text : "";
  return s.erase(0, s.find_first_not_of(' '));
}

void program_startvalues() {
  in5001 = 0;
  editor_startvalues();
  check_startvalues();
  config_startvalues();
  image_startvalues();
  file_startvalues();
  command_startvalues();
  sequence_startvalues();
  at24c02_startvalues();
  pcf5001_startvalues();
  delay_startvalues();
  p5001eed_startvalues();
}
