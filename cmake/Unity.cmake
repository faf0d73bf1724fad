# Unity builds. Parsing the same standard, Qt and GoogleTest headers is most of a small file's
# compile time even with precompiled headers (loading one costs about two seconds of its own), so
# the CI build type compiles the files of each target together, 16 to a compiler run
# (-DZEM_UNITY=ON, the default of that type only): a quarter of the time on two cores. The
# README's run command asks for it too (tools/demo.sh), so that a first run is quick; the
# developer's build compiles file by file, which also keeps each file honest about what it includes.
#
# In a unity build the files of a batch share one scope: two files of a target must not define
# the same file-local name (in an anonymous namespace or static). Where two would, a file's helpers
# stand in a namespace named after the file (gridedit::, procs_units::), and a name two files need
# lives once in a header they share. Every file joins its batch; none compiles alone.

if(CMAKE_BUILD_TYPE STREQUAL "CI")
  option(ZEM_UNITY "Compile the files of each target together (unity build)" ON)
else()
  option(ZEM_UNITY "Compile the files of each target together (unity build)" OFF)
endif()
if(ZEM_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)
endif()
