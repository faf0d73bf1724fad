# Reference data on the database side: currencies and rates, banks and bank accounts, series, recipes.
target_sources(zemvik_database PRIVATE
  reference/currencygroup.h
  reference/procs_currencies.cpp
  reference/procs_banks.cpp
  reference/procs_series.cpp
)
