// The data source hands scripts a connection object of their own on the open book.

#include "data/tests/dbfixture.h"
#include "platform/com/classregistry.h"
#include "platform/com/comptr.h"
#include "platform/com/errorinfo.h"
#include "platform/oledb/adoclasses.h"
#include "platform/oledb/adoconnection.h"

namespace {

using AdoDataSourceTest = DbFixture;

// The number in the first column of the first row the statement gives.
long firstNumber(CAdoConnection& connection, const QString& sql)
{
    CAdoConnection::Statement statement;
    statement.text = sql;
    auto result = connection.Run(statement);
    // A missing rowset and a failed fetch both give -1, a value no count can have, so a query that
    // failed shows up in the caller as a mismatch.
    ado::Row row;
    if (!result.rows || !result.rows->fetch(row))
        return -1;
    // The two engines need not deliver count(*) in the same variant type, so the value is
    // converted to VT_I4 before lVal, the union member for that type, is read.
    COleVariant n;
    VariantChangeType(&n, &row[0], 0, VT_I4);
    return n.lVal;
}

TEST_P(AdoDataSourceTest, HandsAnOpenConnectionOnTheBookWithoutItsPassword)
{
    CIDataSource* ds = extGetIDataSource();
    EXPECT_EQ(ds->GetADOConnectionDispatch(), nullptr); // nothing open yet
    ASSERT_TRUE(opened());
    const long params = scalar("SELECT count(*) FROM sys_params").toInt();
    ASSERT_GT(params, 0);

    // The shared session has to come first, because nothing in the loop switches the pool off
    // again.
    for (bool pooled : {false, true}) {
        SCOPED_TRACE(pooled ? "pooled" : "global session");
        if (pooled)
            ds->SetConnectionPool();
        // The returned pointer already carries a reference for the caller. Adopting it takes that
        // reference over without adding one, so each pass gives its connection object back.
        ComPtr<IDispatch> d = ComPtr<IDispatch>::adopt(ds->GetADOConnectionDispatch());
        ASSERT_TRUE(d);
        CAdoConnection* connection = CAdoConnection::FromDispatch(d);
        ASSERT_NE(connection, nullptr);
        // 1 is ADO's adStateOpen: the script gets a connection it can use without calling Open.
        EXPECT_EQ(connection->GetState(), 1);
        EXPECT_EQ(firstNumber(*connection, "SELECT count(*) FROM sys_params"), params);
        const QString shown = connection->GetConnectionString();
        EXPECT_FALSE(shown.contains(QLatin1String("Password"), Qt::CaseInsensitive)) << shown.toStdString();
        // QString::contains answers true for an empty argument, so without this guard the check
        // would fail wherever the logon has no password.
        if (!logonPassword_.isEmpty()) {
            EXPECT_FALSE(shown.contains(logonPassword_));
        }
    }
    EXPECT_TRUE(messages_.empty());

    ds->Close();
    EXPECT_EQ(ds->GetADOConnectionDispatch(), nullptr);
}

// The caller sees the object's own exception when the opening is refused, and no password in it.
TEST_P(AdoDataSourceTest, ARefusedOpeningReachesTheCallerAsADispatchException)
{
    CIDataSource* ds = extGetIDataSource();
    ASSERT_TRUE(opened());
    ds->SetConnectionPool();
    const QString wrong = QStringLiteral("not-the-password-42");
    // Each engine is refused in its own way: the server by a wrong password, the single-file
    // engine by a path where no book exists.
    if (GetParam() == zdb::Engine::PostgreSQL)
        ds->InitPassword.Seal(wrong);
    else
        ds->InitString = QStringLiteral("Provider=SQLite;Data Source=%1/missing.zdb").arg(db_->folder());
    try {
        IDispatch* d = ds->GetADOConnectionDispatch();
        if (d)
            d->Release();
        ADD_FAILURE() << "the opening was not refused";
    } catch (const COleDispatchException& e) {
        EXPECT_FALSE(e.m_strDescription.isEmpty());
        EXPECT_FALSE(e.m_strDescription.contains(wrong));
    }
    EXPECT_TRUE(messages_.empty()); // the caller reports it, not the data source
}

TEST_P(AdoDataSourceTest, AConnectionObjectThatCannotBeMadeIsReportedOnce)
{
    CIDataSource* ds = extGetIDataSource();
    ASSERT_TRUE(opened());
    // Registering first makes sure there is a class to take away, even when this test runs alone.
    RegisterAdoClasses();
    CoUnregisterClass(CLSID_AdoConnection);
    EXPECT_EQ(ds->GetADOConnectionDispatch(), nullptr);
    EXPECT_EQ(messages_.size(), 1u);
    // The class again, for the tests that follow.
    CoRegisterClass(CLSID_AdoConnection, QStringLiteral("ADODB.Connection.6.0"), QStringLiteral("ADODB.Connection"),
                    [](REFIID iid, void** ppv) {
                        // The new object starts with one reference held by its creator, and a
                        // successful query adds the caller's. Releasing the creator's leaves the
                        // caller as sole owner, or destroys the object when the interface was
                        // refused.
                        auto* connection = new CAdoConnection;
                        const HRESULT hr = connection->ExternalQueryInterface(iid, ppv);
                        connection->ExternalRelease();
                        return hr;
                    });
}

ZDB_BOTH_ENGINES(AdoDataSourceTest);

} // namespace
