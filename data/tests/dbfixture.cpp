/*
 * Gives each test its own process context, captured messages, scripted logon answers and a data
 * link file to the test database. SetUp makes the context first, then hangs the hooks on it, and
 * writes the link last, once the database or server it points to is there. The library reaches the
 * book through that link, while exec and scalar use connections of their own.
 */
#include "data/tests/dbfixture.h"

#include "database/error.h"
#include "database/password.h"
#include "database/tests/testdb.h"
#include "platform/oledb/udl.h"

// Works on the data source of the current context, so it needs SetUp to have run. Captured
// messages and the logon answers still queued stay as they are.
void DbFixture::resetDataSource()
{
    CIDataSource* ds = extGetIDataSource();
    ds->Close();
    ds->Pooled = false;
    ds->PooledOpen = false;
    ds->InitString.clear();
    ds->Mode = 0;
    ds->CredentialsGiven = false;
    ds->LogonUser.clear();
    ds->LogonPassword.clear();
    ds->SysParams = CDBSysParams();
}

bool DbFixture::throughServer()
{
    return qEnvironmentVariable("ZEMVIK_TEST_ENGINE") == QLatin1String("server");
}

void DbFixture::SetUp()
{
    EngineTest::SetUp();
    // A skip in the base SetUp only returns from that function, so this one must stop too.
    // TearDown still runs then, and resetting the empty optionals does nothing.
    if (IsSkipped())
        return;
    // Must come before extGetDbHooks() below, because the hooks belong to the context.
    context_.emplace();
    texts_.emplace("rus");
    // The test's context starts at the full count: the users it makes get few iterations, as in
    // the database's tests.
    zdb::setPasswordIterationsForTesting(zdbtest::kTestPasswordIterations);
    auto& hooks = extGetDbHooks();
    hooks.showMessage = [this](const QString& text, DbMessageIcon icon) {
        messages_.push_back({text, icon});
        return 1;
    };
    // Notes the name offered before overwriting it, then uses up one queued answer. An empty queue
    // acts like a cancelled dialog.
    hooks.logon = [this](QString& user, QString& password) {
        ++logonCalls_;
        logonNamesShown_ << user;
        if (logons_.empty())
            return false;
        user = logons_.front().first;
        password = logons_.front().second;
        logons_.pop_front();
        return true;
    };
    if (GetParam() == zdb::Engine::PostgreSQL) {
        // As a link is written: no password in it, the logon dialog supplies it.
        if (throughServer()) {
            logonUser_ = QStringLiteral("zbookadmin");
            logonPassword_ = QStringLiteral("7315-book");
            // The book's administrator has to exist before a client can log on through the server
            // as that user.
            zdbtest::callProcedure(*conn_, "bp_user_create", {logonUser_, logonPassword_});
            zdbtest::callProcedure(*conn_, "bp_user_include", {logonUser_, "db_accessadmin"});
            server_.emplace(*db_);
            udl_ = writeUdl("book.udl", server_->initString());
        } else {
            logonUser_ = db_->settings().user;
            logonPassword_ = db_->settings().password;
            udl_ = writeUdl("book.udl", db_->initString(false));
        }
        // Enough for three logon calls; a fourth is refused unless the test queues more.
        for (int i = 0; i < 3; ++i)
            logons_.push_back({logonUser_, logonPassword_});
    } else {
        // This link is complete in itself, so no answers are queued and any logon request would be
        // refused.
        udl_ = writeUdl("book.udl", db_->initString());
    }
}

void DbFixture::TearDown()
{
    texts_.reset();
    // The context with its data source goes while the server it may be connected to still runs.
    context_.reset();
    server_.reset();
    EngineTest::TearDown();
}

QString DbFixture::writeUdl(const QString& name, const QString& init)
{
    const QString path = db_->folder() + "/" + name;
    QFile::remove(path);
    EXPECT_TRUE(oledb::WriteUdlFile(path, init));
    return path;
}

void DbFixture::exec(const QString& sql)
{
    auto conn = db_->connect();
    conn->execDirect(sql);
}

// Returns the first column of the first row. No row and failing SQL both give an invalid QVariant,
// whose toInt() is 0, just like a real count of 0.
QVariant DbFixture::scalar(const QString& sql)
{
    auto conn = db_->connect();
    try {
        zdb::Statement q = conn->scriptStatement(sql);
        q.run({});
        return q.next() ? q.value(0) : QVariant();
    } catch (const zdb::Error&) {
        return {};
    }
}

::testing::AssertionResult DbFixture::opened()
{
    // Only messages from this attempt are quoted: with two captured earlier, the loop starts at
    // index 2.
    const size_t before = messages_.size();
    if (open())
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "the book did not open";
    for (size_t i = before; i < messages_.size(); ++i)
        failure << "; reported: " << messages_[i].text.toStdString();
    return failure;
}
