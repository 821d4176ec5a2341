# Install rules of the programs, and the Debian packages.
#
#   cmake --install <build> [--prefix <dir>]   bin/sepflash, bin/sepflash-sweep,
#                                              bin/sepflash-batch, their manual pages in
#                                              share/man/man1/,
#                                              share/doc/sepflash/ (README and example cases),
#                                              and the library (cmake/library.cmake)
#   cd <build> && cpack -G DEB                 two packages installing in /usr:
#                                              sepflash_<version>_<arch>.deb, the programs
#                                              (component program), and
#                                              sepflash-dev_<version>_<arch>.deb, the library,
#                                              its headers and CMake package (development)

include(GNUInstallDirs)

set(SEPFLASH_PROGRAMS sepflash sepflash-sweep sepflash-batch)
foreach(program ${SEPFLASH_PROGRAMS})
  if(NOT TARGET ${program})
    return()
  endif()
endforeach()

install(TARGETS ${SEPFLASH_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT program)

# Manual pages go in compressed, as the system's own do. gzip -n leaves the name and time stamp
# out of the archive, so that the same sources give the same package bytes.
find_program(SEPFLASH_GZIP gzip)
foreach(page ${SEPFLASH_PROGRAMS})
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
    install(FILES ${manDir}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
            COMPONENT program)
  else()
    install(FILES ${source} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
  endif()
endforeach()

# The example cases with their expected reports and transcripts, so that an installed program
# can be checked against them.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT program)
file(GLOB SEPFLASH_EXAMPLE_FILES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/examples/*.case
  ${PROJECT_SOURCE_DIR}/examples/*.results
  ${PROJECT_SOURCE_DIR}/examples/*.transcript)
install(FILES ${SEPFLASH_EXAMPLE_FILES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        COMPONENT program)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sepflash)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "sepflash developers")
# Each package's description: its first line is the summary Debian shows in a list, the lines
# after it the long description, which CPack indents as a control file wants them. The summary
# is not CPACK_PACKAGE_DESCRIPTION_SUMMARY, which CPack would put before both.
string(CONCAT CPACK_DEBIAN_PROGRAM_DESCRIPTION
  "gas-oil separator flash calculations on the console\n"
  "Asks on the console for a reservoir fluid (twelve component mole fractions and\n"
  "the heptanes-plus gravity and molecular weight), up to ten separator stages and\n"
  "the reservoir and standard conditions, flashes the fluid through the stages and\n"
  "writes the report file Results: stock tank oil and separator gas compositions,\n"
  "oil formation volume factor, stock tank oil gravity, gas-oil ratio, and separator\n"
  "gas gravity and gross heating value. Field units.")
string(CONCAT CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
  "gas-oil separator flash calculations as a C++ library\n"
  "The calculation of the sepflash program as a library for C++20 programs: read a\n"
  "case, run the separator train to its five answers, its compositions and each\n"
  "stage's flash, and format the report file's exact bytes. The same inputs give the\n"
  "same bits as the program. Holds the static library libsepflash.a, the header\n"
  "<sepflash/sepflash.hpp> and the CMake package: find_package(sepflash) and the\n"
  "target sepflash::sepflash.")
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

# One package per component: whoever runs the programs needs no headers, and whoever builds
# against the library needs no programs. Both take their names here rather than CPack's
# <name>-<component>.
set(CPACK_COMPONENTS_ALL program development)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME sepflash)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME sepflash-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)

include(CPack)
