#pragma once
// A throw-away database of either engine for tests: a file in a temporary folder, or a uniquely
// named database on the PostgreSQL server that ZEMVIK_TEST_PG names (dropped at the end).

#include "database/connection.h"
#include "database/registry.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <string>

namespace zdbtest {

// The engines a suite runs on; PostgreSQL tests skip when ZEMVIK_TEST_PG is unset.
bool postgresAvailable();
// The iterations of the password hashes that test databases get.
constexpr int kTestPasswordIterations = 1000;
zdb::ConnectionSettings postgresServer();
std::string engineName(zdb::Engine engine);
// Drops the server roles that a test made (users and groups of a PostgreSQL book outlive it);
// nothing without a server.
void dropServerRoles(const QStringList& roles);

// Runs the catalogue's procedure of that name on the connection, as a client's call does: the
// call with its return value and result sets. Throws zdb::Error as the procedure does, and
// std::runtime_error for a name the catalogue lacks.
zdb::Call callProcedure(zdb::Connection& conn, const char* name, QVariantList args = {});

class TestDatabase {
public:
    // Makes the empty database and builds the schema in it.
    explicit TestDatabase(zdb::Engine engine, bool withSchema = true);
    ~TestDatabase();

    const zdb::ConnectionSettings& settings() const { return settings_; }
    std::unique_ptr<zdb::Connection> connect() const;
    // A connection that acts for the book's user: a logon with the user's name and password on
    // SQLite; on PostgreSQL the owner's connection that checks them and acts for the user, as the
    // book server does. Throws Error AuthFailed as the logon fails.
    std::unique_ptr<zdb::Connection> connectAs(const QString& user, const QString& password) const;
    QString folder() const { return dir_.path(); }
    // Connection string of the client contract (without a password for PostgreSQL).
    QString initString(bool withPassword = true) const;

private:
    QTemporaryDir dir_;
    zdb::ConnectionSettings settings_;
    QString pgName_;
};

} // namespace zdbtest
