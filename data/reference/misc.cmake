# Misc analytics, their attribute sets, and norms.
list(APPEND MODSQL74_SOURCES
  reference/misc.h
  reference/misc.cpp
  reference/miscattr.h
  reference/miscattr.cpp
  reference/norms.h
  reference/norms.cpp
)
list(APPEND MODSQL74_TEST_SOURCES
  reference/tests/miscfixture.h
  reference/tests/miscfixture.cpp
  reference/tests/misc_test.cpp
  reference/tests/miscattr_test.cpp
  reference/tests/norms_test.cpp
)
