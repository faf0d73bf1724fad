# Payroll on the database side: its periods and its procedures.
target_sources(zemvik_database PRIVATE
  payroll/procedures.h
  payroll/procs_agents.cpp
)
