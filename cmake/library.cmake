# libsepflash: the public API and every layer under it, as one library for other programs.
#
#   target sepflash_library (sepflash::sepflash)   libsepflash.a, or with BUILD_SHARED_LIBS=ON
#                                                  libsepflash.so.<ABI version>, showing the API alone
#   cmake --install <build>                        include/sepflash/sepflash.hpp, the headers it
#                                                  includes beside it, and the seven
#                                                  core headers it includes, the library, and
#                                                  the CMake package in lib/cmake/sepflash/
#
# The library is built from the objects of the folder libraries rather than by linking them,
# so that libsepflash.a holds everything a program needs and the exported target carries no
# dependency on targets that are not installed.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(SEPFLASH_LIBRARY_PARTS sepflash_core sepflash_console sepflash_flash sepflash_report
                           sepflash_run sepflash_studies)
# What the public header includes, by sibling name: installed beside one another they resolve
# from <prefix>/include alone. A header added to this chain must be added here.
set(SEPFLASH_PUBLIC_CORE_HEADERS components.hpp export.hpp fatal_error.hpp fluid_case.hpp
                                 limits.hpp train_result.hpp warning.hpp)

# The shared library's binary interface, which the release number does not follow: a struct of
# the public header that grows keeps every call source-compatible (a minor release) but changes
# the layout a program was compiled with. Raised whenever that layout changes; 2 since 1.2.0's
# stage figures, 3 since 1.3.0's answer line and text of FatalError, 4 since 1.4.0's vapour
# pressure at V/L = 4 and bubble point estimate in Wanted and Evaluation, 5 since 1.5.0's
# schema, which holds the figures beyond the train's by row so that a new one changes no layout.
set(SEPFLASH_ABI_VERSION 5)

add_library(sepflash_library)
add_library(sepflash::sepflash ALIAS sepflash_library)
foreach(part ${SEPFLASH_LIBRARY_PARTS})
  target_sources(sepflash_library PRIVATE $<TARGET_OBJECTS:${part}>)
  add_dependencies(sepflash_library ${part})
endforeach()
set_target_properties(sepflash_library PROPERTIES
  OUTPUT_NAME sepflash
  EXPORT_NAME sepflash
  LINKER_LANGUAGE CXX
  VERSION ${PROJECT_VERSION}
  SOVERSION ${SEPFLASH_ABI_VERSION})
# The calculation is compiled in; a program needs the declarations and C++20, nothing more.
# Within this build the headers are found from the source tree, installed from the prefix only.
target_include_directories(sepflash_library INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_compile_features(sepflash_library INTERFACE cxx_std_20)

get_target_property(sepflashLibraryType sepflash_library TYPE)
if(sepflashLibraryType STREQUAL "SHARED_LIBRARY")
  # Hidden visibility keeps the project's own symbols in; the version script also keeps in
  # the standard library's template instantiations, which the C++ runtime's headers mark
  # visible. -z defs: every symbol the library needs is found when it is linked.
  set(versionScript ${PROJECT_SOURCE_DIR}/cmake/sepflash.map)
  target_link_options(sepflash_library PRIVATE
    "LINKER:--version-script=${versionScript}" "LINKER:-z,defs" "LINKER:--gc-sections")
  set_property(TARGET sepflash_library APPEND PROPERTY LINK_DEPENDS ${versionScript})
endif()

set(packageDir ${CMAKE_INSTALL_LIBDIR}/cmake/sepflash)
install(TARGETS sepflash_library EXPORT sepflashTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
          NAMELINK_COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/include/sepflash/sepflash.hpp
              ${PROJECT_SOURCE_DIR}/include/sepflash/figures.hpp
              ${PROJECT_SOURCE_DIR}/include/sepflash/schema.hpp
              ${PROJECT_SOURCE_DIR}/include/sepflash/studies.hpp
              ${PROJECT_SOURCE_DIR}/include/sepflash/plots.hpp
              ${PROJECT_SOURCE_DIR}/include/sepflash/uncertainty.hpp
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/sepflash COMPONENT development)
list(TRANSFORM SEPFLASH_PUBLIC_CORE_HEADERS PREPEND ${PROJECT_SOURCE_DIR}/core/
     OUTPUT_VARIABLE coreHeaders)
install(FILES ${coreHeaders}
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/sepflash/core COMPONENT development)
install(EXPORT sepflashTargets NAMESPACE sepflash:: DESTINATION ${packageDir}
        COMPONENT development)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/sepflashConfig.cmake.in
  ${PROJECT_BINARY_DIR}/sepflashConfig.cmake
  INSTALL_DESTINATION ${packageDir})
# Semantic versioning: find_package(sepflash 1.0) accepts any 1.x; only a new major version
# may break a program written against an older one.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/sepflashConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/sepflashConfig.cmake
              ${PROJECT_BINARY_DIR}/sepflashConfigVersion.cmake
        DESTINATION ${packageDir} COMPONENT development)

# The consumer example, for whoever installs the library to start from.
install(FILES ${PROJECT_SOURCE_DIR}/examples/cpp/CMakeLists.txt
              ${PROJECT_SOURCE_DIR}/examples/cpp/main.cpp
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/cpp COMPONENT development)
