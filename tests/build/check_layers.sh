#!/usr/bin/env bash
# check_layers.sh SOURCE_DIR: the include check of the layers covers every file of every folder.
# A copy of the source tree is configured (without the tests); its layers pass the check as they
# are. Then, one at a time, a file of the copy gets an include that reaches above or beside its
# folder, and building the target that compiles the file must fail at the check, naming the file
# and the header, before anything is compiled.
set -euo pipefail
source_dir=$(cd "${1:?usage: $0 SOURCE_DIR}" && pwd)
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

tar -C "$source_dir" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$copy" -xf -
# The programs' preset: build-run/, without the tests.
(cd "$copy" && cmake --preset run) >"$copy/configure.log" 2>&1 ||
  fail "the copy does not configure: $(cat "$copy/configure.log")"
cmake --build "$copy/build-run" --target layers >"$copy/build.log" 2>&1 ||
  fail "the layers as they are fail the check: $(cat "$copy/build.log")"

# file | include line | the target that compiles the file
cases=(
  "console/terminal.cpp|#include \"app/program.h\"|k40term"
  "console/command_line.cpp|#include \"sim/options.h\"|k40cli"
  "ports/parport.cpp|#include \"DELAY/delay.h\"|k40parport"
  "app/main_port.cpp|#include \"tests/support/rig.h\"|k40eedi"
  "app/main_cfg.cpp|#include \"fuzz/support.h\"|k40eedi-cfg"
  "app/cfgread.cpp|#include \"tests/support/files.h\"|k40cfgtext"
  "40VK/state.cpp|#include \"P5001EED/p5001eed.h\"|k40editor"
  "AT24C02/lines.cpp|#include \"PCF5001/pcf5001.h\"|k40at24c02"
  "DELAY/delay.h|#include <40VK/editor.h>|k40delay"
  "PCF5001/lines.cpp|#include \"DELAY/../app/program.h\"|k40pcf5001"
  "sim/pager.cpp|#include \"40VK/editor.h\"|k40sim"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r file line target <<<"$entry"
  header=$(sed -E 's/.*["<]([^">]+)[">].*/\1/' <<<"$line")
  [ -f "$copy/$file" ] || fail "$file is not in the source tree"
  cp "$copy/$file" "$copy/$file.orig"
  printf '%s\n' "$line" >>"$copy/$file"
  if cmake --build "$copy/build-run" --target "$target" >"$copy/build.log" 2>&1; then
    fail "$target builds with '$line' in $file"
  fi
  grep -qF -- "$copy/$file: $header" "$copy/build.log" ||
    fail "building $target with '$line' in $file did not fail at the include check: $(cat "$copy/build.log")"
  grep -q "Building CXX" "$copy/build.log" &&
    fail "building $target compiled files before the include check failed"
  mv "$copy/$file.orig" "$copy/$file"
done
echo "every upward include fails the build"
