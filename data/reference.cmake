# Reference data: the records, operations and row sources of the book's elements.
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
