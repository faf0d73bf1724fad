# How the tree is built: every area (a folder such as platform/com or data/reference) is one static
# library made by zem_area() from its folder's CMakeLists.txt; a deliverable (mbase74, modsql74 ...)
# is made of its areas by zem_deliverable(); zem_folders() adds folders and stops on a missing one.
# docs/ARCHITECTURE.md says how to add an area.

set(ZEM_WARNINGS -Wall -Wextra -Wno-unused-parameter)
# CI fails on a new warning; a developer's build only shows it.
if(CMAKE_BUILD_TYPE STREQUAL "CI")
  option(ZEM_WERROR "Treat our warnings as errors" ON)
else()
  option(ZEM_WERROR "Treat our warnings as errors" OFF)
endif()
if(ZEM_WERROR)
  list(APPEND ZEM_WARNINGS -Werror)
endif()
# In a unity build every source is an included file, where GCC reports a class that uses a type of
# its file's anonymous namespace (a test fixture's tests, say): sound in the file's own compile.
# (Clang has no such warning.)
if(ZEM_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND ZEM_WARNINGS -Wno-subobject-linkage)
endif()

# zem_folders(<folder>...)
# Adds each folder (relative to the current one). A folder without a CMakeLists.txt is an error:
# a misspelt or missing folder must not drop out of the build unnoticed.
function(zem_folders)
  foreach(folder IN LISTS ARGN)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/CMakeLists.txt)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${folder}: no such area (no CMakeLists.txt)")
    endif()
    add_subdirectory(${folder})
  endforeach()
endfunction()

# A static library of our sources: includes from the top of the tree, our warnings.
function(zem_static_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${ZEM_WARNINGS})
  zem_pch_candidate(${name})
endfunction()

# The target name of the current folder: its path from the top with "/" as "_" (data/access is
# data_access).
function(zem_folder_target out)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" name "${rel}")
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# Records an area for the include check (cmake/layers.cmake): its folder, its own files, and the
# targets it may include from (the areas it links, and for its tests the tests' libraries).
function(zem_record_area name folder files deps test_deps)
  set_property(GLOBAL APPEND PROPERTY ZEM_AREAS ${name})
  set_property(GLOBAL PROPERTY ZEM_AREA_FOLDER_${name} ${folder})
  set_property(GLOBAL PROPERTY ZEM_AREA_FILES_${name} ${files})
  set_property(GLOBAL PROPERTY ZEM_AREA_DEPS_${name} ${deps})
  set_property(GLOBAL PROPERTY ZEM_AREA_TEST_DEPS_${name} ${test_deps})
endfunction()

# zem_area([NAME <target>] SOURCES <files...> [PUBLIC <libs...>] [PRIVATE <libs...>]
#          [TESTS <files...>] [TEST_LIBS <libs...>])
# One area: a static library of SOURCES (paths relative to the area's folder). Link PRIVATE what
# only the sources use, PUBLIC only what the area's headers expose. TESTS join the test program of
# the deliverable that lists the area (ZEM_TEST_TARGET), or make one of the area's own
# (<target>_tests) when the area stands alone. The target is named after the folder unless NAME
# says otherwise.
function(zem_area)
  cmake_parse_arguments(A "" "NAME" "SOURCES;PUBLIC;PRIVATE;TESTS;TEST_LIBS" ${ARGN})
  if(A_NAME)
    set(name ${A_NAME})
  else()
    zem_folder_target(name)
  endif()
  if(NOT A_SOURCES)
    message(FATAL_ERROR "zem_area(${name}): no SOURCES")
  endif()
  zem_static_library(${name} ${A_SOURCES})
  target_link_libraries(${name} PUBLIC ${A_PUBLIC} PRIVATE ${A_PRIVATE})

  zem_record_files(${name} "${A_SOURCES};${A_TESTS}" "${A_PUBLIC};${A_PRIVATE}")
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL PROPERTY ZEM_AREA_FOLDER_${name} ${folder})
  set_property(GLOBAL PROPERTY ZEM_AREA_TEST_DEPS_${name} ${A_TEST_LIBS})
  if(ZEM_DELIVERABLE)
    set_property(GLOBAL APPEND PROPERTY ZEM_DELIVERABLE_AREAS_${ZEM_DELIVERABLE} ${name})
  endif()

  if(A_TESTS)
    if(ZEM_TEST_TARGET)
      target_sources(${ZEM_TEST_TARGET} PRIVATE ${A_TESTS})
      target_link_libraries(${ZEM_TEST_TARGET} PRIVATE ${name} ${A_TEST_LIBS})
    else()
      zem_tests(${name}_tests SOURCES ${A_TESTS} LIBS ${name} ${A_TEST_LIBS})
    endif()
  endif()
endfunction()

# zem_deliverable(<name> AREAS <folders...> [FOLDERS <folders...>] [SOURCES <files...>]
#                 [LIBS <libs...>] [TEST_SOURCES <files...>] [TEST_LIBS <libs...>])
# A deliverable made of its areas: adds each area's folder (in the order given, which is the order
# of their dependencies) and makes <name> the library of all of them, with LIBS (areas that stand
# outside the listed folders). SOURCES are the deliverable's own files, which put its areas
# together and may include any of them. The areas' tests, with TEST_SOURCES (support that the
# areas' tests share), make one test program, <name>_tests. FOLDERS are subfolders that are not
# part of the deliverable (a tool that stands above it). Every subfolder with a CMakeLists.txt
# must be listed in AREAS or FOLDERS.
function(zem_deliverable name)
  cmake_parse_arguments(A "" "" "AREAS;FOLDERS;SOURCES;LIBS;TEST_SOURCES;TEST_LIBS" ${ARGN})
  # Areas come only from the list: a fragment left from the old layout, or an area's folder that
  # the list misses, would otherwise drop out of the build unnoticed.
  file(GLOB fragments RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake
       ${CMAKE_CURRENT_SOURCE_DIR}/*/*.cmake)
  if(fragments)
    message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: ${fragments}: an area lists its sources in its "
                        "own CMakeLists.txt (docs/ARCHITECTURE.md, \"Adding an area\")")
  endif()
  file(GLOB subfolders RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(found IN LISTS subfolders)
    get_filename_component(folder ${found} DIRECTORY)
    if(NOT folder IN_LIST A_AREAS AND NOT folder IN_LIST A_FOLDERS)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${folder} has a CMakeLists.txt but is not "
                          "listed in zem_deliverable(${name} AREAS ...)")
    endif()
  endforeach()
  set(ZEM_DELIVERABLE ${name})
  set(ZEM_TEST_TARGET ${name}_tests)
  zem_tests(${name}_tests SOURCES ${A_TEST_SOURCES} LIBS ${A_TEST_LIBS})
  zem_folders(${A_AREAS})
  get_property(areas GLOBAL PROPERTY ZEM_DELIVERABLE_AREAS_${name})
  set(ZEM_DELIVERABLE "")
  set(ZEM_TEST_TARGET "")
  zem_folders(${A_FOLDERS})
  if(A_SOURCES)
    zem_static_library(${name} ${A_SOURCES})
    target_link_libraries(${name} PUBLIC ${A_LIBS} ${areas})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${A_LIBS} ${areas})
  endif()
  target_link_libraries(${name}_tests PRIVATE ${name})
  zem_record_files(${name} "${A_SOURCES}" "${A_LIBS};${areas}")
  zem_record_files(${name}_tests "${A_TEST_SOURCES}" "${name};${A_TEST_LIBS}")
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  set_property(GLOBAL PROPERTY ZEM_AREA_FOLDER_${name}_tests ${folder})
endfunction()

# zem_library(<target> SOURCES <files...> [LIBS <targets...>])
# A library that is no area (test support, a tool's work): its LIBS are PUBLIC.
function(zem_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  zem_static_library(${name} ${A_SOURCES})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  zem_record_files(${name} "${A_SOURCES}" "${A_LIBS}")
endfunction()

# zem_program(<target> SOURCES <files...> [LIBS <targets...>])
# A program that stands in an area's folder but above it (vbsrun, zemvik-db).
function(zem_program name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${ZEM_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  zem_record_files(${name} "${A_SOURCES}" "${A_LIBS}")
  zem_pch_candidate(${name})
endfunction()

# Records a library or program that is no area, by its files, for the include check.
function(zem_record_files name sources deps)
  set(files)
  foreach(f IN LISTS sources)
    if(f)
      get_filename_component(abs ${f} ABSOLUTE)
      list(APPEND files ${abs})
    endif()
  endforeach()
  zem_record_area(${name} "" "${files}" "${deps}" "")
endfunction()

# Called once every target exists (the end of the top CMakeLists.txt), before
# zem_precompile_headers: each of our targets that reaches GoogleTest (a test program, a test
# support library) is test code. It is marked so (the property ZEM_TEST_CODE) and compiled with
# ZEM_TEST_CODE_OPTIONS.
function(zem_test_code_options)
  get_property(targets GLOBAL PROPERTY ZEM_PCH_TARGETS)
  foreach(t IN LISTS targets)
    zem_pch_reach(${t} reach)
    if("GTest::gtest" IN_LIST reach OR "GTest::GTest" IN_LIST reach)
      set_target_properties(${t} PROPERTIES ZEM_TEST_CODE ON)
      if(ZEM_TEST_CODE_OPTIONS)
        target_compile_options(${t} PRIVATE ${ZEM_TEST_CODE_OPTIONS})
      endif()
    endif()
  endforeach()
endfunction()

# zem_tests(<target> [SOURCES <files...>] [LIBS <targets...>])
# A GoogleTest program; each test case is its own CTest entry, listed when the tests run (so that
# configuring and building stay cheap).
function(zem_tests name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${ZEM_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest zem_test_main)
  zem_pch_candidate(${name})
  # Each property value is a single item: the discovery passes the list on unquoted.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    EXTRA_ARGS --gtest_brief=1
    PROPERTIES
      ENVIRONMENT QT_QPA_PLATFORM=offscreen
      ENVIRONMENT_MODIFICATION ZEMVIK_SOURCE_DIR=set:${PROJECT_SOURCE_DIR}
      TIMEOUT 600)
endfunction()

# zem_benchmark(<target> SOURCES <files...> [LIBS <targets...>])
# Benchmarks measure; they are built with everything else but are not tests.
function(zem_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ZEM_BENCHMARKS)
    return()
  endif()
  if(NOT TARGET benchmark::benchmark)
    message(STATUS "Google Benchmark not found: ${name} skipped")
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark)
endfunction()
