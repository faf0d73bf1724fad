# Reference data on the database side: charts of accounts and accounts, enumerations.
target_sources(zemvik_database PRIVATE
  reference/procs_accounts.cpp
  reference/procs_enums.h
  reference/procs_enums.cpp
)
