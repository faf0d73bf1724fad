#pragma once
// How an access list decides, for the windows (which hold the user's entries in memory) and for
// the procedure runner (which reads them from the book) alike. An entry's word holds an allow half
// (bits 0-15) and a deny half (bits 16-31); deny wins within a word. An element's own entry is
// asked first, then those of its ancestors nearest first, then the kind's root entry (id 0): the
// first entry that says anything about the bits decides, and silence everywhere refuses.

#include <QtGlobal>
#include <optional>

namespace zdb::acl {

enum class Decision { Silent, Granted, Refused };

inline Decision decide(quint32 word, quint32 mask)
{
    if ((mask & (word >> 16)) != 0)
        return Decision::Refused;
    if ((mask & (word & 0xFFFF)) != 0)
        return Decision::Granted;
    return Decision::Silent;
}

// `word(id)` gives the entry of an id (std::optional<quint32>, empty when there is none);
// `ancestors` are the ids above the element, nearest first (0 past the top is skipped).
template <class WordOf, class Ancestors>
bool treeGranted(const WordOf& word, long id, const Ancestors& ancestors, quint32 mask, bool ownEntry)
{
    auto at = [&](long key) {
        const std::optional<quint32> w = word(key);
        return w ? decide(*w, mask) : Decision::Silent;
    };
    if (ownEntry)
        if (const Decision d = at(id); d != Decision::Silent)
            return d == Decision::Granted;
    for (const long a : ancestors)
        if (a != 0)
            if (const Decision d = at(a); d != Decision::Silent)
                return d == Decision::Granted;
    return at(0) == Decision::Granted;
}

} // namespace zdb::acl
