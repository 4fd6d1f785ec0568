// The editor's entry routine: start-up, keyboard loop and shut-down.
#pragma once

void k40eedi();
