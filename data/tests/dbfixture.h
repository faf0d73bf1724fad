#pragma once
// A database on each engine with a data link to it, a fresh process context (data source, hooks,
// rights) for each test, the texts of the Russian language file as the library's text source, and
// the messages the library shows captured instead of shown.

#include "base/foundation/tests/languagefile.h"
#include "data/session/datasource.h"
#include "data/session/hooks.h"
#include "database/tests/engine_param.h"
#include "platform/core/context.h"
#include "server/tests/testserver.h"

#include <deque>
#include <optional>
#include <utility>
#include <vector>

// With ZEMVIK_TEST_ENGINE=server the PostgreSQL cases reach their book through a book server
// started in-process on loopback (the provider "Zemvik Server"), as a client of the server does.
class DbFixture : public zdbtest::EngineTest {
protected:
    static bool throughServer();

    void SetUp() override;
    void TearDown() override;

    // Closes the book and forgets the logon, as a user does between two openings.
    static void resetDataSource();
    bool open() { return extGetIDataSource()->Open(udl_); }
    // open() for an assertion: a failure says what the library reported.
    ::testing::AssertionResult opened();
    // Runs SQL on a connection of its own (to prepare the database behind the library's back).
    void exec(const QString& sql);
    QVariant scalar(const QString& sql);
    QString writeUdl(const QString& name, const QString& init);

    struct Message {
        QString text;
        DbMessageIcon icon;
    };
    std::vector<Message> messages_;
    std::deque<std::pair<QString, QString>> logons_; // answers of the logon dialog
    // Who the logon dialog answers as on PostgreSQL: the owner's login on a direct link, the
    // book's own administrator through a server (which lets no database login on).
    QString logonUser_;
    QString logonPassword_;
    int logonCalls_ = 0;
    QStringList logonNamesShown_; // the name the logon dialog showed at each call
    QString udl_;

private:
    std::optional<ScopedContext> context_;
    std::optional<LanguageFileTexts> texts_;
    std::optional<zservertest::TestServer> server_;
};
