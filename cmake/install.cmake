# What `cmake --install` puts in place, and the Debian package CPack makes of it: the three
# programs, their manual pages and the FT232H's udev rule, nothing else (no library, header or
# test program).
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

# The udev rule that gives the group plugdev the FT232H and FT2232H adapters. udev reads it from
# /usr/lib/udev/rules.d, where the package puts it; an installation elsewhere copies it to
# /etc/udev/rules.d.
install(FILES ${CMAKE_SOURCE_DIR}/udev/60-k40eedi-ftdi.rules DESTINATION lib/udev/rules.d)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME k40eedi)
set(CPACK_PACKAGE_CONTACT "k40eedi maintainers <maintainers@k40eedi.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "service tool for alphanumeric POCSAG pagers on a parallel-port or FT232H adapter")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "k40eedi edits a pager's configuration in an 80 x 25 colour text form, writes it
to the pager's AT24C02 EEPROM and PCF5001 decoder through a programming adapter
on the parallel port or on a USB FT232H with a read-back check, reads it back,
and keeps it in 370-byte files. With the argument 5001 it edits the decoder's
bit arrays.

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
