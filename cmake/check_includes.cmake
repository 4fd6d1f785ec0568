# Fails when a file of a folder includes a project header from a folder it may not use.
# Run as: cmake -DSOURCE_DIR=top -DFOLDER=f -DALLOWED="a;b" -DHEADERS="x/y.h" -DFILES="..."
#               -DSTAMP=s -P this
cmake_minimum_required(VERSION 3.25)
# ALLOWED holds the folders below FOLDER; HEADERS single headers it may use besides. A project
# header is one named by its folder: "folder/header.h", or <folder/header.h> where the folder is
# one of SOURCE_DIR's. A name that climbs out of a folder ("..") is refused wherever it points.
set(bad "")
foreach(file IN LISTS FILES)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*" "\\1" header "${line}")
    if(NOT header MATCHES "/")
      continue()
    endif()
    string(REGEX REPLACE "/.*" "" folder "${header}")
    if(line MATCHES "include[ \t]*<" AND NOT IS_DIRECTORY "${SOURCE_DIR}/${folder}")
      continue()  # a system header
    endif()
    if(NOT header MATCHES "(^|/)\\.\\.(/|$)" AND
       (folder STREQUAL FOLDER OR folder IN_LIST ALLOWED OR header IN_LIST HEADERS))
      continue()
    endif()
    string(APPEND bad "  ${file}: ${header}\n")
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "${FOLDER}/ may use only ${ALLOWED} ${HEADERS}; these includes reach elsewhere:\n${bad}")
endif()
file(WRITE "${STAMP}" "")
