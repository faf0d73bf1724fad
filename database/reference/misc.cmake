# Reference data on the database side: misc analytics, their attribute sets, norms.
target_sources(zemvik_database PRIVATE
  reference/procs_misc.h
  reference/procs_misc.cpp
  reference/procs_miscattr.cpp
  reference/procs_norms.cpp
)
