#pragma once
// Colours the lines of a script document as they change, from the same scan as the keyword case.

#include <QSyntaxHighlighter>

class CVBHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit CVBHighlighter(QTextDocument* document);

    // The format of a colour-table entry.
    static QTextCharFormat Format(int entry);

protected:
    void highlightBlock(const QString& text) override;
};
