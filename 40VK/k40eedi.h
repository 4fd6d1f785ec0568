// Program entry and the editor's main loop.
#pragma once

namespace k40 {
// The program's entry: the first argument "5001" (any letter case) runs the array programmer,
// anything else the editor. Always returns 0.
int main(int argc, char* argv[]);
}  // namespace k40

void k40eedi();
