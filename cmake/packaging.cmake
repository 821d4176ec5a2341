# Install rules of the programs and their documentation, and the Debian packages.
#
#   cmake --install <build> [--prefix <dir>]   bin/sepflash, bin/sepflash-sweep,
#                                              bin/sepflash-batch, bin/sepflash-fit, their
#                                              manual pages in share/man/man1/,
#                                              share/doc/sepflash/ (the READMEs with what
#                                              they link to, LICENSE, the example cases),
#                                              the library (cmake/library.cmake) and, when
#                                              configured, the Python package (python/)
#   cd <build> && cpack -G DEB                 packages installing in /usr, one per component:
#                                              sepflash_<version>-<release>_<arch>.deb, the
#                                              programs (component program),
#                                              sepflash-dev_..., the library, its headers and
#                                              CMake package (development), and with
#                                              SEPFLASH_PYTHON=ON python3-sepflash_..., the
#                                              Python package (python)
#
# Each package holds its copyright file and changelog.Debian.gz in share/doc/<package>/;
# those are Debian's, so a full install without a component leaves them out.

include(GNUInstallDirs)

set(SEPFLASH_PROGRAMS sepflash sepflash-sweep sepflash-batch sepflash-fit)
foreach(program ${SEPFLASH_PROGRAMS})
  if(NOT TARGET ${program})
    return()
  endif()
endforeach()

install(TARGETS ${SEPFLASH_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT program)

# Manual pages and changelogs go in compressed, as the system's own do. gzip -n leaves the name
# and time stamp out of the archive, so that the same sources give the same package bytes.
# Without gzip they go in as they are.
find_program(SEPFLASH_GZIP gzip)
set(SEPFLASH_MAN_SUFFIX "")
if(SEPFLASH_GZIP)
  set(SEPFLASH_MAN_SUFFIX .gz)
endif()
function(sepflash_compressed source output target)
  get_filename_component(outputDir ${output} DIRECTORY)
  if(SEPFLASH_GZIP)
    string(REGEX REPLACE "\\.gz$" "" plain ${output})
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${outputDir}
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain}
      COMMAND ${SEPFLASH_GZIP} -9 -n -f ${plain}
      DEPENDS ${source}
      COMMENT "Compressing ${source}"
      VERBATIM)
  else()
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${output}
      DEPENDS ${source}
      VERBATIM)
  endif()
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()

# The installed Markdown files are rewritten (cmake/doc_links.cmake) so that their links lead
# to the installed files; this map says where each linked file of the source tree is installed.
function(sepflash_doc_map source installed)
  set_property(GLOBAL APPEND PROPERTY SEPFLASH_DOC_MAP "${source}=${installed}")
endfunction()

foreach(program ${SEPFLASH_PROGRAMS})
  set(page ${program}.1)
  set(installed ${CMAKE_INSTALL_MANDIR}/man1/${page}${SEPFLASH_MAN_SUFFIX})
  sepflash_compressed(${PROJECT_SOURCE_DIR}/man/${page} ${PROJECT_BINARY_DIR}/${installed}
                      ${program}_man)
  install(FILES ${PROJECT_BINARY_DIR}/${installed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT program)
  sepflash_doc_map(man/${page} ${installed})
endforeach()

# A Markdown file of the source tree, installed in <destination> with its links rewritten.
# Further options of install(FILES) may follow the component.
set(SEPFLASH_DOC_MAP_FILE ${PROJECT_BINARY_DIR}/doc/links.cmake)
function(sepflash_install_markdown source destination component)
  get_filename_component(name ${source} NAME)
  set(installed ${destination}/${name})
  set(output ${PROJECT_BINARY_DIR}/doc/${installed})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_ROOT=${PROJECT_SOURCE_DIR} -DSOURCE=${source}
            -DINSTALLED=${installed} -DMAP_FILE=${SEPFLASH_DOC_MAP_FILE} -DOUTPUT=${output}
            -P ${PROJECT_SOURCE_DIR}/cmake/doc_links.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/${source} ${PROJECT_SOURCE_DIR}/cmake/doc_links.cmake
            ${SEPFLASH_DOC_MAP_FILE}
    COMMENT "Linking ${source} to the installed files"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY SEPFLASH_DOC_OUTPUTS ${output})
  install(FILES ${output} DESTINATION ${destination} COMPONENT ${component} ${ARGN})
  sepflash_doc_map(${source} ${installed})
endfunction()

# The documentation keeps the source tree's layout under share/doc/sepflash/, so that the
# READMEs' links between one another and to the example cases hold as written.
set(docDir ${CMAKE_INSTALL_DOCDIR})
foreach(markdown README.md sweep/README.md python/README.md bench/README.md)
  get_filename_component(subdir ${markdown} DIRECTORY)
  if(subdir)
    set(subdir /${subdir})
  endif()
  sepflash_install_markdown(${markdown} ${docDir}${subdir} program)
endforeach()
# The sweep tool's plots, which its README shows.
file(GLOB SEPFLASH_SWEEP_PLOTS CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
     ${PROJECT_SOURCE_DIR}/sweep/*.svg)
foreach(plot ${SEPFLASH_SWEEP_PLOTS})
  install(FILES ${PROJECT_SOURCE_DIR}/${plot} DESTINATION ${docDir}/sweep COMPONENT program)
  sepflash_doc_map(${plot} ${docDir}/${plot})
endforeach()
# The page's screenshot, which the README shows.
install(FILES ${PROJECT_SOURCE_DIR}/web/screenshot.png DESTINATION ${docDir}/web COMPONENT program)
sepflash_doc_map(web/screenshot.png ${docDir}/web/screenshot.png)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${docDir} COMPONENT program)
sepflash_doc_map(LICENSE ${docDir}/LICENSE)

# The example cases with their expected reports and transcripts, so that an installed program
# can be checked against them; examples/cpp/ comes with the library (cmake/library.cmake).
file(GLOB SEPFLASH_EXAMPLE_FILES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/examples/*.case
  ${PROJECT_SOURCE_DIR}/examples/*.results
  ${PROJECT_SOURCE_DIR}/examples/*.transcript)
install(FILES ${SEPFLASH_EXAMPLE_FILES} DESTINATION ${docDir}/examples COMPONENT program)
sepflash_doc_map(examples ${docDir}/examples)

# The Python package's own documentation directory holds its README too, for whoever installs
# that package alone.
set(SEPFLASH_PACKAGE_COMPONENTS program development)
set(SEPFLASH_PACKAGE_NAMES sepflash sepflash-dev)
if(TARGET sepflash_python)
  list(APPEND SEPFLASH_PACKAGE_COMPONENTS python)
  list(APPEND SEPFLASH_PACKAGE_NAMES python3-sepflash)
  sepflash_install_markdown(python/README.md ${CMAKE_INSTALL_DATAROOTDIR}/doc/python3-sepflash
                            python EXCLUDE_FROM_ALL)
  # What its example reads and runs, where the README's commands find them from that folder.
  install(FILES ${PROJECT_SOURCE_DIR}/python/examples/pressure_sweep.py
                ${PROJECT_SOURCE_DIR}/python/examples/cases_table.py
                ${PROJECT_SOURCE_DIR}/python/examples/cases_table.csv
                ${PROJECT_SOURCE_DIR}/examples/worked.case
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/python3-sepflash/examples
          COMPONENT python EXCLUDE_FROM_ALL)
endif()

get_property(docMap GLOBAL PROPERTY SEPFLASH_DOC_MAP)
list(JOIN docMap "\"\n  \"" docMapLines)
file(GENERATE OUTPUT ${SEPFLASH_DOC_MAP_FILE}
     CONTENT "set(SEPFLASH_DOC_MAP\n  \"${docMapLines}\")\n")
get_property(docOutputs GLOBAL PROPERTY SEPFLASH_DOC_OUTPUTS)
add_custom_target(sepflash_docs ALL DEPENDS ${docOutputs})

# Debian's own files in every package: the machine-readable copyright and the changelog of the
# packages (the project's changelog is the README's). EXCLUDE_FROM_ALL: CPack installs each
# component by name, which includes them, while a plain install has no use for them.
# Made when the build is configured, not by a build target: installing one component after
# building only its own targets (the library's, say) must find it too.
set(SEPFLASH_DEBIAN_CHANGELOG ${PROJECT_BINARY_DIR}/debian/changelog.Debian${SEPFLASH_MAN_SUFFIX})
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/debian)
if(SEPFLASH_GZIP)
  execute_process(COMMAND ${SEPFLASH_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/cmake/debian/changelog
                  OUTPUT_FILE ${SEPFLASH_DEBIAN_CHANGELOG} COMMAND_ERROR_IS_FATAL ANY)
else()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog ${SEPFLASH_DEBIAN_CHANGELOG}
                 COPYONLY)
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/cmake/debian/changelog)
foreach(component package IN ZIP_LISTS SEPFLASH_PACKAGE_COMPONENTS SEPFLASH_PACKAGE_NAMES)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${SEPFLASH_DEBIAN_CHANGELOG}
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
          COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sepflash)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The Debian revision: the packaging of one upstream version may change without it.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_CONTACT "sepflash developers <sepflash@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
# Each package's description: its first line is the summary Debian shows in a list, the lines
# after it the long description, which CPack indents as a control file wants them. The summary
# is not CPACK_PACKAGE_DESCRIPTION_SUMMARY, which CPack would put before both.
string(CONCAT CPACK_DEBIAN_PROGRAM_DESCRIPTION
  "gas-oil separator flash calculations on the console\n"
  "Asks on the console for a reservoir fluid (twelve component mole\n"
  "fractions and the heptanes-plus gravity and molecular weight), up to ten\n"
  "separator stages and the reservoir and standard conditions, flashes the\n"
  "fluid through the stages and writes the report file Results: stock tank\n"
  "oil and separator gas compositions, oil formation volume factor, stock\n"
  "tank oil gravity, gas-oil ratio, and separator gas gravity and gross\n"
  "heating value. Field units. With sepflash-sweep, which sweeps a stage's\n"
  "pressure, sepflash-batch, which runs many cases on all cores, and\n"
  "sepflash-fit, which fits the heptanes plus to laboratory separator tests.")
string(CONCAT CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
  "gas-oil separator flash calculations as a C++ library\n"
  "The calculation of the sepflash program as a library for C++20 programs:\n"
  "read a case, run the separator train to its five answers, its\n"
  "compositions and each stage's flash, and format the report file's exact\n"
  "bytes. The same inputs give the same bits as the program. Holds the\n"
  "static library libsepflash.a, the header <sepflash/sepflash.hpp> and the\n"
  "CMake package: find_package(sepflash) and the target sepflash::sepflash.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Whatever the umask of whoever packages.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The run-time libraries (libc, libstdc++, libgcc) and their least versions come from the built
# binary itself where dpkg-shlibdeps (Debian's dpkg-dev) can read them.
find_program(SEPFLASH_DPKG_SHLIBDEPS dpkg-shlibdeps)
set(runtimeDepends "")
if(SEPFLASH_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(runtimeDepends "libc6, libgcc-s1, libstdc++6")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS ${runtimeDepends})
endif()

# One package per component: whoever runs the programs needs no headers, and whoever builds
# against the library needs no programs. Each takes its name here rather than CPack's
# <name>-<component>.
set(CPACK_COMPONENTS_ALL program development)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME sepflash)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME sepflash-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)

# The extension module is built for one interpreter version (python/ hands it up), and that
# interpreter's ABI tag is in its file name: another version would not import it.
if(TARGET sepflash_python)
  list(APPEND CPACK_COMPONENTS_ALL python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-sepflash)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  string(REPLACE "." ";" pythonVersion ${SEPFLASH_PYTHON_VERSION})
  list(GET pythonVersion 0 pythonMajor)
  list(GET pythonVersion 1 pythonMinor)
  math(EXPR pythonNext "${pythonMinor} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "python3 (>= ${SEPFLASH_PYTHON_VERSION}), python3 (<< ${pythonMajor}.${pythonNext})")
  if(runtimeDepends)
    string(APPEND CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS ", ${runtimeDepends}")
  endif()
  # The frames need pandas, and sepflash.dask Dask; the rest of the module neither.
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-pandas, python3-dask, python3-distributed")
  # Where the interpreter has Debian's own Python packages under /usr; cpack compares it with
  # the directory the build installs in (cmake/cpack_project.cmake).
  execute_process(
    COMMAND ${SEPFLASH_PYTHON_EXECUTABLE} ${PROJECT_SOURCE_DIR}/python/site_dir.py
            ${CPACK_PACKAGING_INSTALL_PREFIX}
    OUTPUT_VARIABLE CPACK_SEPFLASH_PYTHON_PACKAGE_DIR
    OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  set(CPACK_SEPFLASH_PYTHON_INSTALL_DIR ${SEPFLASH_PYTHON_INSTALL_DIR})
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_project.cmake)
  string(CONCAT CPACK_DEBIAN_PYTHON_DESCRIPTION
    "gas-oil separator flash calculations for Python 3\n"
    "The calculation of the sepflash program as the Python module sepflash:\n"
    "read a case, change its stages, run one case or many on every core, and\n"
    "read each stage's flash and the five answers of the report. Every float\n"
    "is the exact single the program computes, and results_report gives the\n"
    "program's report file byte for byte. Built for Python ${SEPFLASH_PYTHON_VERSION}.")
endif()

include(CPack)
