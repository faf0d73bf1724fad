#pragma once
// Shared caches of drawing objects: fonts by character format and solid brushes by colour. The
// objects handed out stay owned by the map and are valid until Clear or its destruction.

#include "base/ui/charformat.h"

#include <QBrush>
#include <QFont>

#include <list>
#include <map>

class CFontMap {
public:
    CFontMap() = default;
    CFontMap(const CFontMap&) = delete;
    CFontMap& operator=(const CFontMap&) = delete;
    ~CFontMap() { Clear(); }

    // The font of (format, vertical); made on the first request with the height of that
    // request's mapping mode (the mode is not part of the key). A vertical font is turned 90
    // degrees counter-clockwise: its description carries escapement and orientation 900.
    const QFont& GetFont(const CCharFormat& format, int mode, bool vertical);
    // The font description the font was made from.
    const LOGFONT& GetLogfont(const CCharFormat& format, int mode, bool vertical);
    void Clear() { m_entries.clear(); }
    size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        CCharFormat format;
        bool vertical;
        LOGFONT lf;
        QFont font;
    };
    Entry& Find(const CCharFormat& format, int mode, bool vertical);
    std::list<Entry> m_entries;
};

class CBrushMap {
public:
    CBrushMap() = default;
    CBrushMap(const CBrushMap&) = delete;
    CBrushMap& operator=(const CBrushMap&) = delete;

    const QBrush& GetBrush(COLORREF colour);
    void Clear() { m_brushes.clear(); }
    size_t size() const { return m_brushes.size(); }

private:
    std::map<COLORREF, QBrush> m_brushes;
};
