/*
 * Keeps one table of the document fields a search can use and answers questions about a field from
 * it: its value type, its operators and their comparison codes. A field's code is its index in the
 * table, so reordering rows changes the codes. DocFieldByName gives -1 for an unknown name, while
 * the other functions index the table unchecked, so callers must rule out -1 first.
 */
#include "program/documents/docfields.h"

#include "base/foundation/elementtype.h"
#include "data/journal/docfinder.h"
#include "platform/core/variant.h"
#include "platform/ui/resources.h"

namespace {

// The comparisons the find offers for a kind of value, separated by "|".
enum : UINT { IDS_OPS_TEXT = 49441, IDS_OPS_ELEMENT = 49442, IDS_OPS_SUM = 49443, IDS_OPS_DATE = 49444 };

// The third value is the element type for fields that hold an element, and -1 for the rest.
constexpr DocField kFields[kDocFieldCount] = {
    {u"DocDate", DocValueKind::Date, -1, 23145},         {u"DocName", DocValueKind::Text, -1, 23154},
    {u"DocNo", DocValueKind::Text, -1, 23225},           {u"DocMemo", DocValueKind::Text, -1, 23157},
    {u"DocSum", DocValueKind::Sum, -1, 23226},           {u"AccDb", DocValueKind::Element, etAccount, 23227},
    {u"AccCr", DocValueKind::Element, etAccount, 23228}, {u"AgTo", DocValueKind::Element, etAgent, 23230},
    {u"AgFrom", DocValueKind::Element, etAgent, 23231},  {u"Entity", DocValueKind::Element, etEntity, 23149},
    {u"TranSum", DocValueKind::Sum, -1, 23229},          {u"Form", DocValueKind::Element, 14, 0},
};

} // namespace

const DocField& DocFieldAt(int code)
{
    return kFields[code];
}

// Case does not matter: "docsum" gives 4, the index of DocSum.
int DocFieldByName(const QString& name)
{
    for (int i = 0; i < kDocFieldCount; ++i)
        if (name.compare(QString::fromUtf16(kFields[i].name), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// "=" fits every kind, the like patterns only text, and ">" and "<" only dates and sums. A
// mismatch gives -1, as ">" does for DocName.
int DocComparisonByText(int code, const QString& text)
{
    const QString t = text.toLower();
    switch (kFields[code].kind) {
    case DocValueKind::Text:
        if (t == QLatin1String("*like*"))
            return CDocFinder::cContains;
        if (t == QLatin1String("like*"))
            return CDocFinder::cBeginsWith;
        break;
    case DocValueKind::Date:
    case DocValueKind::Sum:
        if (t == QLatin1String(">"))
            return CDocFinder::cGreater;
        if (t == QLatin1String("<"))
            return CDocFinder::cLess;
        break;
    case DocValueKind::Element: break;
    }
    return t == QLatin1String("=") ? CDocFinder::cEqual : -1;
}

VARTYPE DocFieldValueType(int code)
{
    switch (kFields[code].kind) {
    case DocValueKind::Date: return VT_DATE;
    case DocValueKind::Sum: return VT_CY;
    case DocValueKind::Element: return VT_I4;
    default: return VT_BSTR;
    }
}

QString DocOperatorList(int code)
{
    switch (kFields[code].kind) {
    case DocValueKind::Text: return CResources::LoadString(IDS_OPS_TEXT);
    case DocValueKind::Element: return CResources::LoadString(IDS_OPS_ELEMENT);
    case DocValueKind::Sum: return CResources::LoadString(IDS_OPS_SUM);
    default: return CResources::LoadString(IDS_OPS_DATE);
    }
}

int DocComparisonOfEntry(int code, int entry)
{
    switch (kFields[code].kind) {
    // The position is used as the comparison code itself, so the text operators must be listed in
    // the order of CDocFinder's codes.
    case DocValueKind::Text: return entry;
    case DocValueKind::Element: return CDocFinder::cEqual;
    default: {
        // The date and sum lists must keep this order: entry 1 means greater. An entry out of
        // range, such as -1 for no choice, falls back to equal.
        static constexpr int kOrdered[] = {CDocFinder::cEqual, CDocFinder::cGreater, CDocFinder::cLess};
        return kOrdered[entry < 0 || entry > 2 ? 0 : entry];
    }
    }
}
