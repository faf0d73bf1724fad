#pragma once
// Reading a VBScript string expression as plain text with marked expressions, and writing such
// a text back as an expression: literals and CStr terms joined with " & ", a line continuation
// at each line break.

#include <QString>
#include <QVector>

struct CStringCode {
    struct Range {
        int start = 0;
        int length = 0;
        bool operator==(const Range&) const = default;
    };

    QString prefix; // the code before the first literal or CStr term, kept as written
    QString text; // the literal text; line breaks are CR
    QVector<Range> marked; // the expressions, as ranges of text
    bool lineFeed = false; // vbLf occurred: each line break of the text stands for one

    // Throws CVException on malformed code. Code without a literal or CStr term becomes the prefix.
    static CStringCode Read(const QString& code);

    // The code for text, with the characters of marked ranges written as expressions. An empty
    // text (after trailing white space is dropped) gives an empty literal.
    QString Write() const;

private:
    bool IsMarkedAt(int pos) const;
};
