# The headers the uncertainty study's draws are made with, both header-only and included by the
# library's sources alone: Random123's Philox (Debian's librandom123-dev) and Boost.Math's
# distributions (libboost-math-dev). Target sepflash_draw_headers carries their folder.
if(TARGET sepflash_draw_headers)
  return()
endif()
# Found on the build machine even in a cross build: the WebAssembly build compiles the same
# headers for its own target.
find_path(SEPFLASH_RANDOM123_DIR Random123/philox.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
find_path(SEPFLASH_BOOST_MATH_DIR boost/math/distributions/normal.hpp PATHS /usr/include
          NO_CMAKE_FIND_ROOT_PATH)
if(NOT SEPFLASH_RANDOM123_DIR)
  message(FATAL_ERROR "Random123's headers are missing: install librandom123-dev")
endif()
if(NOT SEPFLASH_BOOST_MATH_DIR)
  message(FATAL_ERROR "Boost.Math's headers are missing: install libboost-math-dev")
endif()
add_library(sepflash_draw_headers INTERFACE)
if(EMSCRIPTEN)
  # The system's include folder also holds the C library's headers, which must not stand before
  # the WebAssembly build's own: the two libraries are reached through a folder of their own.
  set(staged ${PROJECT_BINARY_DIR}/draw-headers)
  file(MAKE_DIRECTORY ${staged})
  file(CREATE_LINK ${SEPFLASH_RANDOM123_DIR}/Random123 ${staged}/Random123 SYMBOLIC)
  file(CREATE_LINK ${SEPFLASH_BOOST_MATH_DIR}/boost ${staged}/boost SYMBOLIC)
  target_include_directories(sepflash_draw_headers SYSTEM INTERFACE ${staged})
else()
  foreach(dir IN ITEMS ${SEPFLASH_RANDOM123_DIR} ${SEPFLASH_BOOST_MATH_DIR})
    if(NOT dir IN_LIST CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
      target_include_directories(sepflash_draw_headers SYSTEM INTERFACE ${dir})
    endif()
  endforeach()
endif()
