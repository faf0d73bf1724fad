/*
 * Turns the pieces that vbsyntax::Scan finds in each text block into character formats, leaving
 * plain text in the document's own format.
 */
#include "base/scripteditor/vbhighlighter.h"

#include "base/scripteditor/vbsyntax.h"

CVBHighlighter::CVBHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

QTextCharFormat CVBHighlighter::Format(int entry)
{
    const quint32 value = vbsyntax::ColourValue(entry);
    QTextCharFormat format;
    // The table holds 0x00BBGGRR.
    format.setForeground(QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF)));
    // Entry 2 holds 0x01000000: its three colour bytes are 0, so it comes out as bold black.
    format.setFontWeight(value > 0xFFFFFF ? QFont::Bold : QFont::Normal);
    return format;
}

void CVBHighlighter::highlightBlock(const QString& text)
{
    QVector<vbsyntax::Piece> pieces;
    vbsyntax::Scan(text, &pieces, nullptr);
    for (const vbsyntax::Piece& p : pieces)
        if (p.entry != vbsyntax::Plain)
            setFormat(p.start, p.length, Format(p.entry));
}
