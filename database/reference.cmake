# Reference data on the database side: agents so far (tables and procedures).
target_sources(zemvik_database PRIVATE
  reference/schema_reference.h
  reference/schema_reference.cpp
  reference/agentcolumns.h
  reference/procedures.h
  reference/procedures.cpp
  reference/procs_agents.cpp
)
