// Scripts reach the database through the ADO-compatible objects: a VBScript program run by our
// engine creates them by name, as scripts of the program do.

#include "database/tests/engine_param.h"
#include "platform/core/olevariant.h"
#include "platform/oledb/adoclasses.h"
#include "platform/script/engine.h"
#include "platform/script/value.h"

#include <gtest/gtest.h>

namespace {

class Host : public vbs::ScriptHost {
public:
    std::vector<vbs::ScriptError> errors;
    void onScriptError(const vbs::ScriptError& e) override { errors.push_back(e); }
    int msgBox(const QString&, int, const QString&) override { return 1; }
    QString inputBox(const QString&, const QString&, const QString& d, bool*) override { return d; }
};

// Each function answers a line that the test compares; the table below says what it must be.
const char* const kScript = R"VBS(
Dim cn, inserted

Sub Setup(cs)
    Set cn = CreateObject("ADODB.Connection")
    cn.Open cs
    cn.Execute "CREATE TABLE ado_t (id INTEGER PRIMARY KEY, name VARCHAR(40), amount DOUBLE PRECISION, big BIGINT)"
    Dim cmd, i, n
    Set cmd = CreateObject("ADODB.Command")
    Set cmd.ActiveConnection = cn
    cmd.CommandText = "INSERT INTO ado_t (id, name, amount, big) VALUES (?, ?, ?, ?)"
    cmd.Parameters.Append cmd.CreateParameter("id", 3, 1)
    cmd.Parameters.Append cmd.CreateParameter("name", 202, 1, 40)
    cmd.Parameters.Append cmd.CreateParameter("amount", 5, 1)
    cmd.Parameters.Append cmd.CreateParameter("big", 20, 1, , 5000000000)
    For i = 1 To 3
        cmd.Parameters("id").Value = i
        cmd.Parameters(1).Value = "it's " & i
        cmd.Parameters(2) = i * 1.5
        cmd.Execute n
        inserted = inserted + n
    Next
    cmd.Parameters(1).Value = Null
    cmd.Execute n, Array(4, Null, 0, 7)
    inserted = inserted + n
End Sub

Function Forward()
    Dim rs, s
    Set rs = cn.Execute("SELECT id, name, amount FROM ado_t WHERE id < 4 ORDER BY id")
    s = rs.RecordCount & " " & rs.CursorType & " " & rs.BOF & " " & rs.EOF & " " & rs.AbsolutePosition
    Do Until rs.EOF
        s = s & " | " & rs("id") & "=" & rs("NAME") & "/" & rs.Fields(2).Value & "/" & TypeName(rs(0).Value)
        rs.MoveNext
    Loop
    Forward = s & " | " & rs.EOF
End Function

Function FieldList()
    Dim rs, f, s
    Set rs = cn.Execute("SELECT id, name, amount, big FROM ado_t ORDER BY id")
    s = rs.Fields.Count
    For Each f In rs.Fields
        s = s & " " & f.Name & ":" & f.Type & ":" & f.DefinedSize
    Next
    s = s & " | " & TypeName(rs(1).Value) & " " & rs(1).ActualSize & " " & rs(3)
    rs.MoveNext: rs.MoveNext: rs.MoveNext
    s = s & " | " & IsNull(rs("name").Value) & " " & rs("name").ActualSize & " " & rs("big")
    FieldList = s & " [" & rs("name") & "] " & IsNull(rs(1) & Null)
End Function

Function ClientCursor()
    Dim rs, s
    Set rs = CreateObject("ADODB.Recordset")
    rs.CursorLocation = 3
    rs.Open "SELECT id FROM ado_t ORDER BY id", cn
    s = rs.RecordCount & " " & rs.CursorType & " " & rs.AbsolutePosition
    rs.MoveLast
    s = s & " " & rs(0) & "@" & rs.AbsolutePosition
    rs.MovePrevious
    s = s & " " & rs(0)
    rs.Move -5
    s = s & " " & rs.BOF & rs.AbsolutePosition
    rs.MoveFirst
    rs.Move 2
    ClientCursor = s & " " & rs(0)
End Function

Function Rows()
    Dim rs, a
    Set rs = cn.Execute("SELECT id, name FROM ado_t ORDER BY id")
    rs.MoveNext
    a = rs.GetRows(2)
    Rows = UBound(a, 1) & " " & UBound(a, 2) & " " & a(0, 0) & " " & a(1, 1) & " " & rs(0)
    a = rs.GetRows()
    Rows = Rows & " " & UBound(a, 2) & " " & rs.EOF
End Function

Function RestartAndBackward()
    Dim rs, s
    Set rs = cn.Execute("SELECT id FROM ado_t ORDER BY id")
    rs.MoveNext: rs.MoveNext
    rs.MoveFirst
    s = rs(0)
    On Error Resume Next
    rs.MovePrevious
    s = s & " " & (Err.Number <> 0)
    Err.Clear
    rs.MoveLast
    RestartAndBackward = s & " " & (Err.Number <> 0)
End Function

Function Interleaved()
    Dim a, b, s
    Set a = cn.Execute("SELECT id FROM ado_t ORDER BY id")
    Set b = cn.Execute("SELECT id FROM ado_t ORDER BY id DESC")
    Do Until a.EOF Or b.EOF
        s = s & a(0) & b(0) & " "
        a.MoveNext: b.MoveNext
    Loop
    Interleaved = s & Counted()
End Function

Function Counted()
    Dim rs
    Set rs = cn.Execute("SELECT count(*) AS n FROM ado_t")
    Counted = rs("n")
End Function

Function Transactions()
    Dim s, n, rs
    s = cn.BeginTrans()
    Set rs = cn.Execute("DELETE FROM ado_t", n)
    s = s & " " & n & " " & rs.State & " " & Counted()
    On Error Resume Next
    cn.BeginTrans
    s = s & " " & (Err.Number <> 0)
    On Error GoTo 0
    cn.RollbackTrans
    s = s & " " & Counted()
    On Error Resume Next
    cn.CommitTrans
    Transactions = s & " " & (Err.Number <> 0)
End Function

Function Procedures()
    Dim rs, s, cmd
    Set rs = cn.Execute("{call bp_srv_info}")
    s = TypeName(rs(3).Value) & " " & TypeName(rs(4).Value) & " " & rs.Fields(3).Type & " " & rs.Fields(4).Type
    Set cmd = CreateObject("ADODB.Command")
    Set cmd.ActiveConnection = cn
    cmd.CommandText = "{? = call bp_user_isadmin}"
    cmd.Parameters.Append cmd.CreateParameter("RETURN_VALUE", 3, 4)
    cmd.Execute
    s = s & " " & cmd.Parameters(0).Value
    cmd.Parameters(0).Value = Empty
    cmd.CommandText = "bp_user_isadmin"
    cmd.CommandType = 4
    Set rs = cmd.Execute()
    Procedures = s & " " & cmd.Parameters(0).Value & " " & rs.State
End Function

Function Failures()
    Dim rs, s
    On Error Resume Next
    Set rs = cn.Execute("SELEC nothing FROM ado_t")
    s = (Err.Number <> 0) & " " & (InStr(Err.Description, "syntax error") > 0)
    Err.Clear
    cn.Execute "{call no_such_procedure}"
    s = s & " " & (Err.Number <> 0)
    Err.Clear
    Set rs = cn.Execute("SELECT id FROM ado_t WHERE id > 100")
    s = s & " " & rs.BOF & rs.EOF
    x = rs("id")
    s = s & " " & Err.Number
    Err.Clear
    x = rs("nope")
    s = s & " " & Err.Number
    Err.Clear
    cn.ConnectionString = "Provider=SQLite"
    Failures = s & " " & Err.Number
End Function

Function Refused(cs)
    Dim c
    Set c = CreateObject("ADODB.Connection")
    On Error Resume Next
    c.Open cs, "", "wrong-pass"
    Refused = (Err.Number <> 0) & " " & c.State & " " & InStr(Err.Description, "wrong-pass") & " " & InStr(c.ConnectionString, "wrong-pass")
End Function

' Held rows of an empty result: no position at all, both ends at once.
Function EmptyClientCursor()
    Dim rs
    Set rs = CreateObject("ADODB.Recordset")
    rs.CursorLocation = 3
    rs.Open "SELECT id FROM ado_t WHERE id > 100", cn
    EmptyClientCursor = rs.RecordCount & " " & rs.BOF & " " & rs.EOF & " " & rs.AbsolutePosition
End Function

' A field given as a value stands for its value, as in an array of values or an untyped parameter.
Function FieldsAsValues()
    Dim rs, cmd, r, s
    Set rs = cn.Execute("SELECT id FROM ado_t WHERE id = 2")
    Set cmd = CreateObject("ADODB.Command")
    Set cmd.ActiveConnection = cn
    cmd.CommandText = "SELECT name FROM ado_t WHERE id = ?"
    Set r = cmd.Execute(, Array(rs("id")))
    s = r(0)
    cmd.Parameters.Append cmd.CreateParameter("id")
    cmd.Parameters(0).Value = rs.Fields("id")
    Set r = cmd.Execute()
    FieldsAsValues = s & " " & r(0)
End Function

' A restart that fails leaves the recordset closed, not reading a stream that is gone.
Function RestartThatFails()
    Dim rs, s
    cn.Execute "CREATE VIEW ado_v AS SELECT id FROM ado_t"
    Set rs = cn.Execute("SELECT id FROM ado_v ORDER BY id")
    rs.MoveNext
    cn.Execute "DROP VIEW ado_v"
    On Error Resume Next
    rs.MoveFirst
    s = (Err.Number <> 0) & " " & rs.State
    Err.Clear
    rs.MoveNext
    RestartThatFails = s & " " & Err.Number
End Function

' The third row fails in the engine (no sort, so that rows come before it): the stream raises it
' there, after a statement run between.
Function FailureInAStream()
    Dim rs, s
    Set rs = cn.Execute("SELECT abs(-9223372036854775805 - n) AS v FROM (SELECT 1 AS n UNION ALL " & _
        "SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4) t")
    rs.MoveNext
    s = rs.EOF & " " & Counted()
    On Error Resume Next
    rs.MoveNext
    FailureInAStream = s & " " & (Err.Number <> 0) & " " & rs.EOF
End Function

Function Closing()
    Dim rs, s, f
    Set rs = CreateObject("ADODB.Recordset")
    rs.Open "SELECT id, name FROM ado_t", cn
    Set f = rs.Fields(1)
    rs.Close
    rs.Open "SELECT id FROM ado_t", cn
    On Error Resume Next
    s = f.Value
    s = Err.Number & " "
    On Error GoTo 0
    cn.Close
    s = s & cn.State & " " & rs.State
    On Error Resume Next
    x = rs.EOF
    Closing = s & " " & Err.Number
End Function
)VBS";

class AdoScript : public zdbtest::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        conn_.reset();
        RegisterAdoClasses();
        vbs::setCurrentLcid(LCID_ENGLISH_US);
        engine_.setHost(&host_);
        ASSERT_TRUE(engine_.parseScriptText(QString::fromUtf8(kScript)));
    }

    // Evaluates a script expression; an error fails the comparison with the script's own description.
    std::string eval(const QString& expression)
    {
        VARIANT r;
        VariantInit(&r);
        vbs::ScriptError err;
        if (!engine_.evaluate(expression, &r, &err))
            return QStringLiteral("error %1 at line %2: %3").arg(err.number).arg(err.line).arg(err.description).toStdString();
        const QString s = vbs::toStr(r);
        VariantClear(&r);
        return s.toStdString();
    }

    Host host_;
    vbs::Engine engine_;
};

TEST_P(AdoScript, ReadsWritesAndCallsThroughTheScriptObjects)
{
    ASSERT_EQ(eval(QStringLiteral("Setup(\"%1\")").arg(db_->initString(true))), "");
    EXPECT_EQ(eval(QStringLiteral("inserted")), "4");

    struct Case {
        const char* function;
        const char* expected;
    };
    const Case cases[] = {
        // A forward stream: no count, no position, typed values, names without regard to case.
        {"Forward", "-1 0 False False -1 | 1=it's 1/1.5/Long | 2=it's 2/3/Long | 3=it's 3/4.5/Long | True"},
        // Types from the declared column or the first value; NULL as Null; big integers as 64-bit.
        // A field that holds Null joins text as Null does.
        {"FieldList", "4 id:3:4 name:202:0 amount:5:8 big:20:8 | String 6 5000000000 | True 0 7 [] True"},
        // Rows held on the client: counted, positioned, scrolled both ways.
        {"ClientCursor", "4 3 1 4@4 3 True-2 3"},
        // Fields by rows from the current row on; the cursor moves past what was taken.
        {"Rows", "1 1 2 it's 3 4 0 True"},
        // MoveFirst runs a forward stream again; it cannot go backward or to the end.
        {"RestartAndBackward", "1 True True"},
        // Two streams read side by side on one connection, with a statement between them.
        {"Interleaved", "14 23 32 41 4"},
        // One transaction at a time; rolled back, the rows are there again.
        {"Transactions", "1 4 0 0 True 4 True"},
        // Stored procedures in call-escape form and by name: typed date and money, return values.
        {"Procedures", "Date Currency 7 6 1 1 0"},
        // Failures reach On Error with the engine's text and the object model's numbers.
        {"Failures", "True True True TrueTrue 3021 3265 3705"},
        {"EmptyClientCursor", "0 True True -1"},
        {"FieldsAsValues", "it's 2 it's 2"},
        {"FailureInAStream", "False 4 True True"},
        {"RestartThatFails", "True 0 3704"},
        // A field of an earlier opening is gone; closing the connection closes its recordsets.
        {"Closing", "3265 0 0 3704"},
    };
    // The server checks passwords: a wrong one is refused, and shown nowhere.
    if (GetParam() == zdb::Engine::PostgreSQL) {
        EXPECT_EQ(eval(QStringLiteral("Refused(\"%1\")").arg(db_->initString(false))), "True 0 0 0");
    }
    for (const Case& c : cases)
        EXPECT_EQ(eval(QString::fromLatin1(c.function) + QStringLiteral("()")), c.expected) << c.function;
    EXPECT_TRUE(host_.errors.empty());
}

ZDB_BOTH_ENGINES(AdoScript);

} // namespace
