#pragma once
// Searching the script texts of a project for a text: one text at a time, every hit with its
// line and column, reported to the caller as it is found.

#include <QString>

#include <list>

struct FIND_IN_FILES_RESULT {
    enum FIFType { FIF_TEXT = 0, FIF_NONE = -1 };

    FIFType type = FIF_NONE;
    int itemKind = -1; // 0 form, 1 user dialog, 2 sheet, 3 script module, 100 work-area module
    QString name;
    QString lineText;
    int line = -1;
    int column = -1;
    int length = 0;
};

class FIND_IN_FILES {
public:
    virtual ~FIND_IN_FILES() = default;

    virtual void OnSearchItem(const QString& name) = 0;
    virtual void OnMatch(const FIND_IN_FILES_RESULT& result) = 0;
    virtual void OnItemNotFound(const QString& name) = 0;

    // Stores every accepted hit of the pattern in text and reports it through OnMatch.
    void FindInString(const QString& text, FIND_IN_FILES_RESULT::FIFType type, int itemKind, const QString& name);

    QString pattern;
    bool matchCase = false;
    bool wholeWord = false;
    int itemsSearched = 0;
    int itemsWithHits = 0;
    std::list<FIND_IN_FILES_RESULT> results; // a list: the hits stay where OnMatch saw them

    static bool IsDelimiter(QChar c);
};
