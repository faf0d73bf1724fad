# Unity builds. Parsing the same standard, Qt and GoogleTest headers is most of a small file's
# compile time even with precompiled headers (loading one costs about two seconds of its own), so
# the CI build type compiles the files of each target together, 16 to a compiler run
# (-DZEM_UNITY=ON, the default of that type only): a quarter of the time on two cores. The
# README's and the developer's build compile file by file, which also keeps each file honest about
# what it includes.
#
# In a unity build the files of a batch share one scope: two files of a target must not define
# the same file-local name (in an anonymous namespace or static). The files listed below do, and
# compile alone; rename a clashing name and take its file off the list rather than add one.

if(CMAKE_BUILD_TYPE STREQUAL "CI")
  option(ZEM_UNITY "Compile the files of each target together (unity build)" ON)
else()
  option(ZEM_UNITY "Compile the files of each target together (unity build)" OFF)
endif()
if(ZEM_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)
endif()

set(ZEM_UNITY_ALONE
)

# Every target of <dir> and the folders below it.
function(zem_unity_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    zem_unity_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Called once every target exists (the end of the top CMakeLists.txt).
function(zem_unity_exclusions)
  if(NOT ZEM_UNITY)
    return()
  endif()
  list(TRANSFORM ZEM_UNITY_ALONE PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE alone)
  zem_unity_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(sources ${t} SOURCES)
    get_target_property(folder ${t} SOURCE_DIR)
    if(NOT sources)
      continue()
    endif()
    foreach(s IN LISTS sources)
      cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${folder} NORMALIZE OUTPUT_VARIABLE path)
      if(path IN_LIST alone)
        set_source_files_properties(${path} TARGET_DIRECTORY ${t} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
endfunction()
