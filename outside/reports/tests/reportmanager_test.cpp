// The report library's manager: the intranet page's parameters, and no reports yet.
#include "outside/reports/reportmanager.h"

#include <gtest/gtest.h>

namespace {

TEST(ReportManager, ParsesTheQueryAndSaysReportsAreNotAvailable)
{
    QString out = QStringLiteral("<HEAD>");
    CRepHTML page;
    page.Output = &out;
    page.ParseGet(QStringLiteral("rep=12&name=%D0%A1%D1%87%D1%91%D1%82+62&empty="));
    EXPECT_EQ(page.Params[QStringLiteral("rep")], QStringLiteral("12"));
    EXPECT_EQ(page.Params[QStringLiteral("name")], QStringLiteral("Счёт 62"));
    EXPECT_TRUE(page.Params.count(QStringLiteral("empty")));
    EXPECT_TRUE(extGetReportManager()->DoHTML(page));
    EXPECT_TRUE(out.startsWith(QStringLiteral("<HEAD><BODY>")));
    EXPECT_EQ(extGetReportManager()->CreateStandardReport(StdRepDescriptor{}), nullptr);
}

} // namespace
