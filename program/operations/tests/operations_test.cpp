// Operations as scripts use them: a new operation with transactions made, saved and read back
// through the work area's Operation and Operations members, its transactions edited and stored
// anew, document states through StateSet and SaveState, the collection's search and order, and
// the caches emptied when the book closes.
#include "program/shell/tests/programtest.h"
#include "program/shell/tests/scriptprobe.h"

#include "base/ui/appdata.h"
#include "data/access/acl.h"
#include "data/access/rights.h"
#include "data/access/users.h"
#include "data/access/states.h"
#include "data/documents/folders.h"
#include "data/operations/operations.h"
#include "data/reference/accounts.h"
#include "data/operations/store.h"
#include "data/session/datasource.h"
#include "data/session/messages.h"
#include "database/tests/testdb.h"
#include "platform/core/profilestore.h"
#include "platform/oledb/udl.h"
#include "program/demo/demobook.h"
#include "program/operations/operation.h"
#include "program/operations/operationcache.h"
#include "program/operations/register.h"
#include "program/operations/states.h"
#include "program/shell/elements.h"
#include "program/shell/mainapp.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"
#include "program/shell/site.h"
#include "program/shell/workarea.h"
#include "server/tests/testserver.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// What the book holds of an operation: its header and its rows as (list, row, debit, credit, sum).
struct Stored : DBC_OPERATION_QUERY {
    std::vector<SHORT_OPERATION_INFO> headers;
    std::vector<TRANSACTION_INFO> rows;
    void OnOperation(SHORT_OPERATION_INFO& row) override { headers.push_back(row); }
    void OnTransaction(TRANSACTION_INFO& row) override { rows.push_back(row); }
    std::string layout() const
    {
        std::string out;
        for (const TRANSACTION_INFO& r : rows)
            out += QStringLiteral("%1.%2:%3/%4=%5 ")
                       .arg(r.ListIndex)
                       .arg(r.RowIndex)
                       .arg(r.AccDbID)
                       .arg(r.AccCrID)
                       .arg(COleCurrency(static_cast<const VARIANT&>(r.Sum)).Format())
                       .toStdString();
        return out;
    }
};

class Operations : public ProgramTest {
protected:
    void RegisterAreas() override { RegisterOperationObjects(); }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
        probe().Run(QStringLiteral("Function E2(code)\n On Error Resume Next\n Execute code\n"
                                   " E2 = Err.Number & \" \" & Err.Description\nEnd Function\n"));
        for (const char* code : {"01", "02", "10", "60", "62", "90"})
            m_acc[code] = std::stol(probe().Eval(QStringLiteral("Workarea.GetAccID(\"%1\")").arg(QLatin1String(code))));
    }
    // The script lets its objects go before the book and the work area close.
    // A new operation in the script's variable `name`: one transaction of `rows` rows with the
    // accounts and sums given, dated in the work period.
    long saveNew(const QString& name, const QString& docName, long debit, long credit, int sum)
    {
        EXPECT_EQ(run(QStringLiteral("Set %1 = Workarea.CreateOperation\n"
                                     "%1.Name = \"%2\"\n"
                                     "%1.Trans(1).AccDbID = %3 : %1.Trans(1).AccCrID = %4 : %1.Trans(1).Sum = %5 : %1.Sum = %5\n"
                                     "ok = %1.Save")
                          .arg(name, docName)
                          .arg(debit)
                          .arg(credit)
                          .arg(sum)),
                  "");
        EXPECT_EQ(eval(QStringLiteral("ok")), "True") << qPrintable(m_messages.join(QLatin1Char('\n')));
        return std::stol(eval(name + QStringLiteral(".ID")));
    }

    std::map<std::string, long> m_acc;
};

TEST_F(Operations, NewOperationWithTransactionsIsSavedAndReadBack)
{
    const long a01 = m_acc["01"], a02 = m_acc["02"], a10 = m_acc["10"], a60 = m_acc["60"];
    // A new operation has one transaction with a first row ready, today's date and no id.
    ASSERT_EQ(run(QStringLiteral("Set op = Workarea.CreateOperation")), "");
    EXPECT_EQ(eval(QStringLiteral("op.IsNew & \" \" & op.ID & \" \" & op.TransCount & \" \" & op.TransList(1).Rows & \" \" & "
                                  "(op.Date = Date) & \" \" & op.TypeName & \" \" & op.Modified")),
              "True 0 1 1 True Operation False");
    ASSERT_EQ(run(QStringLiteral("op.Name = \"Поступление основных средств\"\n"
                                 "op.DocNo = \"17\" : op.Memo2 = \"первая|вторая\" : op.XStatus = \"A\"\n"
                                 "op.Trans(1, 1).AccDbID = %1 : op.Trans(1, 1).AccCrID = %2 : op.Trans(1, 1).Sum = 100\n"
                                 // The second row takes the accounts of the first (the inheritance).
                                 "op.Trans(1, 2).Sum = 25.5\n"
                                 "op.Trans(2).AccDbID = %3 : op.Trans(2).AccCrID = %4 : op.Trans(2).Sum = 7\n"
                                 "op.Sum = op.TransList(1).Sum + op.TransList(2).Sum")
                      .arg(a01)
                      .arg(a02)
                      .arg(a10)
                      .arg(a60)),
              "");
    EXPECT_EQ(eval(QStringLiteral("op.Trans(1, 2).AccDbID = %1 And op.Trans(1, 2).AccCrID = %2").arg(a01).arg(a02)),
              "True");
    EXPECT_EQ(eval(QStringLiteral("op.Modified & \" \" & op.Done & \" \" & op.XStatus & \"|\" & op.Sum")),
              "True True A  |132,5");
    ASSERT_EQ(eval(QStringLiteral("op.Save")), "True") << qPrintable(m_messages.join(QLatin1Char('\n')));
    const long id = std::stol(eval(QStringLiteral("op.ID")));
    ASSERT_NE(id, 0);
    EXPECT_EQ(eval(QStringLiteral("op.Modified & \" \" & op.IsNew & \" \" & op.TransCount")), "False False 2");

    // The book holds the header and three rows.
    Stored stored;
    ASSERT_TRUE(stored.LoadOne(id));
    ASSERT_EQ(stored.headers.size(), 1u);
    EXPECT_EQ(stored.headers[0].Name.toQString(), QStringLiteral("Поступление основных средств"));
    EXPECT_EQ(stored.headers[0].Memo.toQString(), QStringLiteral("первая\r\nвторая"));
    EXPECT_EQ(stored.headers[0].DoneState, osDone);
    EXPECT_EQ(stored.layout(),
              QStringLiteral("0.0:%1/%2=100 0.1:%1/%2=25,5 1.0:%3/%4=7 ").arg(a01).arg(a02).arg(a10).arg(a60).toStdString());
    // The save moved the program's current date, which scripts read as the last document date.
    EXPECT_EQ(eval(QStringLiteral("Workarea.LastDocDate = Date")), "True");

    // Workarea.Operation answers the one cached object of the id, loaded from the book.
    EXPECT_EQ(eval(QStringLiteral("Workarea.Operation(%1) Is Workarea.Operation(%1)").arg(id)), "True");
    COperationHash::Remove(id); // read it again from the book
    ASSERT_EQ(run(QStringLiteral("Set back = Workarea.Operation(%1)").arg(id)), "");
    EXPECT_EQ(eval(QStringLiteral(
                       "back.Name & \"|\" & back.DocNo & \"|\" & back.TransCount & \"|\" & back.TransList(1).Rows & \"|\" & "
                       "back.Trans(1, 2).Sum & \"|\" & back.Trans(2).RowNo & \"|\" & back.FindSum(\"TotalDbID\", %1) & \"|\" & "
                       "back.FindTransNB(\"accCRid\", %2).Sum & \"|\" & back.Modified")
                       .arg(a01)
                       .arg(a60)),
              "Поступление основных средств|17|2|2|25,5|1|125,5|7|False");
    // An id the book does not have answers Nothing and leaves no cache entry.
    const long cached = COperationHash::Count();
    EXPECT_EQ(eval(QStringLiteral("Workarea.Operation(987654) Is Nothing")), "True");
    EXPECT_EQ(COperationHash::Count(), cached);
    // The GUID finds the same object.
    EXPECT_EQ(eval(QStringLiteral("Workarea.FindGUID(10, back.GUID) Is back")), "True");
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
}

TEST_F(Operations, UntouchedTransactionsBeforeAReachedOneAreNotSavedAsRows)
{
    const long a01 = m_acc["01"], a02 = m_acc["02"], a10 = m_acc["10"], a60 = m_acc["60"];
    // Trans(3) makes transactions 2 and 3; the second is never touched, and the fourth is only
    // read: neither becomes a row of the book.
    ASSERT_EQ(run(QStringLiteral("Set op = Workarea.CreateOperation\n op.Name = \"Пропуск\"\n"
                                 "op.Trans(1).AccDbID = %1 : op.Trans(1).AccCrID = %2 : op.Trans(1).Sum = 4\n"
                                 "op.Trans(3).AccDbID = %3 : op.Trans(3).AccCrID = %4 : op.Trans(3).Sum = 6\n"
                                 "x = op.Trans(4).Sum\n op.Sum = 10\n ok = op.Save")
                      .arg(a01)
                      .arg(a02)
                      .arg(a10)
                      .arg(a60)),
              "");
    ASSERT_EQ(eval(QStringLiteral("ok")), "True") << qPrintable(m_messages.join(QLatin1Char('\n')));
    Stored stored;
    ASSERT_TRUE(stored.LoadOne(std::stol(eval(QStringLiteral("op.ID")))));
    EXPECT_EQ(stored.layout(),
              QStringLiteral("0.0:%1/%2=4 2.0:%3/%4=6 ").arg(a01).arg(a02).arg(a10).arg(a60).toStdString());
    // A row with an account but no sum is still an entry, and is kept.
    ASSERT_EQ(run(QStringLiteral("op.Trans(2).AccDbID = %1 : ok = op.Save").arg(a01)), "");
    ASSERT_EQ(eval(QStringLiteral("ok")), "True") << qPrintable(m_messages.join(QLatin1Char('\n')));
    Stored again;
    ASSERT_TRUE(again.LoadOne(std::stol(eval(QStringLiteral("op.ID")))));
    EXPECT_EQ(again.layout(),
              QStringLiteral("0.0:%1/%2=4 1.0:%1/0=0 2.0:%3/%4=6 ").arg(a01).arg(a02).arg(a10).arg(a60).toStdString());
}

TEST_F(Operations, ChangedRowsAreWrittenAndRemovedOnesDeleted)
{
    const long a01 = m_acc["01"], a02 = m_acc["02"], a10 = m_acc["10"], a60 = m_acc["60"];
    const long id = saveNew(QStringLiteral("op"), QStringLiteral("Три строки"), a01, a02, 10);
    ASSERT_EQ(run(QStringLiteral("op.Trans(1, 2).Sum = 20 : op.Trans(1, 3).Sum = 30\n"
                                 "op.Trans(2).AccDbID = %1 : op.Trans(2).AccCrID = %2 : op.Trans(2).Sum = 5\n"
                                 "ok = op.Save")
                      .arg(a10)
                      .arg(a60)),
              "");
    ASSERT_EQ(eval(QStringLiteral("ok")), "True");
    // Deleting row 1 moves the later rows up, keeping their ids; removing transaction 1 moves
    // transaction 2 down a number.
    ASSERT_EQ(run(QStringLiteral("op.TransList(1).DeleteRow 1 : op.TransList(1).Item(1).Sum = 21 : ok = op.Save")), "");
    ASSERT_EQ(eval(QStringLiteral("ok")), "True") << qPrintable(m_messages.join(QLatin1Char('\n')));
    Stored stored;
    ASSERT_TRUE(stored.LoadOne(id));
    EXPECT_EQ(stored.layout(),
              QStringLiteral("0.0:%1/%2=21 0.1:%1/%2=30 1.0:%3/%4=5 ").arg(a01).arg(a02).arg(a10).arg(a60).toStdString());

    ASSERT_EQ(run(QStringLiteral("op.DeleteTransList 1 : ok = op.Save")), "");
    ASSERT_EQ(eval(QStringLiteral("ok")), "True");
    Stored after;
    ASSERT_TRUE(after.LoadOne(id));
    EXPECT_EQ(after.layout(), QStringLiteral("0.0:%1/%2=5 ").arg(a10).arg(a60).toStdString());

    // Bad numbers raise 29002; an operation that was not changed saves nothing and stays clean.
    struct Case {
        const char* statement;
        const char* error;
    };
    const Case cases[] = {
        {"op.DeleteTransList 2", "29002"},
        {"x = op.TransList(0)", "29002"},
        {"x = op.Trans(1, 0)", "29002"},
        {"op.TransList(1).DeleteRow 5", "29002"},
        {"op.TransList(1).Rows = 0", "29002"},
        {"op.CopyEntities 3, 1", "29002"},
        {"op.LinkTo 1", "0"},
        {"Workarea.CreateOperation.LinkTo 1", "29000"},
        {"x = Workarea.CreateOperation.GetExtraData", "29024"},
        {"x = Workarea.CreateOperation.Params", "29017"},
        {"op.CalcSum \"=1\"", "29006"},
        {"x = Workarea.CreateOperationGUID(\"{00000000-0000-0000-0000-000000000000}\")", "10000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval(QStringLiteral("E(\"%1\")")
                           .arg(QString::fromUtf8(c.statement).replace(QLatin1Char('"'), QStringLiteral("\"\"")))),
                  c.error)
            << c.statement;
    // A saved operation keeps one parameter collection; its facts are kept for one date.
    EXPECT_EQ(eval(QStringLiteral(
                  "(op.Params Is op.Params) & \" \" & op.Params.Count & \" \" & (op.Facts Is op.Facts) & \" \" & "
                  "(op.Facts(Date - 3) Is op.Facts)")),
              "True 0 True False");
    // None of them changed the operation; LinkTo writes the link at once.
    EXPECT_EQ(eval(QStringLiteral("op.Modified & \" \" & op.Link")), "False 1");
}

TEST_F(Operations, HeaderSettersCutAndCompareAndTheClone)
{
    const long id = saveNew(QStringLiteral("op"), QStringLiteral("Оригинал"), m_acc["01"], m_acc["02"], 10);
    // Setting a field to its value is no change; texts longer than the book keeps are cut at the
    // save in the object too; XStatus is padded to three.
    ASSERT_EQ(run(QStringLiteral("op.Name = \"Оригинал\"")), "");
    EXPECT_EQ(eval(QStringLiteral("op.Modified")), "False");
    ASSERT_EQ(run(QStringLiteral("op.Name = String(300, \"я\") : op.XStatus = \"ABCDE\" : op.String2 = \"s2\" : "
                                 "op.Long3 = -7 : op.Sum1 = 1.25 : op.Date2 = DateSerial(2020, 2, 29) : ok = op.Save")),
              "");
    ASSERT_EQ(eval(QStringLiteral("ok")), "True") << qPrintable(m_messages.join(QLatin1Char('\n')));
    EXPECT_EQ(eval(QStringLiteral(
                  "Len(op.Name) & \" \" & op.XStatus & \" \" & op.String2 & \" \" & op.Long3 & \" \" & op.Sum1 & \" \" & "
                  "(op.Date2 = DateSerial(2020, 2, 29))")),
              "255 ABC s2 -7 1,25 True");
    // A clone is a new unsaved copy that keeps the rows and is not modified; saving it makes a
    // second operation, the original untouched.
    ASSERT_EQ(run(QStringLiteral("Set c = op.Clone : c.Name = \"Копия\" : okc = c.Save")), "");
    EXPECT_EQ(
        eval(QStringLiteral(
            "okc & \" \" & (c.ID <> op.ID) & \" \" & c.TransList(1).Rows & \" \" & c.Trans(1).Sum & \" \" & (op.Name = String(255, \"я\"))")),
        "True True 1 10 True");
    EXPECT_EQ(eval(QStringLiteral("Workarea.Operation(%1).Name = op.Name").arg(id)), "True");
    // The date put moves every row's date with it (LockDate is on by default).
    ASSERT_EQ(run(QStringLiteral("op.Date = Date - 1")), "");
    EXPECT_EQ(eval(QStringLiteral("op.Trans(1).Date = Date - 1")), "True");
}

TEST_F(Operations, StatesThroughStateSetAndSaveState)
{
    // Two states; the walks between them belong to users and groups (a later test).
    STATE_INFO draft, posted;
    draft.Name = QStringLiteral("Черновик");
    draft.Code = QStringLiteral("DRAFT");
    posted.Name = QStringLiteral("Проведен");
    posted.Code = QStringLiteral("POSTED");
    ASSERT_TRUE(draft.DB_Update() && posted.DB_Update());
    CStaticStateHash::RemoveAll();

    ASSERT_EQ(run(QStringLiteral("Set s = Workarea.StateSet")), "");
    EXPECT_EQ(eval(QStringLiteral(
                  "s.StateName(\"DRAFT\") & \"|\" & s.StateName(\"draft\") & \"|\" & s.IsStateExists(\"POSTED\") & \"|\" & "
                  "s.IsStateExists(\"NONE\") & \"|\" & UBound(s.NextStates(\"NONE\")) & \"|\" & s.StateFlag(\"DRAFT\", 2) & \"|\" & "
                  "s.StateFlag(\"NONE\", 2)")),
              "Черновик||True|False|-1|True|False");

    const long id = saveNew(QStringLiteral("op"), QStringLiteral("С состоянием"), m_acc["01"], m_acc["02"], 10);
    // From no state into any state; the same state again saves without a walk; a code that
    // names no state is 29002.
    EXPECT_EQ(eval(QStringLiteral("op.SaveState(\"DRAFT\") & \" \" & op.State & \" \" & op.SaveState(\"DRAFT\")")),
              "True DRAFT True");
    EXPECT_EQ(eval(QStringLiteral("E2(\"op.SaveState \"\"NONE\"\"\")")), "29002 Неверный аргумент");
    Stored stored;
    ASSERT_TRUE(stored.LoadOne(id));
    EXPECT_EQ(stored.headers.at(0).StateID, draft.ID);
    // The State put sets a code without the walk and is saved with the next save; an empty code
    // clears it.
    ASSERT_EQ(run(QStringLiteral("op.State = \"POSTED\" : ok = op.Save")), "");
    EXPECT_EQ(
        eval(QStringLiteral("ok & \" \" & Workarea.Operation(%1).State & \" \" & E(\"op.State = \"\"NONE\"\"\")").arg(id)),
        "True POSTED 29002");
    ASSERT_EQ(run(QStringLiteral("op.State = \"\" : ok = op.Save")), "");
    EXPECT_EQ(eval(QStringLiteral("ok & \" [\" & Workarea.Operation(%1).State & \"]\"").arg(id)), "True []");
}

TEST_F(Operations, CollectionOfAnElementsDocumentsFindsAndSorts)
{
    const long a90 = m_acc["90"], a62 = m_acc["62"];
    saveNew(QStringLiteral("o1"), QStringLiteral("Abcd"), a62, a90, 300);
    saveNew(QStringLiteral("o2"), QStringLiteral("xabc"), a62, a90, 100);
    saveNew(QStringLiteral("o3"), QStringLiteral("Beta"), a62, a90, 200);
    ASSERT_EQ(run(QStringLiteral("o1.DocNo = \"10\" : o1.Save : o2.DocNo = \"1a\" : o2.Save : o3.DocNo = \"2\" : o3.Save")),
              "");
    // The documents of account 90 in the work period, in the order they were saved.
    ASSERT_EQ(run(QStringLiteral("Set c = Workarea.Operations(2, %1)").arg(a90)), "");
    run(QStringLiteral("Function Names(col)\n For Each x In col : Names = Names & x.Name & \",\" : Next\nEnd Function"));
    // Its items are the cached objects: a new operation's save put a copy into the cache.
    EXPECT_EQ(eval(QStringLiteral(
                  "c.Count & \" \" & c.TypeName & \" \" & Names(c) & \" \" & (c(1) Is Workarea.Operation(o1.ID)) & \" \" & "
                  "(c(1) Is o1) & \" \" & E(\"x = c.Item(0)\") & \" \" & E(\"x = c.Item(4)\")")),
              "3 Operations Abcd,xabc,Beta, True False 10000 10000");
    struct Case {
        const char* call;
        const char* result;
    };
    const Case cases[] = {
        {"c.Find(\"abc\", 0, 1) = o1.ID", "True"}, // begins with, without case
        {"c.Find(\"\", 0, 0) = o1.ID", "True"}, // every name contains the empty text
        {"c.Find(\"zzz\")", "0"},
        {"c.FindAll(\"abc\").Count", "2"}, // contains
        {"c.FindAll(150, 3, 1).Count", "2"}, // sums above 150
        {"c.FindAll(Date, 2, 3).Count", "0"}, // no such comparison of dates
        {"E(\"c.Find 1, 6\")", "10000"},
        {"E(\"c.Sort 7\")", "10000"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(eval(QString::fromUtf8(k.call)), k.result) << k.call;
    const Case sorts[] = {
        {"c.Sort 1", "Abcd,Beta,xabc,"},
        {"c.Sort 4", "xabc,Beta,Abcd,"},
        {"c.Sort 5", "Abcd,xabc,Beta,"}, // 10, 1a, 2 by code unit
        {"c.Sort 5, 2", "xabc,Beta,Abcd,"}, // 1a, 2, 10 by leading number
    };
    for (const Case& s : sorts) {
        ASSERT_EQ(run(QString::fromUtf8(s.call)), "");
        EXPECT_EQ(eval(QStringLiteral("Names(c)")), s.result) << s.call;
    }
    // The tree's site gives the same documents of its element, and no selected ones: the main
    // window has no document list of its own.
    CSiteInfo site;
    site.kind = etAccount;
    site.id = a90;
    probe().Add(QStringLiteral("Site"), CreateSite(site));
    EXPECT_EQ(eval(QStringLiteral("Names(Site.Operations) & \" \" & Site.Selected.Count")), "Abcd,xabc,Beta, 0");
    // SaveAll writes the changed ones; the HTML rows escape what users typed.
    ASSERT_EQ(run(QStringLiteral("Set x2 = Workarea.Operation(o2.ID) : x2.Name = \"<b>x</b>\" : c.SaveAll")), "");
    EXPECT_EQ(eval(QStringLiteral("x2.Modified & \" \" & x2.Name")), "False <b>x</b>");
    EXPECT_EQ(eval(QStringLiteral(
                  "InStr(c.GetContentsAsHTML, \"&lt;b&gt;x&lt;/b&gt;\") > 0 And InStr(c.GetContentsAsHTML, \"<b>\") = 0")),
              "True");
}

// The rows go into a table of an HTML document through its object model, here one a script makes:
// row by row, with the cells' attributes and the users' texts escaped; an empty collection adds
// nothing, and an object that is no table ends it with False.
TEST_F(Operations, HtmlRowsAreInsertedIntoATable)
{
    const long a90 = m_acc["90"], a62 = m_acc["62"];
    saveNew(QStringLiteral("o1"), QStringLiteral("Аренда <b>"), a62, a90, 1500);
    saveNew(QStringLiteral("o2"), QStringLiteral("Возврат"), a62, a90, -5);
    ASSERT_EQ(run(QStringLiteral(
                      "Class Node\n"
                      " Public id, width, align, noWrap, innerHTML, color, backgroundColor, kids, n\n"
                      " Private st\n"
                      " Private Sub Class_Initialize : n = 0 : ReDim kids(3) : End Sub\n"
                      " Public Property Get style\n  If Not IsObject(st) Then Set st = New Node\n  Set style = st\n End Property\n"
                      " Function Add\n  Dim x : Set x = New Node\n  If n > UBound(kids) Then ReDim Preserve kids(n * 2)\n"
                      "  Set kids(n) = x : n = n + 1 : Set Add = x\n End Function\n"
                      " Function insertRow(at) : Set insertRow = Add : End Function\n"
                      " Function insertCell(at) : Set insertCell = Add : End Function\n"
                      "End Class\n"
                      "Class Bare : Public x : End Class\n"
                      "Set t = New Node\n"
                      "Set c = Workarea.Operations(2, %1)\n"
                      "done = c.InsertContentsIntoHTMLTable(t)")
                      .arg(a90)),
              "");
    EXPECT_EQ(eval(QStringLiteral("done & \" \" & t.n")), "True 2");
    EXPECT_EQ(eval(QStringLiteral("t.kids(0).id = CStr(o1.ID) And t.kids(1).id = CStr(o2.ID)")), "True");
    EXPECT_EQ(eval(QStringLiteral("IsEmpty(t.kids(0).style.backgroundColor) & \" \" & t.kids(1).style.backgroundColor")),
              "True lightcyan");
    const struct {
        const char* cell;
        const char* shown;
    } cells[] = {
        {"t.kids(0).n", "7"},
        {"t.kids(0).kids(0).width & \" \" & t.kids(0).kids(0).innerHTML",
         "1 <input type=checkbox onclick=\"docheckrow(this)\">"},
        {"t.kids(0).kids(1).innerHTML", "<img src='/art/doc.gif'>"},
        {"t.kids(0).kids(4).align & \" \" & t.kids(0).kids(4).noWrap & \" \" & IsEmpty(t.kids(0).kids(4).style.color)",
         "right True True"},
        {"t.kids(1).kids(4).style.color", "red"},
        {"t.kids(0).kids(5).innerHTML", "Аренда &lt;b&gt;"},
        {"t.kids(0).kids(6).innerHTML", "&nbsp;"},
    };
    for (const auto& k : cells)
        EXPECT_EQ(eval(QString::fromUtf8(k.cell)), k.shown) << k.cell;
    QString sum = extFormatSum(COleCurrency::FromDouble(1500), false);
    EXPECT_TRUE(sum.contains(QLatin1Char(' '))) << qPrintable(sum);
    EXPECT_EQ(eval(QStringLiteral("t.kids(0).kids(4).innerHTML")),
              (sum.replace(QLatin1Char(' '), QStringLiteral("&nbsp;")) + QStringLiteral("&nbsp;")).toStdString());
    EXPECT_EQ(eval(QStringLiteral("Workarea.Operations(2, -1).InsertContentsIntoHTMLTable(New Bare)")), "True");
    EXPECT_EQ(eval(QStringLiteral("c.InsertContentsIntoHTMLTable(New Bare)")), "False");
}

// Totals against the account "00" that pages built by scripts read and write, keyed by tags.
TEST_F(Operations, HtmlValuesAgainstTheZeroAccount)
{
    long plan = 0;
    QString planText;
    const long zero = SHORT_ACCOUNT_INFO::DB_CreateNew(m_acc["01"], 1, QStringLiteral("00"), QStringLiteral("Итоги"),
                                                       plan, planText, GUID_NULL);
    ASSERT_NE(zero, 0) << qPrintable(m_messages.join(QLatin1Char('\n')));
    const long main = saveNew(QStringLiteral("m"), QStringLiteral("Итоги месяца"), 0, 0, 0);
    const long other = saveNew(QStringLiteral("t"), QStringLiteral("С меткой"), m_acc["01"], m_acc["02"], 3);
    ASSERT_EQ(run(QStringLiteral("t.Tag = \"x\" : t.Save")), "");
    probe().Add(QStringLiteral("H"), extRequireHook(&COperationFactories::operationList)({main, other}));
    ASSERT_EQ(run(QStringLiteral("H.SetHTMLValue \"value_db\", \"10\", 500 : H.SetHTMLValue \"VALUE_CR\", \"60\", 200")),
              "");
    run(QStringLiteral("Function Pair(v)\n Pair = v(0) & \"/\" & v(1)\nEnd Function"));
    EXPECT_EQ(eval(QStringLiteral(
                  "Pair(H.GetHTMLValue(\"TOTAL_INCOME\", \"\")) & \" \" & Pair(H.GetHTMLValue(\"total_acc\", \"10\")) & \" \" & "
                  "Pair(H.GetHTMLValue(\"total_acc\", \"60\")) & \" \" & UBound(H.GetHTMLValue(\"agent_array\", \"none\")) & \" \" & "
                  "IsEmpty(H.GetHTMLValue(\"other\", \"\"))")),
              "500/200 500/0 0/200 -1 True");
    // The operation's rows: its first (empty) one, then the two written; a zero value removes
    // the matching row and the totals follow; the sum of the first transaction is its total.
    ASSERT_EQ(run(QStringLiteral("Set mm = Workarea.Operation(%1) : H.SetHTMLValue \"value_db\", \"10\", 0").arg(main)),
              "");
    EXPECT_EQ(eval(QStringLiteral(
                       "mm.TransList(1).Rows & \" \" & mm.Sum & \" \" & Pair(H.GetHTMLValue(\"total_income\", \"\")) & \" \" & "
                       "(mm.Trans(1, 2).AccDbID = %1)")
                       .arg(zero)),
              "2 200 0/200 True");
    EXPECT_EQ(eval(QStringLiteral("mm.Save")), "True") << qPrintable(m_messages.join(QLatin1Char('\n')));
}

// A sort is a change saved whole: the rows are written anew in their new order, so that a later
// edit of a row changes that row alone. The document, its rows lacking their accounts, is
// incomplete, is stored so and reads back so, and asking whether it is done changes nothing. On
// the demo book, then on a book of the server when there is one.
TEST_F(Operations, ASortedListIsSavedInOrderAndAnIncompleteDocumentStaysSo)
{
    const auto check = [&](const char* book) {
        SCOPED_TRACE(book);
        ASSERT_EQ(run(QStringLiteral("Set s = Workarea.CreateOperation : s.Name = \"Сортировка\"\n"
                                     "s.Trans(1, 1).Sum = 30 : s.Trans(1, 2).Sum = 10 : s.Trans(1, 3).Sum = 20 : s.Sum = 60\n"
                                     "first = s.Save\n"
                                     "s.TransList(1).Sort 2\n"
                                     "sorted = s.Modified\n"
                                     "s.Trans(1, 1).Sum = 11\n"
                                     "second = s.Save")),
                  "");
        EXPECT_EQ(eval(QStringLiteral("first & \" \" & sorted & \" \" & second")), "True True True")
            << qPrintable(m_messages.join(QLatin1Char('\n')));
        const long id = std::stol(eval(QStringLiteral("s.ID")));
        Stored stored;
        ASSERT_TRUE(stored.LoadOne(id));
        ASSERT_EQ(stored.headers.size(), 1u);
        EXPECT_EQ(stored.layout(), "0.0:0/0=11 0.1:0/0=20 0.2:0/0=30 ");
        EXPECT_EQ(stored.headers[0].DoneState, osIncomplete);
        COperationHash::Remove(id);
        ASSERT_EQ(run(QStringLiteral("Set back = Workarea.Operation(%1)").arg(id)), "");
        EXPECT_EQ(eval(QStringLiteral("back.TransList(1).Sum & \" \" & back.Done & \" \" & back.Modified")),
                  "61 False False");
    };
    check("demo book");
    if (!zdbtest::postgresAvailable())
        return;
    zdbtest::TestDatabase db(zdb::Engine::PostgreSQL);
    const QString udl = db.folder() + QStringLiteral("/book.udl");
    ASSERT_TRUE(oledb::WriteUdlFile(udl, db.initString(false)));
    probe().Run(QStringLiteral("Function Logon()\n Logon = \"uid=%1;pwd=%2\"\nEnd Function")
                    .arg(db.settings().user, db.settings().password));
    ASSERT_EQ(eval(QStringLiteral("Workarea.OpenDatabase2(\"%1\", Logon())").arg(udl)), "True")
        << qPrintable(m_messages.join(QLatin1Char('\n')));
    extGetAppData()->SetMyCompanyID(1); // a new book has no own company yet
    check("server book");
    ASSERT_EQ(run(QStringLiteral("Set s = Nothing : Set back = Nothing")), "");
    m_app->CloseDatabase();
}

// A document numbered by a rule is not saved when its number cannot be taken (the book failing
// the request, as a restarting server does): the user is told, nothing is written, and the next
// save, once numbers are given again, stores it with its number.
TEST_F(Operations, ADocumentWhoseNumberCannotBeTakenIsNotSaved)
{
    const QString folder = FreshTestFolder(QStringLiteral("numbers"));
    const QString udl = folder + QStringLiteral("/book.udl");
    ASSERT_TRUE(CreateDemoBook(folder + QStringLiteral("/book.zdb"), udl));
    ASSERT_EQ(eval(QStringLiteral("Workarea.OpenDatabase2(\"%1\")").arg(udl)), "True")
        << qPrintable(m_messages.join(QLatin1Char('\n')));
    zdb::Connection& book = extGetSession2().connection();
    book.execDirect(QStringLiteral("INSERT INTO autonum_rules (an_name, an_prefix, an_suffix, an_number) "
                                   "VALUES ('Ордера', 'КО-', '', 7)"));
    const long rule = [&] {
        zdb::Statement q = book.statement("SELECT an_id FROM autonum_rules WHERE an_name = 'Ордера'");
        q.run({});
        return q.next() ? long(q.integer(0)) : 0L;
    }();
    ASSERT_NE(rule, 0);
    const auto count = [&] {
        zdb::Statement n = book.statement("SELECT COUNT(*) FROM operations WHERE op_name = 'Нумеруемый'");
        n.run({});
        return n.next() ? n.integer(0) : -1;
    };
    const qint64 before = count();
    book.execDirect(QStringLiteral("CREATE TRIGGER no_numbers BEFORE UPDATE ON autonum_rules "
                                   "BEGIN SELECT RAISE(ABORT, 'numbers are not given now'); END"));
    m_messages.clear();
    ASSERT_EQ(run(QStringLiteral("Set op = Workarea.CreateOperation : op.Name = \"Нумеруемый\" : op.AutoNumID = %1\n"
                                 "op.Trans(1).Sum = 5 : op.Sum = 5 : ok = op.Save")
                      .arg(rule)),
              "");
    EXPECT_EQ(eval(QStringLiteral("ok & \"|\" & op.IsNew & \"|\" & op.DocNo")), "False|True|");
    EXPECT_TRUE(m_messages.join(QLatin1Char('\n')).contains(QStringLiteral("numbers are not given now")))
        << qPrintable(m_messages.join(QLatin1Char('\n')));
    EXPECT_EQ(count(), before);
    book.execDirect(QStringLiteral("DROP TRIGGER no_numbers"));
    ASSERT_EQ(run(QStringLiteral("ok = op.Save")), "");
    EXPECT_EQ(eval(QStringLiteral("ok & \"|\" & op.DocNo")), "True|КО-7");
    EXPECT_EQ(count(), before + 1);
    ASSERT_EQ(run(QStringLiteral("Set op = Nothing")), "");
    m_app->CloseDatabase();
}

// Through a book server, another user renames a document this program holds: its save is
// refused with the two editors' message, which tells the user to open the object anew. A script
// does so through the work area: the next Operation(id) reads the book again (the refused copy
// keeps its changes), and its save stands.
TEST_F(Operations, AfterAStaleSaveTheWorkAreaGivesTheBooksCopy)
{
    if (!zdbtest::postgresAvailable())
        GTEST_SKIP() << "ZEMVIK_TEST_PG is not set";
    zdbtest::TestDatabase db(zdb::Engine::PostgreSQL);
    auto other = db.connect();
    const QString user = QStringLiteral("zstaleadmin"), password = QStringLiteral("7315-stale");
    zdbtest::callProcedure(*other, "bp_user_create", {user, password});
    zdbtest::callProcedure(*other, "bp_user_include", {user, "db_accessadmin"});
    zservertest::TestServer server(db);
    const QString udl = db.folder() + QStringLiteral("/server.udl");
    ASSERT_TRUE(oledb::WriteUdlFile(udl, server.initString()));
    probe().Run(QStringLiteral("Function Logon()\n Logon = \"uid=%1;pwd=%2\"\nEnd Function").arg(user, password));
    ASSERT_EQ(eval(QStringLiteral("Workarea.OpenDatabase2(\"%1\", Logon())").arg(udl)), "True")
        << qPrintable(m_messages.join(QLatin1Char('\n')));
    extGetAppData()->SetMyCompanyID(1); // a new book has no own company yet
    const long id = saveNew(QStringLiteral("mine"), QStringLiteral("Анна"), 0, 0, 5);
    ASSERT_GT(id, 0);

    zdbtest::callProcedure(*other, "bp_document_rename", {int(id), "Борис"});
    m_messages.clear();
    ASSERT_EQ(run(QStringLiteral("mine.Memo = \"Заметка Анны\" : ok = mine.Save")), "");
    EXPECT_EQ(eval(QStringLiteral("ok")), "False");
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_EQ(m_messages[0], DbLoadString(IDS_DB_CHANGED_BY_ANOTHER));
    EXPECT_EQ(eval(QStringLiteral("mine.Memo & \"|\" & mine.Modified")), "Заметка Анны|True");

    m_messages.clear();
    EXPECT_EQ(eval(QStringLiteral("Workarea.Operation(%1).Name & \"|\" & Workarea.Operation(%1).Memo & \"|\"").arg(id)),
              "Борис||");
    ASSERT_EQ(run(QStringLiteral("Set again = Workarea.Operation(%1) : again.Memo = \"Вторая\" : ok = again.Save").arg(id)),
              "");
    EXPECT_EQ(eval(QStringLiteral("ok")), "True") << qPrintable(m_messages.join(QLatin1Char('\n')));
    zdb::Statement q = other->statement("SELECT op_name, op_memo FROM operations WHERE op_id = ?");
    q.run({int(id)});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0) + u'|' + q.text(1), QStringLiteral("Борис|Вторая"));
    ASSERT_EQ(run(QStringLiteral("Set mine = Nothing : Set again = Nothing")), "");
    m_app->CloseDatabase();
}

TEST_F(Operations, CachesAreEmptiedWhenTheBookCloses)
{
    const long id = saveNew(QStringLiteral("op"), QStringLiteral("Кэш"), m_acc["01"], m_acc["02"], 1);
    ASSERT_EQ(run(QStringLiteral("x = Workarea.Operation(%1).Name : Set s = Workarea.StateSet : y = s.IsStateExists(\"A\")")
                      .arg(id)),
              "");
    EXPECT_NE(COperationHash::Find(id), nullptr);
    // The text request of the frame reads the cache only.
    ELEMENT_TEXT_REQUEST request;
    request.ID = id;
    EXPECT_TRUE(FillElementText(9, request));
    EXPECT_EQ(request.S[0], QStringLiteral("Кэш"));
    // A saved operation moves to another folder at its next save.
    const long folder = SHORT_FOLDER_INFO::DB_CreateNew(0, 0, QStringLiteral("Папка операций"), GUID_NULL);
    ASSERT_EQ(run(QStringLiteral("Set w = Workarea.Operation(%1) : w.SetFolder %2 : ok = w.Save").arg(id).arg(folder)),
              "");
    EXPECT_EQ(eval(QStringLiteral("ok & \" \" & w.Folder.ID")), "True " + std::to_string(folder));
    EXPECT_EQ(DB_Operation_GetFolder(id), folder);
    // The extra status stored by the work area reaches the cached object; dropping the object
    // from the cache makes the next request read it again.
    EXPECT_EQ(eval(QStringLiteral("Workarea.SetDocXStatus(%1, \"Z\") & Workarea.Operation(%1).XStatus & \"|\"").arg(id)),
              "TrueZ  |");
    COperation* cached = COperationHash::Find(id);
    ASSERT_EQ(run(QStringLiteral("Workarea.RemoveOperationFromCache %1").arg(id)), "");
    EXPECT_EQ(COperationHash::Find(id), nullptr);
    EXPECT_EQ(eval(QStringLiteral("Workarea.Operation(%1).XStatus & \"|\"").arg(id)), "Z  |");
    EXPECT_NE(COperationHash::Find(id), cached);
    m_app->CloseDatabase();
    Pump();
    EXPECT_EQ(COperationHash::Count(), 0);
    EXPECT_FALSE(FillElementText(9, request));
}

// A user of a group: the folders' access lists and the document states decide what she may
// change; a refused change shows its message and leaves the operation as it was.
TEST_F(ShellTest, UserRightsGateTheChanges)
{
    RegisterOperationObjects();
    const QString folder = FreshTestFolder(QStringLiteral("rights"));
    const QString zdb = folder + QStringLiteral("/book.zdb");
    const QString udl = folder + QStringLiteral("/book.udl");
    const QString password = QStringLiteral("пароль-7");
    ASSERT_TRUE(CreateDemoBook(zdb, udl));
    long open = 0, closed = 0, inOpen = 0, inClosed = 0;
    STATE_INFO draft, posted;
    {
        CIDataSource* ds = extGetIDataSource();
        CProfileStore& machine = GetMachineProfile();
        const QString section = QStringLiteral("Users"), entry = QStringLiteral("InitialPassword");
        ASSERT_TRUE(ds->Open(udl));
        bool made = ACL_INFO::SetFlags(QStringLiteral("accountants"), etDatabase, 1, 0x1 | 0x2 | 0x8, 0)
                    && machine.WriteProfileString(section, entry, QStringLiteral("boss-pass"))
                    && DB_CreateUser(QStringLiteral("boss"), QString(), false);
        ds->Close();
        const QString bossUdl = TestFolder() + QStringLiteral("/rights/boss.udl");
        made = made
               && oledb::WriteUdlFile(bossUdl, QStringLiteral("Provider=SQLite;Data Source=%1;User ID=boss").arg(zdb));
        ds->CredentialsGiven = true;
        ds->LogonUser = QStringLiteral("boss");
        ds->LogonPassword = QStringLiteral("boss-pass");
        made = made && ds->Open(bossUdl) && machine.WriteProfileString(section, entry, password)
               && DB_CreateUser(QStringLiteral("ivanova"), QString(), false)
               && DB_CreateGroup(QStringLiteral("accountants"))
               && DB_IncludeIn(QStringLiteral("ivanova"), QStringLiteral("_accountants"));
        machine.DeleteEntry(section, entry);
        // Documents may be changed in one folder, only seen in the other. A draft may be edited
        // and posted; a posted document only seen.
        open = SHORT_FOLDER_INFO::DB_CreateNew(0, 0, QStringLiteral("Открытая"), GUID_NULL);
        closed = SHORT_FOLDER_INFO::DB_CreateNew(0, 0, QStringLiteral("Закрытая"), GUID_NULL);
        made = made && open && closed
               && ACL_INFO::SetFlags(QStringLiteral("accountants"), etFolder, open, 0x1 | 0x1000 | 0x2000 | 0x8000, 0)
               && ACL_INFO::SetFlags(QStringLiteral("accountants"), etFolder, closed, 0x1, 0);
        draft.Name = QStringLiteral("Черновик");
        draft.Code = QStringLiteral("DRAFT");
        posted.Name = QStringLiteral("Проведен");
        posted.Code = QStringLiteral("POSTED");
        const DWORD all = 0xFF, view = 0x1;
        made = made && draft.DB_Update() && posted.DB_Update()
               && STATE_INFO::DB_SetFlags(draft.ID, QStringLiteral("accountants"), all)
               && STATE_INFO::DB_SetFlags(posted.ID, QStringLiteral("accountants"), view)
               && STATE_INFO::DB_AddNext(draft.ID, QStringLiteral("accountants"), posted.ID);
        for (auto [folder, id] : {std::pair{open, &inOpen}, {closed, &inClosed}}) {
            OPERATION_SAVE_INFO op;
            op.Date = COleVariant(COleDateTime::GetCurrentTime());
            op.Name = QStringLiteral("Документ");
            op.NewFolderID = folder;
            op.StateID = draft.ID;
            TRANSACTION_INFO t;
            t.Sum = COleVariant(COleCurrency(5, 0));
            t.Date = op.Date;
            op.Trans.push_back(t);
            made = made && DB_Operation_Save(op);
            *id = op.ID;
        }
        ds->Close();
        ds->CredentialsGiven = false;
        ASSERT_TRUE(made) << qPrintable(m_messages.join(QLatin1Char('\n')));
    }
    const auto answerLogon = [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        for (QLineEdit* e : dialog->findChildren<QLineEdit*>())
            e->setText(e->echoMode() == QLineEdit::Password ? password : QStringLiteral("ivanova"));
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->isDefault())
                QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
    };
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, answerLogon);
    timer.start(20);
    ASSERT_TRUE(Start({udl}));
    timer.stop();
    ASSERT_TRUE(extGetWorkArea()->m_bOpen) << qPrintable(m_messages.join(QLatin1Char('\n')));
    ASSERT_FALSE(extIsAdminMode());
    m_messages.clear();
    {
        ScriptProbe probe;
        probe.Add(QStringLiteral("Workarea"), extGetWorkArea()->GetIDispatch(true));
        probe.Run(QStringLiteral("Function E2(code)\n On Error Resume Next\n Execute code\n"
                                 " E2 = Err.Number & \" \" & Err.Description\nEnd Function\n"));
        ASSERT_EQ(probe.Run(QStringLiteral("Set a = Workarea.Operation(%1) : Set b = Workarea.Operation(%2)")
                                .arg(inClosed)
                                .arg(inOpen)),
                  "");

        // The folder's right: the data layer's refusal, nothing changed.
        const auto step = [&](const char* statements, const char* expression) {
            EXPECT_EQ(probe.Run(QString::fromUtf8(statements)), "") << statements;
            return probe.Eval(QString::fromUtf8(expression));
        };
        EXPECT_EQ(step("a.Name = \"x\"", "a.Name & \" \" & a.Modified"), "Документ False");
        // Save asks the gates first, so it too is refused.
        EXPECT_EQ(step("a.Trans(1).Sum = 9", "a.Trans(1).Sum & \" \" & a.Save"), "5 False");
        EXPECT_EQ(m_messages.size(), 3) << qPrintable(m_messages.join(QLatin1Char('\n')));
        m_messages.clear();

        // Her group walks a draft to posted; a posted document refuses every change, with the
        // state's message naming her and the state.
        EXPECT_EQ(step("b.Name = \"Изменен\"", "b.SaveState(\"POSTED\") & \" \" & b.State & \" \" & b.Name"),
                  "True POSTED Изменен");
        EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
        EXPECT_EQ(step("b.Memo = \"m\" : b.Trans(1).AccDbID = 1 : b.TransCount = 3",
                       "b.SaveState(\"DRAFT\") & \" [\" & b.Memo & \"] \" & b.Trans(1).AccDbID & \" \" & b.TransCount"),
                  "False [] 0 1");
        ASSERT_EQ(m_messages.size(), 4) << qPrintable(m_messages.join(QLatin1Char('\n')));
        EXPECT_EQ(m_messages[0], QStringLiteral("Пользователь \"ivanova\" не может редактировать операции,\n"
                                                "которые находятся в состоянии \"Проведен\"."));
        // The list-wide currency setters ask the state first: refused, nothing set.
        m_messages.clear();
        EXPECT_EQ(step("b.TransList(1).SetCur 1, 2 : b.TransList(1).SetRate 1, 3",
                       "b.TransList(1).CurSum & \" \" & b.Modified"),
                  "0 False");
        ASSERT_EQ(m_messages.size(), 2) << qPrintable(m_messages.join(QLatin1Char('\n')));
        EXPECT_EQ(m_messages[1], QStringLiteral("Пользователь \"ivanova\" не может редактировать операции,\n"
                                                "которые находятся в состоянии \"Проведен\"."));
        // The bindings write through the same setters: each refusal is the state's, once.
        m_messages.clear();
        EXPECT_EQ(step("b.Trans(1).AccDbBind.Code = \"01\" : b.Trans(1).AgToBind.ID = 5 : b.Trans(1).MiscBind(1).ID = 7",
                       "b.Trans(1).AccDbID & \" \" & b.Trans(1).AgToID & \" \" & b.Trans(1).MiscID(1) & \" \" & b.Modified"),
                  "0 0 0 False");
        EXPECT_EQ(m_messages.size(), 3) << qPrintable(m_messages.join(QLatin1Char('\n')));
        // The walk: StateSet tells her where a draft may go.
        EXPECT_EQ(probe.Eval(QStringLiteral("Join(Workarea.StateSet.NextStates(\"DRAFT\"), \",\") & \"|\" & "
                                            "Workarea.StateSet.StateFlag(\"POSTED\", 2)")),
                  "POSTED|False");
    }
    Stored stored;
    ASSERT_TRUE(stored.LoadOne(inOpen));
    EXPECT_EQ(stored.headers.at(0).StateID, posted.ID);
    EXPECT_EQ(stored.headers.at(0).Name.toQString(), QStringLiteral("Изменен"));
}

} // namespace
