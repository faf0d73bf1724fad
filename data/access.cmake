# Access control: the current user's rights and access lists, element trees, document states,
# users and groups, menu actions and per-user parameters.
list(APPEND MODSQL74_SOURCES
  access/accessmessages.h
  access/accessmessages.cpp
  access/rights.h
  access/rights.cpp
  access/acl.h
  access/acl.cpp
  access/tree.h
  access/tree.cpp
  access/users.h
  access/users.cpp
  access/states.h
  access/states.cpp
  access/menuactions.h
  access/menuactions.cpp
  access/applocks.h
  access/applocks.cpp
)
list(APPEND MODSQL74_TEST_SOURCES
  access/tests/accessfixture.h
  access/tests/accessfixture.cpp
  access/tests/access_test.cpp
)
