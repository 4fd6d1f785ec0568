// Field selection and field editing.
#include "40VK/edit.h"

#include "40VK/editor.h"
#include "40VK/screen.h"

void setmode_() {
  if (keycode == key::esc) {
    work = 2;
    commode = 0;
  } else {
    work = 1;
  }
  locate();
}

void setconfig() {
  locate();
  work = 0;
}
