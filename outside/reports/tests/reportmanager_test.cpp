// The intranet query's parameters, and the text form of a report request (query, saved file).
#include "outside/reports/reportmanager.h"
#include "outside/reports/reportparams.h"
#include "platform/com/typeinfo.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(ReportManager, ParseGetDecodesTheQuery)
{
    struct Case {
        const char16_t* query;
        std::map<QString, QString> params;
    };
    const Case cases[] = {
        {u"rep=12&name=%D0%A1%D1%87%D1%91%D1%82+62&empty=", {{"rep", "12"}, {"name", "Счёт 62"}, {"empty", ""}}},
        // A literal plus is %2B; '+' itself is a blank.
        {u"a=1%2B1+%3D+2", {{"a", "1+1 = 2"}}},
        // The first of a repeated name counts: a value appended later cannot replace it.
        {u"acc=51&acc=60", {{"acc", "51"}}},
        // A '%' that is no escape stays as it is.
        {u"a=100%&b=%zz&c=%4&d=%%41", {{"a", "100%"}, {"b", "%zz"}, {"c", "%4"}, {"d", "%A"}}},
        // The pages are windows-1251, so browsers send their forms in it.
        {u"name=%D1%F7%B8%F2", {{"name", "Счёт"}}},
        // Empty pieces are skipped, a piece without '=' is an empty value, an empty name is none.
        {u"&&flag&=x&n%61me=v", {{"flag", ""}, {"name", "v"}}},
        {u"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.query).toStdString());
        CRepHTML page;
        page.ParseGet(QString::fromUtf16(c.query));
        EXPECT_EQ(page.Params, c.params);
    }
}

// The object browser finds the report object's class and members once the library is cached,
// and caching twice lists it once.
TEST(ReportManager, ForceCacheTypeLibListsTheReportClass)
{
    const auto names = [] {
        QStringList out;
        for (const ComPtr<ITypeLib>& lib : LoadedTypeLibs()) {
            for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
                BSTR name = nullptr;
                lib->GetDocumentation(INT(i), &name, nullptr, nullptr, nullptr);
                out << OleStrToQString(name);
                SysFreeString(name);
            }
        }
        return out;
    };
    extGetReportManager()->ForceCacheTypeLib();
    extGetReportManager()->ForceCacheTypeLib();
    EXPECT_EQ(names().count(QStringLiteral("Report")), 1);
    EXPECT_EQ(names().count(QStringLiteral("IReport")), 1);
}

TEST(ReportParams, ReadsAndRefusesParameters)
{
    struct Case {
        std::map<QString, QString> params;
        bool ok;
        const char* errorPart; // a part of the message that names what is wrong
    };
    const Case cases[] = {
        {{{"rep", "repsynth"}, {"from", "2026-01-01"}, {"to", "31.01.2026"}, {"acc", "151"}, {"bymonth", "1"}}, true, ""},
        {{{"rep", "11"}, {"acc", "151"}}, true, ""},
        {{{"rep", "RepNothing"}}, false, "RepNothing"},
        {{{"rep", "999"}}, false, "999"},
        {{{"rep", "RepBalance"}, {"from", "2026-02-30"}}, false, "2026-02-30"},
        {{{"rep", "RepBalance"}, {"from", "2026-02-01"}, {"to", "2026-01-31"}}, false, "01.02.2026"},
        {{{"rep", "RepBalance"}, {"chart", "12x"}}, false, "12x"},
        {{{"rep", "RepBalance"}, {"chart", "-1"}}, false, "chart"},
        {{{"rep", "RepChess"}, {"merge", "yes"}}, false, "merge"},
        {{{"rep", "RepSynth"}}, false, "acc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params.begin()->second.toStdString());
        ReportRequest request;
        QString error;
        EXPECT_EQ(readReportParams(c.params, request, error), c.ok) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.errorPart))) << error.toStdString();
    }
    ReportRequest request;
    QString error;
    ASSERT_TRUE(readReportParams(cases[0].params, request, error));
    EXPECT_EQ(request.kind, ReportKind::Synth);
    EXPECT_EQ(request.from, QDate(2026, 1, 1));
    EXPECT_EQ(request.to, QDate(2026, 1, 31));
    EXPECT_EQ(request.account, 151);
    EXPECT_TRUE(request.byMonth);
    // The text form names only what differs from the defaults, and reads back the same.
    const ReportParams written = writeReportParams(request);
    EXPECT_EQ(written,
              (ReportParams{
                  {"rep", "RepSynth"}, {"from", "2026-01-01"}, {"to", "2026-01-31"}, {"acc", "151"}, {"bymonth", "1"}}));
}

TEST(ReportParams, SavedReportFileReadsBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("оборот.zrp"));
    ReportRequest request;
    request.kind = ReportKind::Chess;
    request.from = QDate(2026, 1, 1);
    request.to = QDate(2026, 3, 31);
    request.chart = 100;
    request.mergeSubs = true;
    request.procedure = QStringLiteral("bp_rep_chess"); // never written: a file does not name procedures
    QString error;
    ASSERT_TRUE(writeReportFile(path, request, QStringLiteral("Шахматка\nза квартал"), error)) << error.toStdString();

    ReportRequest read;
    QString title;
    ASSERT_TRUE(readReportFile(path, read, title, error)) << error.toStdString();
    EXPECT_EQ(writeReportParams(read), writeReportParams(request));
    EXPECT_TRUE(read.procedure.isEmpty());
    EXPECT_EQ(title, QStringLiteral("Шахматка за квартал"));

    // Not a report file, a file without a kind, a bad value, a missing file: each refused.
    const auto refused = [&](const QByteArray& bytes) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        QString message;
        const bool read = readReportFile(path, request, title, message);
        return !read && message.contains(path);
    };
    EXPECT_TRUE(refused("rep=RepChess\n"));
    EXPECT_TRUE(refused("[Report]\nfrom=2026-01-01\n"));
    EXPECT_TRUE(refused("[Report]\nrep=RepChess\nfrom=1 января\n"));
    EXPECT_FALSE(readReportFile(dir.filePath(QStringLiteral("none.zrp")), request, title, error));
}

} // namespace
