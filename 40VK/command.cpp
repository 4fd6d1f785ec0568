// The command sequencer: each call runs the step that `commode` names on the current key.
#include "40VK/command.h"

#include "40VK/editor.h"
#include "40VK/screen.h"
#include "console/console.h"

void setcom() {
  switch (commode) {
    case 0:  // Esc: ask
      dispcommsg(2);
      commode = 1;
      break;
    case 1:  // the answer
      if (keycode == key::yes) {
        con_clear();
        commode = 255;
      } else {
        dispcommsg(1);
        work = 0;
      }
      break;
    default:
      break;
  }
  if (work != 2) locate();
}
