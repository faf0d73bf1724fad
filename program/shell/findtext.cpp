/*
 * Turns the arguments of a script's Find into a prepared search and tests fields against it. The
 * constructor converts the text once, and Matches brings each field to the same case before
 * comparing.
 */
#include "program/shell/findtext.h"

#include "base/foundation/optionalargs.h"

namespace {

QString searchText(const VARIANT& value)
{
    if (value.vt == VT_ERROR || value.vt == VT_EMPTY || value.vt == VT_NULL)
        return QString();
    VARIANT text;
    VariantInit(&text);
    if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR)))
        return QString();
    // The converted string belongs to the local variant, so it is copied before VariantClear frees
    // it.
    const QString out = BstrToQString(text.bstrVal);
    VariantClear(&text);
    return out;
}

long optionalLong(const VARIANT& value)
{
    return value.vt == VT_EMPTY ? 0 : iCheckOptionalLong(value, 0);
}

} // namespace

CFindText::CFindText(const VARIANT& what, const VARIANT& mode, const VARIANT& like)
    : m_text(searchText(what).toUpper()), m_mode(optionalLong(mode)), m_like(optionalLong(like))
{}

bool CFindText::Matches(const QString& field) const
{
    const QString value = field.toUpper();
    // An empty search text matches any non-empty field unless Like is 2.
    return m_like == 1 ? value.startsWith(m_text) : m_like == 2 ? value == m_text : value.contains(m_text);
}
