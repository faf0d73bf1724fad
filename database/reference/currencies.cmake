# Reference data on the database side: currencies and rates, banks and bank accounts, series, recipes.
target_sources(zemvik_database PRIVATE
  reference/schema_currencies.cpp
  reference/procs_currencies.cpp
)
