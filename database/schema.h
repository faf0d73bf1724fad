#pragma once
// The one versioned definition of the database. A new database is built by running every step in
// order; an older one is brought up to date by running the steps it lacks, each in a transaction,
// after a copy of a single-file database has been made.

#include "database/connection.h"

#include <QString>
#include <QStringList>

namespace zdb {

// What the programs expect in the system parameters VERSION and VERSION_P.
constexpr int kSchemaVersion = 404;
constexpr int kPayrollVersion = 233;
constexpr const char* kSchemaLabel = "7.4";

// The revision of our own definition (system parameter SCHEMA_REV); grows with each step.
int latestRevision();

// The revision of the open database: 0 when it has none of our tables.
int currentRevision(Connection& conn);

// Builds every table of a new, empty database and writes the system parameters.
void createSchema(Connection& conn);
// The same up to an older revision, by that revision's own steps: what a database made by an
// older release holds (the upgrade tests start from it).
void createSchemaAtRevision(Connection& conn, int revision);

struct UpgradeReport {
    int from = 0;
    int to = 0;
    QString backup; // the copy made first (single-file databases), empty when nothing was done
    QStringList leftovers; // what unfinished earlier runs had left beside the file (removeLeftovers)
    QStringList notes; // what the upgrade changes for the book's users, for its administrator
};

// Runs the missing steps; refuses (Error::Kind::Version) a database that is not ours or is newer.
UpgradeReport upgradeSchema(Connection& conn);

// Problems found in the database; empty when it is sound and current.
QStringList checkSchema(Connection& conn);

} // namespace zdb
