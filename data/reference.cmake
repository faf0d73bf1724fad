# Reference data: the records, operations and row sources of the book's elements. Each group of
# elements beyond the agents lists its sources in reference/<topic>.cmake (paths relative to data/).
list(APPEND MODSQL74_SOURCES
  reference/elementhead.h
  reference/agents.h
  reference/agents.cpp
)
list(APPEND MODSQL74_TEST_SOURCES
  reference/tests/agentfixture.h
  reference/tests/agentfixture.cpp
  reference/tests/agents_test.cpp
)
foreach(topic accounts entities misc currencies)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/reference/${topic}.cmake)
    include(reference/${topic}.cmake)
  endif()
endforeach()
