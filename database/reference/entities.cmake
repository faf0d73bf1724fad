# Reference data on the database side: entities with their fixed-asset cards, units of measure.
target_sources(zemvik_database PRIVATE
  reference/entityprocs.h
  reference/procs_entities.cpp
  reference/procs_units.cpp
)
