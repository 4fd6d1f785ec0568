# Writes OUT, the header of the version that every program's --version prints: VERSION, the
# project's one version, and the commit of the git checkout when COMMIT is on and SOURCE_DIR is
# the top of a checkout (a package build turns COMMIT off). Run at every build; OUT is rewritten
# only when its text changes, so that an unchanged version compiles nothing.
# Run as: cmake -DVERSION=v -DSOURCE_DIR=top -DCOMMIT=ON|OFF -DOUT=header -P this
cmake_minimum_required(VERSION 3.25)
set(commit "")
find_program(GIT git)
if(COMMIT AND GIT)
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --show-toplevel
                  OUTPUT_VARIABLE top RESULT_VARIABLE not_a_checkout
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  file(REAL_PATH "${SOURCE_DIR}" source)
  if(NOT not_a_checkout)
    file(REAL_PATH "${top}" top)
  endif()
  if(NOT not_a_checkout AND top STREQUAL source)
    execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --short=7 HEAD
                    OUTPUT_VARIABLE commit RESULT_VARIABLE failed
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(failed)
      set(commit "")
    endif()
  endif()
endif()
string(CONCAT text "// Written by cmake/version.cmake at each build.\n"
                   "#define K40_VERSION \"${VERSION}\"\n"
                   "#define K40_COMMIT \"${commit}\"\n")
set(old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
