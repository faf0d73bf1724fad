/*
 * Both maps answer from their cache and make a missing object on its first request; GetFont and
 * GetLogfont go through the same entry, so a font and its description belong together.
 */
#include "base/controls/fontmaps.h"

#include "base/ui/lookfeel.h"

CFontMap::Entry& CFontMap::Find(const CCharFormat& format, int mode, bool vertical)
{
    for (Entry& e : m_entries)
        if (e.vertical == vertical && e.format == format)
            return e;
    // A list leaves its entries in place as it grows, so references handed out earlier stay good.
    Entry& e = m_entries.emplace_back(Entry{format, vertical, {}, {}});
    format.GetLogfont(e.lf, 0, mode);
    if (vertical)
        e.lf.lfEscapement = e.lf.lfOrientation = 900;
    e.font = AfxFontFromLogFont(e.lf);
    return e;
}

const QFont& CFontMap::GetFont(const CCharFormat& format, int mode, bool vertical)
{
    return Find(format, mode, vertical).font;
}

const LOGFONT& CFontMap::GetLogfont(const CCharFormat& format, int mode, bool vertical)
{
    return Find(format, mode, vertical).lf;
}

const QBrush& CBrushMap::GetBrush(COLORREF colour)
{
    auto it = m_brushes.find(colour);
    if (it == m_brushes.end())
        it = m_brushes.emplace(colour, QBrush(AfxColor(colour))).first;
    return it->second;
}
