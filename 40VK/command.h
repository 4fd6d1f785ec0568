// The command sequencer: write, read, save, load and exit, one step per key.
#pragma once

void setcom();
void comsave();
void command_startvalues();
