# Access control on the database side: access lists, rights, trees, users and groups, document
# states, menu actions and per-user parameters (procedures and their tables).
target_sources(zemvik_database PRIVATE
  access/holders.h
  access/holders.cpp
  access/procedures.h
  access/procedures.cpp
  access/procs_acl.cpp
  access/procs_tree.cpp
  access/procs_users.cpp
  access/procs_store.cpp
)
target_sources(zemvik_database_tests PRIVATE
  access/tests/access_procedures_test.cpp
)
