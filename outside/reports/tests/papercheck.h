#pragma once
// A report laid out for a PDF and what a reader would check on paper: every row on one page,
// pages in the order of the rows, as many pages as the PDF gets.

#include "outside/reports/reportpaper.h"

#include <QBuffer>
#include <QFile>
#include <QPdfWriter>

#include <gtest/gtest.h>

struct PaperCheck {
    bool landscape = false;
    int pages = 0, pdfPages = 0, splitRows = 0, lastRowPage = -1;
    bool ordered = true;
};

// With `keepAs`, the PDF is also written to that file.
inline PaperCheck layOutOnPaper(const ReportDocument& doc, const QString& keepAs = {})
{
    PaperCheck out;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(300);
        ReportPaper paper(doc, pdf);
        out.landscape = paper.landscape();
        out.pages = paper.pageCount();
        const std::vector<int> rows = paper.rowPages();
        EXPECT_EQ(rows.size(), std::max<size_t>(1, doc.rows.size()));
        for (int page : rows) {
            out.splitRows += page < 0;
            out.ordered = out.ordered && page >= out.lastRowPage;
            out.lastRowPage = std::max(out.lastRowPage, page);
        }
        paper.paint();
    }
    const QByteArray bytes = buffer.data();
    // Every page object says "/Type /Page"; the page tree says "/Type /Pages".
    out.pdfPages = int(bytes.count("/Type /Page")) - int(bytes.count("/Type /Pages"));
    if (!keepAs.isEmpty()) {
        QFile file(keepAs);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
    return out;
}

// The checks every report on paper passes.
inline void expectWholeRows(const PaperCheck& paper, const char* name)
{
    EXPECT_EQ(paper.splitRows, 0) << name;
    EXPECT_TRUE(paper.ordered) << name;
    EXPECT_EQ(paper.lastRowPage + 1, paper.pages) << name;
    EXPECT_EQ(paper.pdfPages, paper.pages) << name;
}
