#pragma once
// Colouring of VBScript text: the keyword lists with their letter case, and the scan that cuts
// a piece of text into coloured pieces.

#include <QString>
#include <QStringView>
#include <QVector>

#include <optional>

namespace vbsyntax {

// Entries of the colour table.
enum Entry {
    Plain = 0,
    Keyword = 1,
    Constant = 2,
    Function = 3,
    String = 4,
    Number = 5,
    Comment = 6,
    OpenString = 7,
};

// 0x00BBGGRR in the low 24 bits; a value above 0xFFFFFF means bold.
quint32 ColourValue(int entry);

struct KeywordInfo {
    int entry = Plain; // Keyword, Constant or Function
    QString form; // the word as the list writes it
};

// The lists, built once per process. A word that is no keyword gives nothing.
std::optional<KeywordInfo> LookupKeyword(QStringView word);

struct Piece {
    int start = 0;
    int length = 0;
    int entry = Plain;
    bool operator==(const Piece&) const = default;
};

struct CaseFix {
    int start = 0;
    QString form; // same length as the word it replaces
};

// Cuts text into pieces covering it whole (plain regions included) and collects the keywords
// written in another case than the lists'. Positions are relative to text.
void Scan(QStringView text, QVector<Piece>* pieces, QVector<CaseFix>* fixes);

} // namespace vbsyntax
