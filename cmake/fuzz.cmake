# SPDX-License-Identifier: GPL-3.0-or-later
# libFuzzer targets, in a build of their own made with clang:
#   cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++-14 -DSAMPLE_FUZZ=ON
# tools/fuzz.sh builds and runs them.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "SAMPLE_FUZZ needs clang (libFuzzer): -DCMAKE_CXX_COMPILER=clang++-14")
endif()

set(FUZZ_SANITIZERS address,undefined)
set(FUZZ_COMPILE_OPTIONS -fsanitize=fuzzer-no-link,${FUZZ_SANITIZERS} -fno-sanitize-recover=all
                         -fno-omit-frame-pointer)
set(FUZZ_LINK_OPTIONS -fsanitize=fuzzer,${FUZZ_SANITIZERS})

# The port bus sources and the file, memory and text helpers they call,
# instrumented; only what a target calls is linked.
file(GLOB FUZZ_IO_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/io/*.cpp
     ${CMAKE_SOURCE_DIR}/platform/bench/*.cpp ${CMAKE_SOURCE_DIR}/platform/bus/*.cpp
     ${CMAKE_SOURCE_DIR}/platform/port/*.cpp ${CMAKE_SOURCE_DIR}/platform/record/*.cpp
     ${CMAKE_SOURCE_DIR}/platform/file/*.cpp ${CMAKE_SOURCE_DIR}/platform/dos/room.cpp
     ${CMAKE_SOURCE_DIR}/platform/dos/memory.cpp ${CMAKE_SOURCE_DIR}/platform/dos/window.cpp
     ${CMAKE_SOURCE_DIR}/platform/text/quote.cpp
     ${CMAKE_SOURCE_DIR}/platform/text/utf8.cpp ${CMAKE_SOURCE_DIR}/platform/text/cp865.cpp)
add_library(fuzz_io STATIC ${FUZZ_IO_SOURCES})
target_include_directories(fuzz_io PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(fuzz_io PRIVATE ${FUZZ_COMPILE_OPTIONS})
target_link_libraries(fuzz_io PUBLIC Threads::Threads PkgConfig::LIBCAP PkgConfig::LIBDEFLATE)

# What the program's own targets fuzz.
add_library(fuzz_program STATIC ${CMAKE_SOURCE_DIR}/common/number.cpp)
target_include_directories(fuzz_program PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(fuzz_program PRIVATE ${FUZZ_COMPILE_OPTIONS})

# Every fuzz/<name>_fuzz.cpp is a target, run by tools/fuzz.sh on
# fuzz/corpus/<name>/ (with fuzz/<name>.dict where there is one).
file(GLOB FUZZ_TARGET_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cpp)
add_custom_target(fuzz_targets)
foreach(src ${FUZZ_TARGET_SOURCES})
  get_filename_component(target ${src} NAME_WE)
  add_executable(${target} ${src})
  target_link_libraries(${target} PRIVATE fuzz_io fuzz_program)
  target_compile_definitions(${target} PRIVATE FUZZ_DATA_DIR="${CMAKE_SOURCE_DIR}/fuzz/data")
  target_compile_options(${target} PRIVATE ${FUZZ_COMPILE_OPTIONS})
  target_link_options(${target} PRIVATE ${FUZZ_LINK_OPTIONS})
  add_dependencies(fuzz_targets ${target})
endforeach()
