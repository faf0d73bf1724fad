// The import of transactions from the payroll program's XML file: what a file asks, the files
// that are refused whole (hostile ones among them), and a small file imported into the demo book
// and read back.
#include "program/shell/tests/programtest.h"

#include "base/foundation/datetext.h"
#include "data/session/sysparams.h"
#include "program/journal/register.h"
#include "program/journal/xmlimport.h"
#include "program/operations/operation.h"
#include "program/operations/register.h"
#include "program/operations/transaction.h"
#include "program/shell/elements.h"
#include "program/templates/collections.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <limits>

namespace {

XmlImportPlan read(const QByteArray& xml)
{
    QBuffer buffer;
    buffer.setData(xml);
    buffer.open(QIODevice::ReadOnly);
    return ReadTransactionsXml(buffer);
}

QByteArray file(const char* body)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<payroll source-application=\"salvex7\">") + body
           + "</payroll>";
}

class XmlImport : public ProgramTest {
protected:
    void RegisterAreas() override
    {
        RegisterElementCollections();
        RegisterOperationObjects();
        RegisterJournal();
    }
    QString write(const QByteArray& xml)
    {
        const QString path = m_dir.filePath(QStringLiteral("import.xml"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(xml);
        return path;
    }
    QTemporaryDir m_dir;
};

} // namespace

// The steps come in the file's order; transactions are numbered from the file's "no", several
// elements of one number write one row, and what the layout does not name is skipped.
TEST_F(XmlImport, StepsFollowTheFile)
{
    const XmlImportPlan plan = read(file(R"(
  <transactions>
    <transaction no="1"><db code="62"/><cr code="90"/><value sum="100,50">text is ignored</value></transaction>
    <note><transaction no="7"><db code="00"/></transaction></note>
    <transaction no=" +3"><extra/><value/><cr code="60"><db code="nested"/></cr><value sum="7"/></transaction>
    <transaction no="1"><value sum="-2.25"/></transaction>
  </transactions>)"));
    ASSERT_TRUE(plan.ok) << qPrintable(plan.error);
    EXPECT_FALSE(plan.foreign);
    struct Expected {
        XmlImportStep::Kind kind;
        long transaction;
        const char* code;
        double sum;
    };
    const Expected expected[] = {
        {XmlImportStep::Debit, 0, "62", 0},  {XmlImportStep::Credit, 0, "90", 0}, {XmlImportStep::Sum, 0, "", 100.5},
        {XmlImportStep::Credit, 2, "60", 0}, {XmlImportStep::Sum, 2, "", 7},      {XmlImportStep::Sum, 0, "", -2.25},
    };
    ASSERT_EQ(plan.steps.size(), std::size(expected));
    for (size_t k = 0; k < plan.steps.size(); ++k) {
        EXPECT_EQ(plan.steps[k].kind, expected[k].kind) << k;
        EXPECT_EQ(plan.steps[k].transaction, expected[k].transaction) << k;
        EXPECT_EQ(plan.steps[k].code, QString::fromLatin1(expected[k].code)) << k;
        EXPECT_EQ(plan.steps[k].sum, COleCurrency::FromDouble(expected[k].sum)) << k;
    }
}

// Files that import nothing and still succeed: another program's, and one whose root begins with
// a comment (the comment is the container). White space before the container is no node.
TEST_F(XmlImport, ForeignFilesAndCommentContainersImportNothing)
{
    struct Case {
        QByteArray xml;
        bool foreign;
        size_t steps;
    };
    const Case cases[] = {
        {"<r source-application=\"other\"><t><transaction no=\"1\"><db code=\"62\"/></transaction></t></r>", true, 0},
        {file("<!-- exported --><t><transaction no=\"1\"><db code=\"62\"/></transaction></t>"), false, 0},
        {file("\n   \n<t><transaction no=\"1\"><db code=\"62\"/></transaction></t>"), false, 1},
        {file("<t/>"), false, 0},
    };
    for (const Case& c : cases) {
        const XmlImportPlan plan = read(c.xml);
        EXPECT_TRUE(plan.ok) << c.xml.constData() << " " << qPrintable(plan.error);
        EXPECT_EQ(plan.foreign, c.foreign) << c.xml.constData();
        EXPECT_EQ(plan.steps.size(), c.steps) << c.xml.constData();
    }
}

// A file that cannot be read whole is refused with the reason and the line, and hands no steps
// on: nothing of it is imported.
TEST_F(XmlImport, BadFilesAreRefusedWhole)
{
    struct Case {
        QByteArray xml;
        const char* reason; // a part of the reason
    };
    const QByteArray laughs =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>\n"
        "<r source-application=\"salvex7\"><t><transaction no=\"1\"><db code=\"&b;\"/></transaction></t></r>";
    const QByteArray external =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n"
        "<r source-application=\"salvex7\"><t><transaction no=\"1\"><db code=\"&x;\"/></transaction></t></r>";
    QByteArray manyAttributes;
    for (int i = 0; i < 20000; ++i)
        manyAttributes += "a" + QByteArray::number(i) + "=\"1\" ";
    const Case cases[] = {
        {"<r><t/></r>", "source-application"},
        {file("<t><transaction no=\"1\"><db code=\"62\"/></transaction><transaction><db code=\"90\"/></transaction></t>"),
         "\"no\""},
        {file("<t><transaction no=\"1\"><cr/></transaction></t>"), "\"code\""},
        {file("<t><transaction no=\"0\"/></t>"), "\"0\""},
        {file("<t><transaction no=\"-4\"/></t>"), "\"-4\""},
        {file("<t><transaction no=\"x1\"/></t>"), "\"x1\""},
        {file("<t><transaction no=\"99999999999999999999\"/></t>"), "99999999999999999999"},
        {file("<t><transaction no=\"1\"><value sum=\"12x\"/></transaction></t>"), "\"12x\""},
        {file("<t><transaction no=\"1\"><value sum=\"1e400\"/></transaction></t>"), "\"1e400\""},
        // Numbers are what the format allows, or nothing: no reading of a number's front.
        {file("<t><transaction no=\"12abc\"/></t>"), "\"12abc\""},
        {file("<t><transaction no=\"1.5\"/></t>"), "\"1.5\""},
        {file("<t><transaction no=\"1\"><value sum=\"\"/></transaction></t>"), "\"\""},
        {file("<t><transaction no=\"1\"><value sum=\"(5)\"/></transaction></t>"), "\"(5)\""},
        {file("<t><transaction no=\"1\"><value sum=\"1.00005\"/></transaction></t>"), "\"1.00005\""},
        // One element with a huge number of attributes is refused before it is parsed.
        {file("<t><transaction no=\"1\"><extra " + manyAttributes + "/></transaction></t>"), "256"},
        {laughs, "DOCTYPE"},
        {external, "DOCTYPE"},
        {file("<t><transaction no=\"1\"><db code=\"&undeclared;\"/></transaction></t>"), "XML"},
        {file("<t><transaction no=\"1\">"), "XML"},
        {"<r source-application=\"salvex7\"></r>", "XML"},
        {"", "XML"},
        {"not xml at all", "XML"},
        {QByteArray(int(kXmlImportMaxBytes) + 1, ' '), "64"},
    };
    for (const Case& c : cases) {
        const XmlImportPlan plan = read(c.xml);
        const std::string shown = c.xml.left(120).toStdString();
        EXPECT_FALSE(plan.ok) << shown;
        EXPECT_TRUE(plan.steps.empty()) << shown;
        EXPECT_TRUE(plan.error.contains(QString::fromUtf8(c.reason))) << shown << " -> " << qPrintable(plan.error);
    }
    // The line of the fault is told.
    QString error = read(file("\n\n<t>\n<transaction no=\"1\">\n<value sum=\"?\"/></transaction></t>")).error;
    EXPECT_TRUE(error.endsWith(QStringLiteral("(строка 6)."))) << qPrintable(error);
    error = read(file("\n<t>\n<transaction no=\"1\">\n<x " + manyAttributes + "/></transaction></t>")).error;
    EXPECT_TRUE(error.endsWith(QStringLiteral("(строка 5)."))) << qPrintable(error);
}

// The numbers of the format, exactly: a transaction number of digits after blanks and a sign; a
// sum of digits with at most four decimals after a point or a comma.
TEST(XmlNumbers, OnlyWhatTheFormatAllows)
{
    const struct {
        const char* text;
        bool ok;
        long number;
    } numbers[] = {
        {"1", true, 1},   {" +3", true, 3},  {"-4", true, -4},     {"100000", true, 100000}, {"007", true, 7},
        {"", false, 0},   {" ", false, 0},   {"+", false, 0},      {"12abc", false, 0},      {"1.5", false, 0},
        {"3 ", false, 0}, {"1e3", false, 0}, {"100001", false, 0}, {"0x10", false, 0},
    };
    for (const auto& c : numbers) {
        long number = -99;
        EXPECT_EQ(XmlTransactionNumber(QString::fromLatin1(c.text), number), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(number, c.number) << c.text;
        }
    }
    const struct {
        const char* text;
        bool ok;
        qint64 units; // ten-thousandths
    } sums[] = {
        {"7", true, 70000},
        {"100,50", true, 1005000},
        {"-2.25", true, -22500},
        {" 1.0001 ", true, 10001},
        {"+0,5", true, 5000},
        {"922337203685477.5807", true, std::numeric_limits<qint64>::max()},
        {"", false, 0},
        {" ", false, 0},
        {"(5)", false, 0},
        {"1.00005", false, 0},
        {"1.", false, 0},
        {".5", false, 0},
        {"1,5,0", false, 0},
        {"1 000", false, 0},
        {"5-", false, 0},
        {"1e3", false, 0},
        {"922337203685477.5808", false, 0},
        {"99999999999999999999", false, 0},
        {"--1", false, 0},
    };
    for (const auto& c : sums) {
        COleCurrency sum;
        EXPECT_EQ(XmlSum(QString::fromLatin1(c.text), sum), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(CY(sum).int64, c.units) << c.text;
        }
    }
}

// A small file into the demo book: one new operation dated today, transactions 1 and 3 filled
// and 2 without rows; a code that no account has is told and the import goes on.
TEST_F(XmlImport, SmallFileIsImportedAndReadBack)
{
    const QByteArray xml = file(R"(<transactions>
  <transaction no="1"><db code="62"/><cr code="90"/><value sum="100,50"/></transaction>
  <transaction no="3"><db code="нет-такого"/><cr code="60"/><value sum="7"/></transaction>
  <transaction no="3"><value/></transaction>
</transactions>)");
    const XmlImportPlan plan = read(xml);
    ASSERT_TRUE(plan.ok) << qPrintable(plan.error);
    const long id = ImportTransactionsPlan(plan);
    ASSERT_NE(id, 0) << qPrintable(m_messages.join(QLatin1Char('\n')));
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Не найден счет с кодом \"нет-такого\"")});

    auto* op = new COperation;
    op->m_id = id;
    op->Load();
    COleDateTime today = COleDateTime::GetCurrentTime();
    extTrimTime(today);
    EXPECT_EQ(op->m_date, today);
    ASSERT_EQ(op->ListCount(), 3);
    CTransaction* first = op->GetTransList(0)->GetRow(0);
    EXPECT_EQ(first->m_accDb, AccountIdByCode(QStringLiteral("62"), 0));
    EXPECT_EQ(first->m_accCr, AccountIdByCode(QStringLiteral("90"), 0));
    EXPECT_EQ(first->m_sum, COleCurrency::FromDouble(100.5));
    EXPECT_TRUE(op->GetTransList(1)->GetRow(0)->IsEmptyRow()); // the book keeps one empty row
    CTransaction* third = op->GetTransList(2)->GetRow(0);
    EXPECT_EQ(third->m_accDb, 0);
    EXPECT_EQ(third->m_accCr, AccountIdByCode(QStringLiteral("60"), 0));
    EXPECT_EQ(third->m_sum, COleCurrency(7, 0));
    op->ExternalRelease();

    // The command's path: the file's messages, then success; a bad file says why and saves nothing.
    m_messages.clear();
    EXPECT_TRUE(ImportTransactionsFile(write(file("<t><transaction no=\"1\"><db code=\"62\"/></transaction></t>"))));
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Импорт данных выполнен успешно.")});
    m_messages.clear();
    EXPECT_FALSE(ImportTransactionsFile(write(file("<t><transaction no=\"2\"><db/></transaction></t>"))));
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].startsWith(QStringLiteral("Ошибка при доступе к XML-файлу.\n\n")))
        << qPrintable(m_messages[0]);
    m_messages.clear();
    EXPECT_FALSE(ImportTransactionsFile(m_dir.filePath(QStringLiteral("missing.xml"))));
    EXPECT_EQ(m_messages.size(), 1);
}

// A new operation that the book refuses to save (its day lies in a closed period) is told by the
// save alone: no success after it, no refresh, and nothing stored.
TEST_F(XmlImport, ARefusedSaveIsNoSuccess)
{
    XmlImportPlan one;
    one.ok = true;
    one.steps.assign(1, read(file("<t><transaction no=\"1\"><value sum=\"5\"/></transaction></t>")).steps.at(0));
    const long before = ImportTransactionsPlan(one);
    ASSERT_NE(before, 0);

    COleDateTime today = COleDateTime::GetCurrentTime();
    extTrimTime(today);
    extGetSysParams()->StartDate = today + COleDateTimeSpan(10, 0, 0, 0);
    m_messages.clear();
    EXPECT_FALSE(ImportTransactionsFile(write(file("<t><transaction no=\"1\"><db code=\"62\"/></transaction></t>"))));
    extGetSysParams()->StartDate = COleDateTime(0.0);
    EXPECT_FALSE(m_messages.isEmpty()) << "the save says why";
    EXPECT_FALSE(m_messages.contains(QStringLiteral("Импорт данных выполнен успешно.")))
        << qPrintable(m_messages.join(QLatin1Char('\n')));
    EXPECT_EQ(ImportTransactionsPlan(one), before + 1) << "nothing was stored in between";
}

// An import stopped half way saves nothing: the next operation saved takes the very next id.
TEST_F(XmlImport, StoppedImportSavesNothing)
{
    QByteArray body = "<t>";
    for (int i = 1; i <= 3000; ++i)
        body += "<transaction no=\"" + QByteArray::number(i)
                + "\"><db code=\"62\"/><cr code=\"90\"/><value sum=\"1\"/></transaction>";
    const XmlImportPlan plan = read(file(body + "</t>"));
    ASSERT_TRUE(plan.ok) << qPrintable(plan.error);
    XmlImportPlan small;
    small.ok = true;
    small.steps.assign(plan.steps.begin(), plan.steps.begin() + 3);
    const long before = ImportTransactionsPlan(small);
    ASSERT_NE(before, 0);
    std::vector<size_t> told;
    EXPECT_EQ(ImportTransactionsPlan(plan,
                                     [&](size_t done) {
                                         told.push_back(done);
                                         return told.size() < 3;
                                     }),
              0);
    EXPECT_EQ(told.size(), 3u);
    EXPECT_LT(told.back(), plan.steps.size());
    EXPECT_EQ(ImportTransactionsPlan(small), before + 1);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
}
