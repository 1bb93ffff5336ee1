# Helpers shared by every folder's CMakeLists.txt.
#
#   tq_add_library(<target> [DEPS <targets>...] [SOURCES <files>...])
#     One static library per folder. Without SOURCES every *.cpp/*.c of the folder is taken; a
#     folder without any is an error.
#   tq_add_test(<target> [DEPS <targets>...] [SOURCES <files>...])
#     One GoogleTest executable; without SOURCES every *.cpp of the folder. Links the shared test
#     main, which gives each test a fresh HOME, preferences folder and working folder.
#   tq_add_tool(<target> SOURCES <files>... [DEPS <targets>...])
#     One command-line program; links the tools' command-line convention (Platform/cli).

set(TQ_INCLUDE_ROOTS
  ${CMAKE_SOURCE_DIR}
  ${CMAKE_SOURCE_DIR}/Shared/TQLib
  ${CMAKE_SOURCE_DIR}/Shared
  ${CMAKE_SOURCE_DIR}/Morvelin)

function(tq_add_library target)
  cmake_parse_arguments(A "" "" "DEPS;SOURCES" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  endif()
  if(NOT A_SOURCES)
    message(FATAL_ERROR "${target}: no sources in ${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  add_library(${target} STATIC ${A_SOURCES})
  target_include_directories(${target} PUBLIC ${TQ_INCLUDE_ROOTS})
  if(A_DEPS)
    target_link_libraries(${target} PUBLIC ${A_DEPS})
  endif()
endfunction()

function(tq_add_test target)
  cmake_parse_arguments(A "" "" "DEPS;SOURCES" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT A_SOURCES)
    message(FATAL_ERROR "${target}: no test sources in ${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  add_executable(${target} ${A_SOURCES})
  target_include_directories(${target} PRIVATE ${TQ_INCLUDE_ROOTS} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE tq_test_main ${A_DEPS})
  tq_list_test_binary(${target})
  # Listing the tests of a sanitised binary on a busy machine can take longer than the default 5 s.
  gtest_discover_tests(${target}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120)
endfunction()

# Every GoogleTest executable goes into ${CMAKE_BINARY_DIR}/test-binaries.txt (tests/CMakeLists.txt
# writes it), for runs of whole binaries in one process (scripts/test-shuffled).
function(tq_list_test_binary target)
  set_property(GLOBAL APPEND PROPERTY TQ_TEST_TARGETS ${target})
  set_property(GLOBAL APPEND PROPERTY TQ_TEST_BINARIES "$<TARGET_FILE:${target}>")
endfunction()

# Sets out to TRUE when target links lib, directly or through the libraries it links.
function(tq_links_to target lib out)
  set(todo ${target})
  set(seen "")
  set(${out} FALSE PARENT_SCOPE)
  while(todo)
    list(POP_FRONT todo item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(NOT TARGET "${item}" OR "${item}" IN_LIST seen)
      continue()
    endif()
    if("${item}" STREQUAL "${lib}")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    list(APPEND seen "${item}")
    get_target_property(type ${item} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${item} LINK_LIBRARIES)
      if(direct)
        list(APPEND todo ${direct})
      endif()
    endif()
    get_target_property(interface ${item} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND todo ${interface})
    endif()
  endwhile()
endfunction()

function(tq_add_tool target)
  cmake_parse_arguments(A "" "" "DEPS;SOURCES" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  set_property(GLOBAL APPEND PROPERTY TQ_TOOLS ${target})
  target_include_directories(${target} PRIVATE ${TQ_INCLUDE_ROOTS})
  target_link_libraries(${target} PRIVATE platform_cli ${A_DEPS})
endfunction()
