/*
 * Builds one table row through IDispatch calls by name. AppendHtmlTableRow inserts the row, sets
 * its properties and then adds the cells one after another. The insertions and property writes go
 * through invoke, which turns a COM failure into false. An inserted object is owned by the variant
 * that received it, so that variant must outlive every use of the raw pointer.
 */
#include "program/operations/htmltable.h"

#include "platform/core/bstr.h"
#include "platform/core/olevariant.h"

namespace {

bool invoke(IDispatch* object, const QString& name, WORD flags, COleVariant* arg, COleVariant* result)
{
    if (!object)
        return false;
    BSTR text = QStringToBstr(name);
    DISPID id = DISPID_UNKNOWN;
    const HRESULT found = object->GetIDsOfNames(IID_NULL, &text, 1, LOCALE_USER_DEFAULT, &id);
    SysFreeString(text);
    if (FAILED(found))
        return false;
    // A property put has to name its single argument DISPID_PROPERTYPUT; a method call or a
    // property get has no named argument, so the pointer is null and the count 0.
    DISPID named = DISPID_PROPERTYPUT;
    const bool put = flags == DISPATCH_PROPERTYPUT;
    DISPPARAMS params{arg, put ? &named : nullptr, arg ? 1u : 0u, put ? 1u : 0u};
    return SUCCEEDED(object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, nullptr, nullptr));
}

bool put(IDispatch* object, const QString& name, COleVariant value)
{
    return invoke(object, name, DISPATCH_PROPERTYPUT, &value, nullptr);
}

// The object a member answers (held by `holder`); null when it answered none.
IDispatch* objectOf(IDispatch* object, const QString& name, WORD flags, COleVariant* arg, COleVariant& holder)
{
    if (!invoke(object, name, flags, arg, &holder) || holder.vt != VT_DISPATCH)
        return nullptr;
    return holder.pdispVal;
}

// A new last child: insertRow(-1) of a table, insertCell(-1) of a row.
IDispatch* insertLast(IDispatch* object, const QString& name, COleVariant& holder)
{
    COleVariant last(LONG(-1));
    return objectOf(object, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &last, holder);
}

bool putStyle(IDispatch* object, const QString& name, const QString& value)
{
    // An empty value counts as success without asking for the style object, so an unset colour
    // leaves the element as it is.
    if (value.isEmpty())
        return true;
    COleVariant holder;
    IDispatch* style = objectOf(object, QStringLiteral("style"), DISPATCH_PROPERTYGET, nullptr, holder);
    return style && put(style, name, value);
}

bool appendCell(IDispatch* row, const HtmlTableCell& cell)
{
    COleVariant holder;
    IDispatch* added = insertLast(row, QStringLiteral("insertCell"), holder);
    if (!added)
        return false;
    if (cell.width && !put(added, QStringLiteral("width"), COleVariant(LONG(cell.width))))
        return false;
    if (cell.right
        && !(put(added, QStringLiteral("align"), QStringLiteral("right"))
             && put(added, QStringLiteral("noWrap"), COleVariant(true))))
        return false;
    return putStyle(added, QStringLiteral("color"), cell.color) && put(added, QStringLiteral("innerHTML"), cell.html);
}

} // namespace

bool AppendHtmlTableRow(IDispatch* table, const HtmlTableRow& row)
{
    COleVariant holder;
    IDispatch* added = insertLast(table, QStringLiteral("insertRow"), holder);
    if (!added || !put(added, QStringLiteral("id"), row.id)
        || !putStyle(added, QStringLiteral("backgroundColor"), row.background))
        return false;
    // Each cell is inserted last, so the cells appear in the order of row.cells.
    for (const HtmlTableCell& cell : row.cells)
        if (!appendCell(added, cell))
            return false;
    return true;
}
