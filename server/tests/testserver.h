#pragma once
// A book server started in-process on loopback for tests, serving one test database of the
// PostgreSQL server that ZEMVIK_TEST_PG names, as the book "book".

#include "server/bookserver.h"

#include <QString>
#include <memory>

namespace zdbtest {
class TestDatabase;
}

namespace zservertest {

class TestServer {
public:
    // Port 0: any free port. Failed logons answer at once in tests unless `settings` say otherwise.
    explicit TestServer(const zdbtest::TestDatabase& db, quint16 port = 0);
    TestServer(const zdbtest::TestDatabase& db, zserver::Settings settings);
    ~TestServer();

    // With the script login, which they let log on to the database with kScriptPassword.
    static zserver::Settings settingsFor(const zdbtest::TestDatabase& db, quint16 port = 0);
    static constexpr char kScriptPassword[] = "zemvik-script-test";
    quint16 port() const { return server_->port(); }
    zserver::BookServer& server() { return *server_; }
    // The client's connection string, with the user and password when given.
    QString initString(const QString& user = {}, const QString& password = {}) const;
    void stop() { server_->stop(); }

private:
    std::unique_ptr<zserver::BookServer> server_;
};

} // namespace zservertest
