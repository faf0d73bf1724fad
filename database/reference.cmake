# Reference data on the database side (tables and procedures), one fragment per group of elements:
# reference/<topic>.cmake adds that group's sources to zemvik_database and its tests. The argument
# readers and the element-tree places that every group uses are listed here.
target_sources(zemvik_database PRIVATE
  reference/agentcolumns.h
  reference/records.h
  reference/procedures.h
  reference/procedures.cpp
  reference/procs_agents.cpp
  reference/elementargs.h
  reference/elementargs.cpp
  reference/elementtree.h
  reference/elementtree.cpp
  reference/placerules.h
  reference/placerules.cpp
)
foreach(topic accounts entities misc currencies)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/reference/${topic}.cmake)
    include(reference/${topic}.cmake)
  endif()
endforeach()
