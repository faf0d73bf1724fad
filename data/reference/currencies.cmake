# Currencies and rates, banks and bank accounts, series and recipes (paths relative to data/).
list(APPEND MODSQL74_SOURCES
  reference/currencies.h
  reference/currencies.cpp
  reference/banks.h
  reference/banks.cpp
  reference/series.h
  reference/series.cpp
  reference/recipes.h
  reference/recipes.cpp
)
list(APPEND MODSQL74_TEST_SOURCES
  reference/tests/currencyfixture.h
  reference/tests/currencyfixture.cpp
  reference/tests/currencies_test.cpp
  reference/tests/banks_test.cpp
  reference/tests/series_test.cpp
  reference/tests/recipes_test.cpp
)
