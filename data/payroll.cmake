# Payroll data access: the payroll's own operations, some of them members of reference row sources.
list(APPEND MODSQL74_SOURCES
  payroll/agentdepperiod.cpp
)
list(APPEND MODSQL74_TEST_SOURCES
  payroll/tests/agentdepperiod_test.cpp
)
