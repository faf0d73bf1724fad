/*
 * Runs the session layer against a book: opening and logon, units of work, locks, procedure
 * executors and error reports. Tests on OpenTest open the book themselves, because they first
 * change stored versions, links or queued logons, while tests on UnitTest_ find it open. Many
 * checks pair the answer of a call with the messages it left in messages_, so a test clears that
 * list before the step it wants to count. A test that opens the book again after a success calls
 * resetDataSource first. The plain TEST cases use no book, and those for error reports put a
 * message hook of their own into a ScopedContext.
 */
#include "base/foundation/tests/languagefile.h"
#include "data/session/executors.h"
#include "data/session/messages.h"
#include "data/session/oledbexception.h"
#include "data/session/psession.h"
#include "data/tests/dbfixture.h"
#include "database/error.h"

#include <QFileInfo>

class OpenTest : public DbFixture {};
ZDB_BOTH_ENGINES(OpenTest);

TEST_P(OpenTest, OpensLoadsParametersAndKnowsTheAdministrator)
{
    ASSERT_TRUE(opened());
    CIDataSource* ds = extGetIDataSource();
    EXPECT_TRUE(messages_.empty());
    EXPECT_TRUE(ds->IsOpen());
    EXPECT_TRUE(extIsAdminMode());
    EXPECT_EQ(ds->SysParams.VersionNo, 404);
    EXPECT_EQ(ds->SysParams.VersionPNo, 233);
    EXPECT_EQ(ds->OpenTime.GetStatus(), COleDateTime::valid);
    // The password must not stay readable in the data source once the book is open.
    EXPECT_TRUE(ds->LogonPassword.isEmpty());
    if (GetParam() == zdb::Engine::PostgreSQL) {
        EXPECT_EQ(logonCalls_, 1);
        EXPECT_EQ(ds->UserName, logonUser_);
    } else {
        EXPECT_EQ(logonCalls_, 0); // a single-file book opens without the dialog
    }
    ds->Close();
    EXPECT_FALSE(ds->IsOpen());
    EXPECT_TRUE(extIsAdminMode()); // kept until the next Open
    // The second call finds the data source already closed and has to cope with that.
    ds->Close();
}

TEST_P(OpenTest, SchemaGateAcceptsRefusesAndWarns)
{
    // The text is judged before the number: "4.0" is refused although its number 404 is the
    // expected one, and "6.0" although 999 is higher. Only with "7.4" does the number decide: 404
    // opens silently, 405 opens with a notice, 403 is refused with a question.
    const struct {
        const char* text;
        int number;
        bool opens;
        unsigned message;
        DbMessageIcon icon;
    } cases[] = {
        {nullptr, 404, false, IDS_DB_NOT_OURS, DbMessageIcon::Error},
        {"4.0", 404, false, IDS_DB_VERSION_40, DbMessageIcon::None},
        {"6.0", 999, false, IDS_DB_VERSION_60, DbMessageIcon::None},
        {"7.4", 404, true, 0, DbMessageIcon::None},
        {"7.4", 405, true, IDS_DB_NEWER, DbMessageIcon::Information},
        {"7.4", 403, false, IDS_DB_OLDER, DbMessageIcon::Question},
    };
    for (const auto& c : cases) {
        // A null text is written as SQL NULL without quotes, so the first case tests a missing
        // version and not the word NULL.
        exec(QStringLiteral("UPDATE sys_params SET text_value = %1, num_value = %2 WHERE name = 'VERSION'")
                 .arg(c.text ? QStringLiteral("'%1'").arg(c.text) : QStringLiteral("NULL"))
                 .arg(c.number));
        messages_.clear();
        resetDataSource();
        // Three answers are enough for the three logon attempts one opening may make. The
        // single-file engine asks for none, and there the queue is simply not used.
        for (int i = 0; i < 3; ++i)
            logons_.push_back({logonUser_, logonPassword_});
        EXPECT_EQ(open(), c.opens) << (c.text ? c.text : "null") << " " << c.number;
        EXPECT_EQ(extGetIDataSource()->IsOpen(), c.opens);
        if (c.message == 0) {
            EXPECT_TRUE(messages_.empty());
        } else {
            ASSERT_EQ(messages_.size(), 1u);
            // Only this text takes arguments, the number found and then the number wanted, so it
            // has to be formatted before the comparison.
            if (c.message == IDS_DB_OLDER)
                EXPECT_EQ(messages_[0].text, DbFormatString(IDS_DB_OLDER, "403", "404"));
            else
                EXPECT_EQ(messages_[0].text, DbLoadString(c.message));
            EXPECT_EQ(messages_[0].icon, c.icon);
        }
    }
}

TEST_P(OpenTest, BadLinksAreToldOnceAndCreateNothing)
{
    const QString folder = db_->folder();
    const QString missingDb = folder + "/gone.zdb";
    // The links fail at different depths: no file, a file that is no link, a provider that is not
    // supported, and a sound link to a book that is not there. The last three files are written
    // while the table is built, before the first Open.
    const struct {
        QString udl;
        QString expected; // text the message contains
    } cases[] = {
        {folder + "/none.udl", DbFormatString(IDS_DB_FILE_NOT_FOUND, folder + "/none.udl")},
        {writeUdl("junk.udl", "no connection here"), "not a valid data link"},
        {writeUdl("access.udl", "Provider=Access;Data Source=x.mdb"), "Access"},
        {writeUdl("gone.udl", "Provider=SQLite;Data Source=" + missingDb), missingDb},
    };
    for (const auto& c : cases) {
        messages_.clear();
        EXPECT_FALSE(extGetIDataSource()->Open(c.udl));
        ASSERT_EQ(messages_.size(), 1u) << c.udl.toStdString();
        EXPECT_TRUE(messages_[0].text.contains(c.expected)) << messages_[0].text.toStdString();
        EXPECT_FALSE(extGetIDataSource()->IsOpen());
    }
    // SQLite creates a missing database file by default, so a mere attempt to open the link could
    // leave an empty book behind.
    EXPECT_FALSE(QFileInfo::exists(missingDb));

    // Credentials given by the application make every failure silent.
    messages_.clear();
    // The same missing link gave one message in the loop above, so silence here can only come from
    // this flag.
    extGetIDataSource()->CredentialsGiven = true;
    EXPECT_FALSE(extGetIDataSource()->Open(folder + "/none.udl"));
    EXPECT_TRUE(messages_.empty());
}

TEST_P(OpenTest, LogonRetriesThreeTimesAndCancelIsSilent)
{
    if (GetParam() != zdb::Engine::PostgreSQL)
        GTEST_SKIP() << "the server checks the password";
    const QString user = logonUser_, good = logonPassword_;
    // One wrong answer costs one message, and the second attempt opens the book.
    logons_ = {{user, "wrong"}, {user, good}};
    EXPECT_TRUE(open());
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, DbLoadString(IDS_DB_BAD_LOGON));
    resetDataSource();

    messages_.clear();
    // The right password stands fourth. Three messages and a failed opening show that the attempts
    // end after the third, since a fourth would have succeeded.
    logons_ = {{user, "a"}, {user, "b"}, {user, "c"}, {user, good}};
    EXPECT_FALSE(open());
    EXPECT_EQ(messages_.size(), 3u);
    EXPECT_FALSE(extGetIDataSource()->IsOpen());

    messages_.clear();
    // An empty queue makes the dialog answer with a cancel, which ends the opening at once and is
    // not an error to report.
    logons_.clear();
    EXPECT_FALSE(open());
    EXPECT_TRUE(messages_.empty());
}

TEST_P(OpenTest, LogonCheckAsksTheBookAndShowsNothing)
{
    const QString user = logonUser_, good = logonPassword_;
    logons_ = {{user, good}};
    ASSERT_TRUE(opened());
    messages_.clear();
    CIDataSource* ds = extGetIDataSource();
    if (GetParam() == zdb::Engine::PostgreSQL) {
        EXPECT_TRUE(ds->CheckLogon(user, good));
        EXPECT_FALSE(ds->CheckLogon(user, "wrong"));
    } else {
        // A single-file book without users of its own lets nobody on from elsewhere.
        EXPECT_FALSE(ds->CheckLogon(user, good));
    }
    // An empty user name is refused on both engines, even with a good password.
    EXPECT_FALSE(ds->CheckLogon(QString(), good));
    EXPECT_TRUE(messages_.empty());
    EXPECT_TRUE(ds->IsOpen());
    // The check depends on the open book, so credentials that were good a moment ago are refused
    // once it is closed.
    ds->Close();
    EXPECT_FALSE(ds->CheckLogon(user, good));
}

// Opens the book for each test. A skip inside DbFixture::SetUp only leaves that function, so the
// override has to ask IsSkipped itself before it tries to open.
class UnitTest_ : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        if (!IsSkipped()) {
            ASSERT_TRUE(opened());
        }
    }
    // Stores the default plan through the given session, so the write belongs to that session's
    // transaction and disappears with it. The tests read it back as DEFAULT_PLAN.
    static void setPlan(oledb::Session& s, long id)
    {
        oledb::Command cmd(s, "{call bp_sys_setdefplan} ?");
        cmd.SetI4(1, qint32(id));
        cmd.Execute();
    }
};
ZDB_BOTH_ENGINES(UnitTest_);

// Three units write 41, 42 and 43, and only the second commits. A CPSession destroyed with its
// transaction open rolls back, so the stored value is 42 after the second unit and still 42 after
// the third.
TEST_P(UnitTest_, AFailedUnitIsRolledBackAndNeverCommittedLater)
{
    {
        CPSession ps;
        oledb::Session& s = ps.GetSession();
        ASSERT_TRUE(ps.BeginTransaction());
        setPlan(s, 41);
        CPSession nested;
        // The session is asked for first because BeginTransaction also answers false when there is
        // none. This way the refusal can only be due to the transaction already open.
        nested.GetSession();
        EXPECT_FALSE(nested.BeginTransaction()); // refused, and the caller learns it
        // the unit fails here and returns without commit
    }
    {
        CPSession ps;
        oledb::Session& s = ps.GetSession();
        ASSERT_TRUE(ps.BeginTransaction());
        setPlan(s, 42);
        EXPECT_TRUE(ps.CommitTransaction());
    }
    EXPECT_EQ(scalar("SELECT num_value FROM sys_params WHERE name = 'DEFAULT_PLAN'").toInt(), 42);
    {
        CPSession ps;
        oledb::Session& s = ps.GetSession();
        ASSERT_TRUE(ps.BeginTransaction());
        setPlan(s, 43);
    }
    // A transaction left over from the third unit would make this call fail, just as the nested
    // one failed above.
    EXPECT_TRUE(extGetIDataSource()->BeginTransaction()); // nothing was left open
    EXPECT_TRUE(extGetIDataSource()->CommitTransaction());
    EXPECT_EQ(scalar("SELECT num_value FROM sys_params WHERE name = 'DEFAULT_PLAN'").toInt(), 42);
}

// A lock call that fails is told once and answered as a failure, never as a lock taken or
// released; in shared and pooled mode alike.
TEST_P(UnitTest_, AFailedLockOrUnlockIsToldAndAnsweredAsAFailure)
{
    CIDataSource* ds = extGetIDataSource();
    int told = 0;
    // The hook counts messages here and does not store them. It captures a local by reference, so
    // it may only be called while this test runs.
    extGetDbHooks().showMessage = [&](const QString&, DbMessageIcon) {
        ++told;
        return 1;
    };
    // The shared session is tried before the pool, which this test does not switch off again.
    for (bool pooled : {false, true}) {
        if (pooled)
            ds->SetConnectionPool();
        told = 0;
        EXPECT_EQ(ds->Lock(QString()), kLockFailed) << pooled; // a lock needs a name
        EXPECT_EQ(told, 1);
        // 0 means that the lock was taken or released. The second Unlock finds nothing to release
        // and answers with a negative number, so callers must test the value and not just that the
        // call returned.
        EXPECT_EQ(ds->Lock("op_5"), 0);
        EXPECT_EQ(ds->Unlock("op_5"), 0);
        EXPECT_LT(ds->Unlock("op_5"), 0) << pooled; // no longer held
    }
}

TEST_P(UnitTest_, PooledSessionsHaveConnectionsOfTheirOwn)
{
    CIDataSource* ds = extGetIDataSource();
    ds->SetConnectionPool();
    EXPECT_TRUE(ds->Pooled);
    EXPECT_TRUE(ds->IsOpen());
    // In pooled mode there is no shared connection to fall back on, yet IsOpen still answers true.
    // Code must not take an empty DataSource for a closed book.
    EXPECT_FALSE(ds->DataSource);
    EXPECT_EQ(ds->Lock("op_1"), 0); // a lock is held in pooled mode too
    {
        CPSession ps;
        // BeginTransaction does not fetch a session by itself. GetSession has to come first,
        // otherwise the unit would run without a transaction.
        ASSERT_TRUE(ps.BeginTransaction() == false); // no session asked for yet
        oledb::Session& s = ps.GetSession();
        ASSERT_TRUE(ps.BeginTransaction());
        setPlan(s, 77);
        CPSession other;
        // The first session is inside a transaction and this one is not, so the two do not share a
        // connection.
        EXPECT_EQ(other.GetSession().InTransaction(), false);
        // The 77 is not committed yet, so a reader outside the transaction still sees 0.
        EXPECT_EQ(scalar("SELECT num_value FROM sys_params WHERE name = 'DEFAULT_PLAN'").toInt(), 0);
    } // destroyed with its transaction open: rolled back
    EXPECT_EQ(scalar("SELECT num_value FROM sys_params WHERE name = 'DEFAULT_PLAN'").toInt(), 0);
    // The executor needs no transaction from its caller: the 5 can be read as soon as it returns.
    EXPECT_TRUE(DB_ExecProcId(u"{call bp_sys_setdefplan} ?", 5));
    EXPECT_EQ(scalar("SELECT num_value FROM sys_params WHERE name = 'DEFAULT_PLAN'").toInt(), 5);
    EXPECT_TRUE(messages_.empty());
}

// Closing before the switch leaves InitString empty, so a pooled session has nothing to connect
// with. The executor turns that into false and one message, and no exception reaches the caller.
TEST_P(UnitTest_, PoolSwitchedOnWhileClosedMakesEveryCallFailAndReport)
{
    CIDataSource* ds = extGetIDataSource();
    ds->Close();
    ds->SetConnectionPool();
    EXPECT_TRUE(ds->InitString.isEmpty());
    EXPECT_FALSE(DB_ExecProcId(u"{call bp_sys_setdefplan} ?", 5));
    EXPECT_EQ(messages_.size(), 1u);
}

TEST_P(UnitTest_, ExecutorsAnswerByTheirTable)
{
    EXPECT_TRUE(DB_ExecProcId(u"{call bp_sys_setdefplan} ?", 9));
    // The procedure answers 0 while unit 1 is unused, which means it may be deleted. The insert
    // below puts an entity into that unit, the answer becomes 1 and the same call gives false.
    EXPECT_TRUE(DB_ExecProcCanDelete(u"{? = call bp_unit_candelete} ?", 1, true)); // return value 0
    exec("INSERT INTO entities (ent_name, ent_unit, ent_guid) VALUES ('x', 1, '{6F9619FF-8B86-D011-B42D-00C04FC964FF}')");
    EXPECT_FALSE(DB_ExecProcCanDelete(u"{? = call bp_unit_candelete} ?", 1, true));
    EXPECT_EQ(DB_ExecProcReturnValue(u"{? = call bp_unit_candelete} ?", 1), 1);
    EXPECT_EQ(DB_ExecProcReturnLong(u"{call bp_user_getgroups}"), 0); // no row
    // A value no procedure here would give: finding it untouched shows that a missing row leaves
    // the caller's variable as it was.
    long out = 1234;
    EXPECT_EQ(DB_ExecProcLoadLong(u"{call bp_user_getgroups2} ?", 5, out), LoadResultNoRow);
    EXPECT_EQ(out, 1234);
    // This form has no separate answer for a missing row, so its 0 may also be a stored 0. Where
    // the difference matters, DB_ExecProcLoadLong tells the two apart.
    EXPECT_EQ(DB_ExecProcGetLong(u"{call bp_user_getgroups2} ?", 5), 0);
    QString text = "left";
    EXPECT_EQ(DB_ExecProcLoadString(u"{call bp_user_getgroups}", text), "");
    EXPECT_TRUE(DB_ExecProcNoParams(u"{call bp_log_clearnow}"));
    // With the entity gone the unit is free again and the raw return value goes back to 0.
    exec("DELETE FROM entities");
    EXPECT_EQ(DB_ExecProcReturnValue(u"{? = call bp_unit_candelete} ?", 1), 0);
    EXPECT_TRUE(messages_.empty());

    // A failure is reported once with the provider's text and turned into the failure value.
    EXPECT_FALSE(DB_ExecProcId(u"{call bp_not_there} ?", 1));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(messages_[0].text.contains("bp_not_there"));
    EXPECT_EQ(messages_[0].icon, DbMessageIcon::Warning);
    // The last argument decides whether a failure is shown. With false the caller still gets the
    // refusal, but the count stays at 1.
    EXPECT_FALSE(DB_ExecProcCanDelete(u"{? = call bp_not_there} ?", 1, false)); // silent
    EXPECT_EQ(messages_.size(), 1u);
    // A failed call and a missing row have different results, so the caller can tell an error from
    // an empty answer.
    EXPECT_EQ(DB_ExecProcLoadLong(u"{call bp_not_there} ?", 5, out), LoadResultFailed);
}

// Ids go out in groups of seven, and a last group that is not full still takes a whole execution:
// 7 ids need one, 8 need two (1 to 7, then 8 alone) and 15 need three. An empty list executes
// nothing. The series 1, 8 and 15 are the first ids of those groups, so the row count equals the
// number of executions.
TEST_P(UnitTest_, SevenAtATime)
{
    // One series in each group of seven ids: every execution gives one row.
    exec("INSERT INTO series (ser_id, ent_id) VALUES (1, 1), (8, 1), (15, 1)");
    std::vector<int> executions;
    for (size_t n : {0u, 7u, 8u, 15u}) {
        std::vector<long> ids;
        for (size_t i = 0; i < n; ++i)
            ids.push_back(long(i + 1));
        int rows = 0;
        CPSession ps;
        DB_ExecSevenAtATime(ps.GetSession(), "{call bp_series_set} ?,?,?,?,?,?,?", ids, [&](oledb::Rowset&) { ++rows; });
        executions.push_back(rows); // one row per execution
    }
    EXPECT_EQ(executions, (std::vector<int>{0, 1, 2, 3}));
}

TEST(Conventions, CopyCutsTheFieldAndTheCallersString)
{
    // The buffer is deliberately not cleared, so the zero at index 255 has to come from the copy.
    char16_t field[256];
    QString source(300, u'я');
    // 256 counts the terminator, so 255 of the 300 characters fit. The caller's string is
    // shortened too and stays equal to what is sent.
    DB_CopyStringParam(field, source, 256);
    EXPECT_EQ(source.size(), 255);
    EXPECT_EQ(field[255], 0);
    EXPECT_EQ(QString::fromUtf16(field), source);

    QUERY_TREE q;
    EXPECT_TRUE(q.IsRoot());
    // Adding 0 is ignored and the query stays at the root. That is why the depth is 1 after the 7,
    // not 2.
    q.Add(0);
    EXPECT_TRUE(q.IsRoot());
    q.Add(7);
    EXPECT_FALSE(q.IsRoot());
    EXPECT_EQ(q.GetDepth(), 1);
}

TEST(OleDbError, ReportShowsTheFirstRecordOnly)
{
    ScopedContext context;
    std::vector<std::pair<QString, DbMessageIcon>> shown;
    extGetDbHooks().showMessage = [&](const QString& t, DbMessageIcon i) {
        shown.push_back({t, i});
        return 1;
    };
    // Without records there is still one message, the standard text with no icon.
    COLEDBException(nullptr, oledb::IID_ICommand).ReportError();
    // The first text holds a backslash followed by an n, two characters. The report has to turn
    // them into a real line break.
    auto three = std::make_shared<const oledb::ErrorRecords>(
        oledb::ErrorRecords{{"first\\nline", {}, {}}, {"second", {}, {}}, {"third", {}, {}}});
    try {
        AfxThrowOLEDBException(three, oledb::IID_ICommand);
    } catch (const COLEDBException& e) {
        e.ReportError();
    }
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].first, DbLoadString(IDS_DB_NO_ERROR_INFO));
    EXPECT_EQ(shown[0].second, DbMessageIcon::None);
    EXPECT_EQ(shown[1].first, "first\nline");
    EXPECT_EQ(shown[1].second, DbMessageIcon::Warning);
}

// A save refused because another user saved the row meanwhile is told in the program's own
// words (its string resources, in the user's language), not in the engine's English.
TEST(OleDbError, AStaleSaveIsToldInTheProgramsLanguage)
{
    ScopedContext context;
    QStringList shown;
    extGetDbHooks().showMessage = [&](const QString& t, DbMessageIcon) {
        shown << t;
        return 1;
    };
    // The SQL state in the third field marks the record as a stale save. The engine's English text
    // is there to show that it is not what the user gets.
    const auto stale = std::make_shared<const oledb::ErrorRecords>(
        oledb::ErrorRecords{{"The operation 7 was changed by another user", {}, zdb::kStaleSqlState}});
    {
        // The block ends the Russian texts before the test installs a text source of its own.
        LanguageFileTexts russian("rus");
        COLEDBException(stale, oledb::IID_ICommand).ReportError();
    }
    extTextSource() = [](unsigned id) {
        return id == IDS_DB_CHANGED_BY_ANOTHER ? QStringLiteral("changed by another user") : QString();
    };
    COLEDBException(stale, oledb::IID_ICommand).ReportError();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("изменён другим пользователем"))) << shown[0].toStdString();
    EXPECT_EQ(shown[1], QStringLiteral("changed by another user"));
}

// A lost link to the server is told in the program's words too, with what the book adds (the
// server's reason, the locks that went to another user).
TEST(OleDbError, ALostLinkIsToldInTheProgramsLanguage)
{
    ScopedContext context;
    QStringList shown;
    extGetDbHooks().showMessage = [&](const QString& t, DbMessageIcon) {
        shown << t;
        return 1;
    };
    // The %1 takes the text of the record. "restored" has none, so the sentence about bp_x is
    // dropped, while the reason and the lock names of the other two states are carried into the
    // message.
    extTextSource() = [](unsigned id) {
        switch (id) {
        case IDS_DB_LINK_RESTORED: return QStringLiteral("restored");
        case IDS_DB_LINK_DOWN: return QStringLiteral("down: %1");
        case IDS_DB_LOCKS_LOST: return QStringLiteral("locks lost: %1");
        default: return QString();
        }
    };
    const struct {
        const char* state;
        const char* text;
        const char* shown;
    } cases[] = {
        {zdb::kNotRepeatedSqlState, "The procedure bp_x was not repeated.", "restored"},
        {zdb::kServerDownSqlState, "connection refused", "down: connection refused"},
        {zdb::kLocksLostSqlState, "op_7\nop_9", "locks lost: op_7\nop_9"},
    };
    for (const auto& c : cases) {
        shown.clear();
        COLEDBException(std::make_shared<const oledb::ErrorRecords>(
                            oledb::ErrorRecords{{QString::fromUtf8(c.text), {}, QString::fromLatin1(c.state)}}),
                        oledb::IID_ICommand)
            .ReportError();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0], QString::fromUtf8(c.shown)) << c.state;
    }
    // Without a text source the message names its id and what the book adds.
    extTextSource() = nullptr;
    COLEDBException(std::make_shared<const oledb::ErrorRecords>(
                        oledb::ErrorRecords{{"x", {}, QString::fromLatin1(zdb::kServerDownSqlState)}}),
                    oledb::IID_ICommand)
        .ReportError();
    EXPECT_EQ(shown.back(), QStringLiteral("#38462: x"));
}

// Ten ids go into the path but the procedure has eight places for them, parameters 3 to 10. They
// receive ids 1 to 8, and 9 and 10 are not sent.
TEST_P(UnitTest_, TreePathsSendEightIdsAndNamesAreCut)
{
    CPSession ps;
    oledb::Command cmd(ps.GetSession(), "{call bp_tree_getkey} ?,?,?,?,?,?,?,?,?,?");
    cmd.SetI4(1, 2);
    cmd.SetI4(2, 1);
    CTreePath path;
    for (DWORD id = 1; id <= 10; ++id)
        path.Add(id);
    DB_SetTreePathParams(cmd, 3, path);
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(cmd.GetParamValue(i + 2).toInt(), i);
    // Setting an empty path on the same command has to overwrite all eight places, or ids of the
    // previous path would travel with the next call.
    DB_SetTreePathParams(cmd, 3, CTreePath());
    for (int i = 1; i <= 8; ++i) {
        EXPECT_EQ(cmd.GetParamValue(i + 2).toInt(), 0);
        EXPECT_EQ(cmd.GetParamStatus(i + 2), oledb::DBSTATUS_S_OK); // 0 travels as a value
    }
    EXPECT_NO_THROW(cmd.Execute());
    oledb::Command named(ps.GetSession(), "{call bp_user_getgroups2} ?");
    // The limit of 40 is in bytes: 20 UTF-16 units, one of them the terminator, so 19 of the 25
    // letters remain.
    named.SetWStr(1, QString(25, u'и'), 40);
    EXPECT_EQ(named.GetParamValue(1).toString(), QString(19, u'и'));
    EXPECT_NO_THROW(named.Execute());
}

TEST_P(UnitTest_, PayrollGateRunsOnlyWhenAsked)
{
    // 232 is one below the payroll version the program expects. The schema version stays as it
    // was, so the main gate lets both openings through.
    exec("UPDATE sys_params SET num_value = 232 WHERE name = 'VERSION_P'");
    resetDataSource();
    for (int i = 0; i < 3; ++i)
        logons_.push_back({logonUser_, logonPassword_});
    EXPECT_TRUE(open()); // not asked
    resetDataSource();
    for (int i = 0; i < 3; ++i)
        logons_.push_back({logonUser_, logonPassword_});
    // The mode has to be set after the reset and before open(), which runs the gate. The first
    // opening met the same 232 without it and succeeded.
    extGetIDataSource()->Mode = CIDataSource::ModePayroll;
    messages_.clear();
    EXPECT_FALSE(open());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, DbFormatString(IDS_DB_PAYROLL_OLDER, "232", "233"));
    EXPECT_EQ(messages_[0].icon, DbMessageIcon::Question);
}
