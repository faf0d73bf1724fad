/*
 * Holds the conversions and reference handling that the item collections share. Script values come
 * in as VARIANTs and are turned into search texts, dates and amounts, with missing values mapped
 * to an empty text, a null date or zero. The dispatch helpers return an object with a reference
 * for the caller, or null.
 */
#include "program/items/itemsupport.h"

#include "base/foundation/messages.h"
#include "base/foundation/patterns.h"
#include "base/ui/appdata.h"
#include "platform/core/currency.h"
#include "platform/core/datetime.h"
#include "program/items/elementparams.h"
#include "program/shell/mainapp.h"
#include "program/shell/workarea.h"

#include <utility>

IDispatch* ItemsWorkAreaDispatch()
{
    CWorkArea* area = extGetWorkArea();
    return area ? area->GetIDispatch(true) : nullptr;
}

IDispatch* ItemsApplicationDispatch()
{
    CMainApp* app = extGetMainApp();
    return app ? app->GetIDispatch(true) : nullptr;
}

QString ItemsFindText(const VARIANT& value)
{
    // Automation passes an omitted optional argument as VT_ERROR, so it counts as no text, like
    // empty and null.
    if (value.vt == VT_ERROR || value.vt == VT_EMPTY || value.vt == VT_NULL)
        return QString();
    try {
        COleVariant v(value);
        v.ChangeType(VT_BSTR);
        return BstrToQString(v.bstrVal).toUpper();
    } catch (...) {
        return QString();
    }
}

bool ItemsTextMatches(const QString& field, const QString& text, long like)
{
    // With field "STEEL PIPE" and text "PIPE", 1 and 2 fail and 0 matches. An empty text matches
    // each field, except with 2, where the field must be empty too.
    return like == 1 ? field.startsWith(text) : like == 2 ? field == text : field.contains(text);
}

void ItemsBroadcastChanged(long kind, long id)
{
    if (CAppData* data = extGetAppData())
        data->BroadcastMessage(WM_ZEM_ELEMCHANGED, WPARAM(kind), LPARAM(id));
}

COleDateTime ItemsDateOf(const VARIANT& value)
{
    if (value.vt == VT_EMPTY || value.vt == VT_NULL) {
        COleDateTime none;
        none.SetStatus(COleDateTime::null);
        return none;
    }
    return COleDateTime(value);
}

COleVariant ItemsDateValue(const COleDateTime& date)
{
    return date.GetStatus() == COleDateTime::valid ? COleVariant(date) : COleVariant();
}

COleCurrency ItemsMoneyOf(const VARIANT& value)
{
    if (value.vt == VT_EMPTY || value.vt == VT_NULL)
        return COleCurrency();
    return COleCurrency(value);
}

QString ItemsMoneyText(const COleCurrency& value)
{
    if (value.GetStatus() != COleCurrency::valid || value.m_cur.int64 == 0)
        return {};
    return CCrcPattern::FormatForEditor(value);
}

COleCurrency ItemsParseMoney(const QString& text, bool& ok)
{
    ok = true;
    // Blank input is accepted with ok true and a null amount, so callers must tell null from zero
    // themselves.
    if (text.trimmed().isEmpty()) {
        COleCurrency none;
        none.SetStatus(COleCurrency::null);
        return none;
    }
    const COleCurrency value = CCrcPattern::ParseCurrency(text);
    ok = value.GetStatus() == COleCurrency::valid;
    return value;
}

IDispatch* ItemsParams(CParamCollection*& kept, CCmdTarget* owner, long kind, long id)
{
    if (!kept) {
        kept = new CParamCollection(owner);
        kept->m_key = FullElementType{ElementType(kind), id, 0};
    }
    return kept->GetIDispatch(true);
}

void ItemsReleaseParams(CParamCollection*& kept)
{
    // The caller's pointer is cleared before the release, so it does not point to a dying object.
    // The owner is cut off first because a script's reference can keep the collection alive
    // longer.
    if (CParamCollection* params = std::exchange(kept, nullptr)) {
        params->m_owner = nullptr;
        params->ExternalRelease();
    }
}
