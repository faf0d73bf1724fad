// PostgreSQL restarting under the book server while its clients save: the server's pool drops the
// connections the restart broke (one half-way through a commit among them) and every client goes
// on; a save whose commit was cut off is told that it may not have been done, never that it failed.
// A PostgreSQL server of the test's own restarts: the slow group runs it (server_restarts).

#include "database/schema.h"
#include "database/server.h"
#include "database/tests/restartwriters.h"
#include "database/tests/testdb.h"
#include "platform/oledb/serverclient.h"
#include "server/bookserver.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

TEST(ServerRestarts, EightClientsOfTheServerGoOnThroughRestartsAndNothingIsHalfWritten)
{
    if (qEnvironmentVariableIsEmpty("ZEMVIK_RESTART_ROUNDS"))
        GTEST_SKIP() << "restarts a server of its own: run in the slow group";
    if (!zdbtest::ScratchServer::available())
        GTEST_SKIP() << "no PostgreSQL 15 binaries to start a server of the test's own";
    zdbtest::ScratchServer postgres;
    ASSERT_TRUE(postgres.ready()) << postgres.failure().toStdString();
    zdb::createServerDatabase(postgres.settings(QStringLiteral("postgres")), QStringLiteral("book"));
    const auto direct = [&] { return zdb::Connection::open(postgres.settings(QStringLiteral("book"))); };
    const QString user = QStringLiteral("zrestarter"), password = QStringLiteral("7315-restart");
    {
        auto owner = direct();
        zdb::createSchema(*owner);
        zdbtest::callProcedure(*owner, "bp_user_create", {user, password});
        zdbtest::callProcedure(*owner, "bp_user_include", {user, "db_accessadmin"});
    }
    zserver::Settings settings;
    settings.port = 0;
    settings.owner = postgres.settings({});
    settings.books[QStringLiteral("book")] = QStringLiteral("book");
    settings.pool = 4; // fewer than the clients: connections are lent and given back all the while
    settings.logonDelayMs = 0;
    zserver::BookServer server(settings);
    server.start();
    const auto client = [&] {
        oledb::ServerAddress address;
        address.port = server.port();
        address.book = QStringLiteral("book");
        address.user = user;
        address.password = password;
        zdb::ConnectionSettings s = settings.owner;
        s.user = user;
        return zdb::Connection::attach(std::make_unique<oledb::ServerClient>(address), s);
    };
    zdbtest::writersGoOnThroughRestarts(postgres, 8, client, direct);
    server.stop();
}

} // namespace
