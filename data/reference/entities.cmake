# Entities with their fixed-asset cards, and units of measure (paths relative to data/).
list(APPEND MODSQL74_SOURCES
  reference/entities.h
  reference/entities.cpp
  reference/assets.h
  reference/assets.cpp
  reference/units.h
  reference/units.cpp
)
list(APPEND MODSQL74_TEST_SOURCES
  reference/tests/entityfixture.h
  reference/tests/entityfixture.cpp
  reference/tests/entities_test.cpp
  reference/tests/assets_test.cpp
  reference/tests/units_test.cpp
  reference/tests/keepers_test.cpp
)
