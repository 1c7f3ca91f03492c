# Shared flags and the helpers that declare area libraries and tests.

add_library(pawvella_warnings INTERFACE)
target_compile_options(pawvella_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Wunused -Woverloaded-virtual -Wpedantic -Wnull-dereference -Wformat=2)

# pawvella_add_area(NAME SOURCES ... LIBS ...): the static library pawvella_<NAME>
# (an interface library when the area has headers only).
function(pawvella_add_area name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  set(target pawvella_${name})
  if(NOT ARG_SOURCES)
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_LIBS})
    return()
  endif()
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_LIBS} PRIVATE pawvella_warnings)
  if(PAWVELLA_TEST_HOOKS)
    target_compile_definitions(${target} PUBLIC PAWVELLA_TEST_HOOKS=1)
  endif()
endfunction()

# pawvella_add_test(NAME SOURCES ... LIBS ... [LABELS ...] [X11] [NO_ENTRY]): one gtest binary, one CTest
# entry (none with NO_ENTRY: the caller adds its own).
# X11 tests run inside a private Xvfb with a window manager (scripts/with-xvfb).
function(pawvella_add_test name)
  cmake_parse_arguments(ARG "X11;NO_ENTRY" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main pawvella_warnings)
  # Shared test helpers, as "support/...".
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/native)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(ARG_NO_ENTRY)
    return()
  endif()
  set(labels ${ARG_LABELS})
  if(ARG_X11)
    list(APPEND labels x11)
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-xvfb $<TARGET_FILE:${name}>)
  else()
    list(APPEND labels unit)
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT 300
    ENVIRONMENT "PAWVELLA_SOURCE_DIR=${PROJECT_SOURCE_DIR};PAWVELLA_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()

# pawvella_add_subdirectories(DIR): every folder of DIR that has a CMakeLists.txt, in name order.
function(pawvella_add_subdirectories dir)
  file(GLOB lists LIST_DIRECTORIES false CONFIGURE_DEPENDS ${dir}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(list_file IN LISTS lists)
    get_filename_component(sub ${list_file} DIRECTORY)
    add_subdirectory(${sub})
  endforeach()
endfunction()
