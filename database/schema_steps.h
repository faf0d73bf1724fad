#pragma once
// The ordered steps of the schema, one per revision. A released revision is frozen: its
// statements stay as they were released, whatever the areas' tables become later, so that a
// database of any revision is upgraded by exactly the steps it lacks. A change is a new step at
// the end of schema_steps.cpp.

#include "database/connection.h"

#include <span>

namespace zdb::schema {

enum class Only { Both, SQLite, PostgreSQL };

struct Ddl {
    Only only;
    const char* text; // with the dialect's tokens ({ID}, {REAL} ...)
};

struct Step {
    int revision;
    std::span<const Ddl> statements;
    void (*build)(Connection&) = nullptr; // work beyond fixed statements, after them
};

std::span<const Step> steps();

// Installs the Cyrillic case folding of a PostgreSQL database (zem_fold) on a collation that
// folds whatever the database's own ctype; false when the server has no such collation.
bool installFolding(Connection& conn);

} // namespace zdb::schema
