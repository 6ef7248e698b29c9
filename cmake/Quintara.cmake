# Shared build settings: warnings, sanitizers, third-party packages and helpers for tests and benchmarks.

add_library(quintara_warnings INTERFACE)
target_compile_options(quintara_warnings INTERFACE
  -Wall -Wextra -Wno-unused-parameter -Woverloaded-virtual)
# No -Wnon-virtual-dtor: VST3 interfaces are released through reference counts, never deleted
# through a base pointer, and have no virtual destructor.

if(QUINTARA_SANITIZE)
  add_compile_options(-fsanitize=${QUINTARA_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${QUINTARA_SANITIZE})
  if(QUINTARA_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()

find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)

# libdeflate: whole-buffer zlib streams for the state chunk, several times faster than zlib.
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
add_library(quintara_deflate INTERFACE)
target_link_libraries(quintara_deflate INTERFACE PkgConfig::LIBDEFLATE)

# cJSON: Debian ships a CMake config; fall back to the plain library.
find_package(cJSON QUIET)
add_library(quintara_cjson INTERFACE)
if(TARGET cjson)
  target_link_libraries(quintara_cjson INTERFACE cjson)
else()
  find_library(CJSON_LIB cjson REQUIRED)
  target_link_libraries(quintara_cjson INTERFACE ${CJSON_LIB})
endif()
find_path(CJSON_INCLUDE cJSON.h PATH_SUFFIXES cjson REQUIRED)
target_include_directories(quintara_cjson SYSTEM INTERFACE ${CJSON_INCLUDE})

# Header-only queues and the font rasteriser.
add_library(quintara_queues INTERFACE)
find_path(CONCURRENTQUEUE_INCLUDE concurrentqueue.h PATH_SUFFIXES concurrentqueue concurrentqueue/moodycamel REQUIRED)
find_path(READERWRITERQUEUE_INCLUDE readerwriterqueue.h PATH_SUFFIXES readerwriterqueue REQUIRED)
target_include_directories(quintara_queues SYSTEM INTERFACE ${CONCURRENTQUEUE_INCLUDE} ${READERWRITERQUEUE_INCLUDE})
if(QUINTARA_SANITIZE MATCHES "thread")
  # The queues order some accesses with fences, which ThreadSanitizer does not model; GCC says so
  # in every file that includes them.
  target_compile_options(quintara_queues INTERFACE -Wno-tsan)
endif()

add_library(quintara_stb INTERFACE)
find_path(STB_INCLUDE stb_truetype.h PATH_SUFFIXES stb REQUIRED)
target_include_directories(quintara_stb SYSTEM INTERFACE ${STB_INCLUDE})

set(QUINTARA_VST3_SDK_DIR /usr/share/juce/modules/juce_audio_processors/format_types/VST3_SDK
  CACHE PATH "VST3 SDK sources")

# quintara_add_test(NAME SOURCES src... LIBS lib... [LABELS label...])
# One GoogleTest executable, its cases registered with CTest one by one.
function(quintara_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main quintara_warnings)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  # Labels are set once the cases are known: through gtest_discover_tests' PROPERTIES a list
  # value falls apart into words, and every label after the first was lost.
  set(labels_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
  file(WRITE "${labels_file}"
    "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${T_LABELS};unit\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${labels_file}")
endfunction()

# quintara_add_bench(NAME SOURCES src... LIBS lib...)
# A Google Benchmark executable; the `bench` target builds and runs them all.
function(quintara_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark quintara_warnings)
  set_property(GLOBAL APPEND PROPERTY QUINTARA_BENCHES ${name})
endfunction()
