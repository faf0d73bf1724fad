# Data source, sessions and transactions, the conventions of every call, errors, the generic
# executors, system parameters with the schema gate, and the maintenance services.
list(APPEND MODSQL74_SOURCES
  session/hooks.h
  session/hooks.cpp
  session/messages.h
  session/messages.cpp
  session/oledbexception.h
  session/oledbexception.cpp
  session/conventions.h
  session/conventions.cpp
  session/psession.h
  session/psession.cpp
  session/executors.h
  session/executors.cpp
  session/rowquery.h
  session/record.h
  session/rowquery.cpp
  session/sysparams.h
  session/sysparams.cpp
  session/datasource.h
  session/datasource.cpp
  session/statistics.h
  session/statistics.cpp
  session/datalink.h
  session/datalink.cpp
)
list(APPEND MODSQL74_TEST_SOURCES
  tests/dbfixture.h
  tests/dbfixture.cpp
  tests/session_test.cpp
  tests/sysparams_test.cpp
  tests/datalink_test.cpp
  tests/ado_datasource_test.cpp
)
