# What `cmake --install` puts in place, and the Debian package CPack makes of it: the three
# programs, their manual pages and bash completions, the udev rules of the FT232H and the GPIO
# chips, and the package's copyright file and changelog, nothing else (no library, header or test
# program).
include(GNUInstallDirs)

install(TARGETS k40eedi k40eedi-sim k40eedi-cfg RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual pages are installed compressed, as Debian keeps them; -n leaves out the name and
# time stamp, so the same page always gives the same bytes.
set(manual_pages k40eedi.1 k40eedi-sim.1 k40eedi-cfg.1)
set(compressed_pages "")
foreach(page IN LISTS manual_pages)
  set(source ${CMAKE_SOURCE_DIR}/man/${page})
  set(compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" ${source} ${compressed}
    DEPENDS ${source}
    COMMENT "Compressing the manual page ${page}" VERBATIM)
  list(APPEND compressed_pages ${compressed})
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${compressed_pages})
install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The bash completions: one file for the three programs, under each one's name, where
# bash-completion looks for a command's completion when it is first completed.
foreach(program IN ITEMS k40eedi k40eedi-sim k40eedi-cfg)
  install(FILES ${CMAKE_SOURCE_DIR}/completions/k40eedi.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${program})
endforeach()

# The licences of the project and of the libraries compiled into it, in Debian's machine-readable
# form, and the changelog, compressed as Debian keeps it (the package is native: changelog.gz).
set(compressed_changelog ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${compressed_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
  COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" ${CMAKE_SOURCE_DIR}/packaging/changelog
          ${compressed_changelog}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the changelog" VERBATIM)
add_custom_target(changelog ALL DEPENDS ${compressed_changelog})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${compressed_changelog}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The udev rules that give the group plugdev the FT232H and FT2232H adapters and the group gpio the
# GPIO chips. udev reads them from /usr/lib/udev/rules.d, where the package puts them; an
# installation elsewhere copies them to /etc/udev/rules.d.
install(FILES ${CMAKE_SOURCE_DIR}/udev/60-k40eedi-ftdi.rules
              ${CMAKE_SOURCE_DIR}/udev/60-k40eedi-gpio.rules DESTINATION lib/udev/rules.d)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME k40eedi)
# The Maintainer field: -DK40_MAINTAINER="NAME <ADDRESS>", or the environment's K40_MAINTAINER
# when the build folder is first configured.
set(default_maintainer "k40eedi maintainers <maintainers@k40eedi.invalid>")
if(NOT "$ENV{K40_MAINTAINER}" STREQUAL "")
  set(default_maintainer "$ENV{K40_MAINTAINER}")
endif()
set(K40_MAINTAINER "${default_maintainer}" CACHE STRING
    "the Debian package's Maintainer field, NAME <ADDRESS>")
if(NOT K40_MAINTAINER MATCHES "^[^<>]+ <[^<> ]+@[^<> ]+>$")
  message(FATAL_ERROR "K40_MAINTAINER '${K40_MAINTAINER}' is not of the form NAME <ADDRESS>; "
                      "give it as -DK40_MAINTAINER=\"Ann Smith <ann@example.org>\"")
endif()
set(CPACK_PACKAGE_CONTACT "${K40_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${K40_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "POCSAG pager service tool for parallel-port, FT232H and GPIO adapters")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "k40eedi edits a pager's configuration in an 80 x 25 colour text form, writes it
to the pager's AT24C02 EEPROM and PCF5001 decoder through a programming adapter
on the parallel port, on a USB FT232H or on a Raspberry Pi's GPIO header with
a read-back check, reads it back, and keeps it in 370-byte files. With the
argument 5001 it edits the decoder's bit arrays.

k40eedi-sim runs the same program on a simulated adapter and pager, for
training and testing without hardware. k40eedi-cfg shows, checks, compares,
exports, imports and changes configuration files from the command line.")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # k40eedi_<version>_<architecture>.deb
# The dependencies come from the shared libraries the programs link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
