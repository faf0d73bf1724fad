/*
 * Caches the norms, looks up values in their tables and offers them to scripts through a dispatch
 * map. LoadAllNorms reads the descriptions of the norms in one query, while the table of a norm is
 * read by LoadValues when first needed. A lookup turns two header values into a column and a row
 * index through sorted maps, then finds the cell under a key made of both. Cell edits go to the
 * database first and to memory after; the setters of name, code and memo change just the object in
 * memory.
 */
#include "program/items/norms.h"

#include "base/foundation/optionalargs.h"
#include "data/session/bookcaches.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/items/changerights.h"
#include "program/items/itemsupport.h"
#include "program/items/normdialogs.h"
#include "program/shell/automationerrors.h"

#include <charconv>

namespace norms {

enum : UINT { IDS_NORM_DOC = 49483 }; // the table's description in the type information

constexpr GUID IID_INorm{0x403fca86, 0x3197, 0x40f4, {0x94, 0x3f, 0x91, 0x12, 0x06, 0xe5, 0x7c, 0xeb}};

// The flag is kept apart from the hash because GetOrCreateNorm can add entries before the list has
// been read, so a filled hash does not mean a loaded one.
struct NormCache {
    CItemHash<CNorm> norms;
    bool loaded = false;
};

NormCache& cache()
{
    return extBookState<NormCache>();
}

// Row 2, column 3 gives 0x20003, or 131075. Both indexes are cut to 16 bits, so keys are distinct
// for indexes from 0 to 65535.
long cellKey(long row, long column)
{
    return (long(quint16(row)) << 16) | long(quint16(column));
}

} // namespace norms

// ---- CNorm ------------------------------------------------------------------------------------

CNorm::CNorm()
{
    EnableAutomation();
}

// Takes over the descriptive fields alone: the cells, m_valuesLoaded and m_modified stay as they
// are.
void CNorm::SetFromRow(const NORM_INFO& row)
{
    m_id = row.ID;
    m_name = row.Name;
    m_code = row.Code;
    m_columnCaption = row.Text1;
    m_rowCaption = row.Text2;
    m_memo = row.Memo;
}

void CNorm::LoadValues()
{
    if (m_valuesLoaded)
        return;
    // An earlier read that failed may have left part of the table behind.
    m_cells.clear();
    m_columns.clear();
    m_rows.clear();
    // A row with column index 0 is the header of its row; one with row index 0 (and a column)
    // the header of its column; any other row a cell.
    struct Rows : DBC_NORM_VALUES_QUERY {
        CNorm* norm = nullptr;
        void OnRow(long column, long row, double value) override
        {
            // Headers are kept here too, under index 0. For example column 0, row 2, value 100
            // also sets m_rows[100] = 2. Headers of equal value on one axis share an entry, and
            // the later one wins.
            norm->m_cells[norms::cellKey(row, column)] = value;
            if (column == 0)
                norm->m_rows[value] = row;
            else if (row == 0)
                norm->m_columns[value] = column;
        }
    } rows;
    rows.norm = this;
    m_valuesLoaded = rows.LoadSingle(m_id);
}

// The largest header not above v: upper_bound finds the first header greater than v and the answer
// is the one before it. With headers 10, 20 and 30, 25 gives the index of 20, and 5 gives -1.
long CNorm::floorIndex(const Axis& axis, double v)
{
    auto it = axis.upper_bound(v);
    return it == axis.begin() ? -1 : std::prev(it)->second;
}

// The smallest header above v: with headers 10, 20 and 30, 25 gives the index of 30, and 35 gives
// -1.
long CNorm::nextIndex(const Axis& axis, double v)
{
    auto it = axis.upper_bound(v);
    return it == axis.end() ? -1 : it->second;
}

// An exact header wins whatever the flags. If floor is set and no header lies below v, the answer
// is -1 even when next is set too.
long CNorm::indexOf(const Axis& axis, double v, bool floor, bool next)
{
    if (auto it = axis.find(v); it != axis.end())
        return it->second;
    if (floor)
        return floorIndex(axis, v);
    if (next)
        return nextIndex(axis, v);
    return -1;
}

double CNorm::Value(double x, double y, unsigned flags)
{
    LoadValues();
    // With columns 10 and 20, rows 1 and 2 and flags 3, the point (15, 2.5) reads the cell of
    // column 10 and row 2.
    const long column = indexOf(m_columns, x, flags & 1, flags & 4);
    const long row = indexOf(m_rows, y, flags & 2, flags & 8);
    // The 0 returned for a miss cannot be told from a stored zero; Cell makes that distinction.
    if (column < 0 || row < 0)
        return 0;
    const auto it = m_cells.find(norms::cellKey(row, column));
    return it == m_cells.end() ? 0 : it->second;
}

void CNorm::SetName(const QString& v)
{
    ItemsSet(m_name, v, m_modified);
}
void CNorm::SetCode(const QString& v)
{
    ItemsSet(m_code, v, m_modified);
}
void CNorm::SetMemo(const QString& v)
{
    ItemsSet(m_memo, v, m_modified);
}

// Omitted flags count as 0, which allows editing; bit 1 makes the table read-only. The result is 1
// however the dialog was closed.
SHORT CNorm::ShowDialog(const COleVariant& flags)
{
    LoadValues();
    CNormValuesDialog dlg(this);
    dlg.m_bReadOnly = (iCheckOptionalDWord(flags, 0) & 1) != 0;
    dlg.DoModal();
    return 1;
}

// The map is sorted by header value, not by index, so finding an index means walking through it.
bool CNorm::header(const Axis& axis, long index, double& value)
{
    for (const auto& [v, i] : axis)
        if (i == index) {
            value = v;
            return true;
        }
    return false;
}

bool CNorm::Cell(long column, long row, double& value) const
{
    const auto it = m_cells.find(norms::cellKey(row, column));
    if (it == m_cells.end())
        return false;
    value = it->second;
    return true;
}

bool CNorm::SetCellFromText(long column, long row, const QString& typed)
{
    QString text = typed.trimmed();
    // "1 234,5" becomes "1234.5".
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    text.remove(QLatin1Char(' '));
    text.remove(QChar(0xA0)); // the group separator of the Russian number format
    if (text.isEmpty()) {
        // The right is checked first, then the database is written and memory follows last, so a
        // refusal or a failed write leaves m_cells in step with the book.
        if (!CanChangeBook() || !NORM_INFO::DB_ResetValue(m_id, column, row))
            return false;
        m_cells.erase(norms::cellKey(row, column));
        return true;
    }
    // Read with a point whatever the locale: strtod follows LC_NUMERIC, which a Russian desktop
    // sets to the comma, and would then take "1.5" as 1.
    const QByteArray latin = text.toLatin1();
    // from_chars accepts a leading minus but no plus, so the plus is stepped over.
    const char* begin = latin.constData() + (latin.startsWith('+') ? 1 : 0);
    double value = 0;
    // The end pointer still at the start means that no number was read. Text after a number is
    // ignored: "12abc" stores 12.
    if (std::from_chars(begin, latin.constData() + latin.size(), value).ptr == begin) {
        AfxMessageBox(AFX_IDP_PARSE_REAL, MB_OK | MB_ICONWARNING);
        return false;
    }
    if (!CanChangeBook() || !NORM_INFO::DB_SetValue(m_id, column, row, value))
        return false;
    m_cells[norms::cellKey(row, column)] = value;
    return true;
}

double CNorm::GetValue(double x, double y, const COleVariant& flags)
{
    return Value(x, y, unsigned(iCheckOptionalDWord(flags, 0)));
}

const DispatchMap* CNorm::GetDispatchMap() const
{
    // Built on the first call and shared by all norms. Each number is the dispatch id of its
    // member, so renumbering would break callers that bound to it.
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("INorm"), norms::IID_INorm);
        m.setDocumentation(CResources::LoadString(norms::IDS_NORM_DOC));
        using N = CNorm;
        DispatchMapBuilder<N>(m)
            .readOnly(u"ID", 1, &N::GetID)
            .property(u"Name", 2, &N::GetName, &N::SetName)
            .property(u"Code", 3, &N::GetCode, &N::SetCode)
            .property(u"Memo", 4, &N::GetMemo, &N::SetMemo)
            .property(u"Modified", 5, &N::GetModified, &N::SetModified)
            .method(u"ShowDialog", 6, &N::ShowDialog, {u"Flags"})
            .optional(1)
            .method(u"GetValue", 7, &N::GetValue, {u"X", u"Y", u"Flags"})
            .optional(1);
        return m;
    }();
    return &map;
}

// ---- the cache --------------------------------------------------------------------------------

void LoadAllNorms()
{
    norms::NormCache& c = norms::cache();
    if (c.loaded)
        return;
    CWaitCursor wait;
    struct Rows : DBC_NORMS_QUERY {
        // Going through GetOrCreateNorm fills an object that already exists for the id, so
        // pointers handed out earlier see the data.
        void OnRow(NORM_INFO& row) override { GetOrCreateNorm(row.ID)->SetFromRow(row); }
    } rows;
    c.loaded = rows.QueryAll(); // a failed read is tried again on the next use
}

CNorm* GetOrCreateNorm(long id)
{
    return norms::cache().norms.GetOrCreate(id);
}

QString GetNormName(long id)
{
    LoadAllNorms();
    // An unknown id gives an empty name and leaves an empty norm in the cache.
    return GetOrCreateNorm(id)->m_name;
}

CNorm* FindNormByCode(const QString& text)
{
    LoadAllNorms();
    for (const auto& [id, norm] : norms::cache().norms.Entries())
        if (norm->m_code.compare(text, Qt::CaseInsensitive) == 0)
            return norm;
    return nullptr;
}

bool FindNormByName(const QString& text, long& id)
{
    LoadAllNorms();
    const QString wanted = text.toUpper();
    // The text may stand anywhere in the name; an empty text is contained in every name and gives
    // the first norm of the cache.
    for (const auto& [normId, norm] : norms::cache().norms.Entries())
        if (norm->m_name.toUpper().contains(wanted)) {
            id = normId;
            return true;
        }
    return false;
}

IDispatch* GetNormFromVariant(const VARIANT& value)
{
    // A variant that refers to another one is followed to the value itself.
    const VARIANT& v = value.vt == (VT_BYREF | VT_VARIANT) ? *value.pvarVal : value;
    // The range holds the 2- and 4-byte integers, both real types and currency, so 12.0 is taken
    // as id 12. Other types, the remaining integer types included, are turned into text and sought
    // as a code.
    if (v.vt >= VT_I2 && v.vt <= VT_CY) {
        COleVariant id(v);
        id.ChangeType(VT_I4);
        LoadAllNorms();
        return ItemsDispatch(GetOrCreateNorm(id.lVal));
    }
    COleVariant text(v);
    text.ChangeType(VT_BSTR);
    return ItemsDispatch(FindNormByCode(BstrToQString(text.bstrVal)));
}

// Does not load the list, so LoadAllNorms has to come first. The result also holds empty norms
// that were created for unknown ids.
std::vector<CNorm*> AllNorms()
{
    std::vector<CNorm*> norms;
    for (const auto& [id, norm] : norms::cache().norms.Entries())
        norms.push_back(norm);
    return norms;
}

void ReleaseAllNorms()
{
    norms::cache().norms.ReleaseAll();
    // Without this the next LoadAllNorms would return at once and leave the cache empty.
    norms::cache().loaded = false;
}
