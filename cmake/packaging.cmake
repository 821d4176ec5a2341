# Install rules and the Debian package.
#
#   cmake --install <build> [--prefix <dir>]   bin/sepflash, bin/sepflash-sweep, their manual
#                                              pages in share/man/man1/,
#                                              share/doc/sepflash/ (README and example cases)
#   cd <build> && cpack -G DEB                 sepflash_<version>_<arch>.deb, installing in /usr

include(GNUInstallDirs)

if(NOT TARGET sepflash OR NOT TARGET sepflash-sweep)
  return()
endif()

install(TARGETS sepflash sepflash-sweep RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages go in compressed, as the system's own do. gzip -n leaves the name and time stamp
# out of the archive, so that the same sources give the same package bytes.
find_program(SEPFLASH_GZIP gzip)
foreach(page sepflash sepflash-sweep)
  set(source ${PROJECT_SOURCE_DIR}/man/${page}.1)
  if(SEPFLASH_GZIP)
    set(manDir ${PROJECT_BINARY_DIR}/man)
    add_custom_command(
      OUTPUT ${manDir}/${page}.1.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${manDir}
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${manDir}/${page}.1
      COMMAND ${SEPFLASH_GZIP} -9 -n -f ${manDir}/${page}.1
      DEPENDS ${source}
      COMMENT "Compressing the manual page ${page}.1"
      VERBATIM)
    add_custom_target(${page}_man ALL DEPENDS ${manDir}/${page}.1.gz)
    install(FILES ${manDir}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    install(FILES ${source} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()

# The example cases with their expected reports and transcripts, so that an installed program
# can be checked against them.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
file(GLOB SEPFLASH_EXAMPLE_FILES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/examples/*.case
  ${PROJECT_SOURCE_DIR}/examples/*.results
  ${PROJECT_SOURCE_DIR}/examples/*.transcript)
install(FILES ${SEPFLASH_EXAMPLE_FILES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sepflash)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "sepflash developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "gas-oil separator flash calculations on the console")
# Debian shows the first line of the long description under the summary; CPack indents the
# lines after a line break as a control file wants them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Asks on the console for a reservoir fluid (twelve component mole fractions and\n"
  "the heptanes-plus gravity and molecular weight), up to ten separator stages and\n"
  "the reservoir and standard conditions, flashes the fluid through the stages and\n"
  "writes the report file Results: stock tank oil and separator gas compositions,\n"
  "oil formation volume factor, stock tank oil gravity, gas-oil ratio, and separator\n"
  "gas gravity and gross heating value. Field units.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The run-time libraries (libc, libstdc++, libgcc) and their least versions come from the built
# binary itself where dpkg-shlibdeps (Debian's dpkg-dev) can read them.
find_program(SEPFLASH_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(SEPFLASH_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()

include(CPack)
