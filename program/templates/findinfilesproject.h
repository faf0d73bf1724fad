#pragma once
// The project window's search of a text through its items: the items of the kinds asked, each
// kind in order of name, handed to the library that owns the kind; every hit and every missing
// file becomes a line of the result bar, and the files searched show in the status bar.

#include "base/scripteditor/findinfiles.h"
#include "platform/core/types.h"

#include <functional>
#include <vector>

class FIND_IN_FILES_PROJECT : public FIND_IN_FILES {
public:
    // Where the lines and the status go: a line carries the number of its hit (0 none).
    struct Output {
        std::function<void(const QString& line, DWORD data)> write;
        std::function<void(const QString& text)> status;
    };
    // The kinds to search, as the find-in-files dialog ticks them.
    struct Kinds {
        bool forms = false, dialogs = false, sheets = false, modules = false;
    };

    explicit FIND_IN_FILES_PROJECT(Output output) : m_out(std::move(output)) {}

    void OnSearchItem(const QString& name) override;
    void OnMatch(const FIND_IN_FILES_RESULT& result) override;
    void OnItemNotFound(const QString& name) override;

    // Forgets the hits and the counters of the last search.
    void Reset();
    // The header line, the items of the kinds, and the summary line.
    void Run(const QString& description, const Kinds& kinds);
    // The hit a line's data names; null for 0 or a number of no hit.
    const FIND_IN_FILES_RESULT* Hit(DWORD data) const;

    static QString HeaderLine(const QString& description, const QString& pattern, bool matchCase, bool wholeWord);
    static QString HitLine(const FIND_IN_FILES_RESULT& result);

private:
    void searchItem(short type, const QString& fileName);

    Output m_out;
    std::vector<const FIND_IN_FILES_RESULT*> m_hits;
};

// Opens the hit's item where the hit is, by the kind of its item.
void GotoProjectHit(const FIND_IN_FILES_RESULT& hit);
