# The chart of accounts and the enumerations (paths relative to data/).
list(APPEND MODSQL74_SOURCES
  reference/accounts.h
  reference/accounts.cpp
  reference/enums.h
  reference/enums.cpp
)
list(APPEND MODSQL74_TEST_SOURCES
  reference/tests/accountfixture.h
  reference/tests/accountfixture.cpp
  reference/tests/accounts_test.cpp
  reference/tests/enums_test.cpp
)
