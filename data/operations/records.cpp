/*
 * Decides whether a transaction parameter holds a value and binds it for writing; Bind relies on
 * IsNull both to choose the typed place and to set the closing flag.
 */
#include "data/operations/records.h"

#include "platform/oledb/command.h"

bool TRANSACTION_INFO::TRANS_PARAM_INFO::IsNull() const
{
    switch (Value.vt) {
    case VT_EMPTY:
    case VT_NULL: return true;
    case VT_I2: return Value.iVal == 0;
    case VT_I4: return Value.lVal == 0;
    case VT_R4: return Value.fltVal == 0.0f;
    case VT_R8: return Value.dblVal == 0.0;
    case VT_CY: {
        // The amount is tested through its conversion, so one that is invalid counts as no value,
        // just like zero.
        const COleCurrency amount(Value);
        return amount.GetStatus() != COleCurrency::valid || amount.m_cur.int64 == 0;
    }
    case VT_DATE: {
        const COleDateTime date(Value);
        return date.GetStatus() != COleDateTime::valid || date.m_dt == 0.0;
    }
    case VT_BSTR: return Value.bstrVal == nullptr || Value.bstrVal[0] == 0;
    default: return false;
    }
}

void TRANSACTION_INFO::TRANS_PARAM_INFO::Bind(oledb::Command& cmd, long owner) const
{
    cmd.SetI4(1, qint32(ParamID));
    cmd.SetI4(2, qint32(owner));
    // The save reuses one command for many parameters, so all typed places are cleared first;
    // otherwise the previous row's value could stay in another type's place.
    for (int place = 3; place <= 7; ++place)
        cmd.SetNull(place);
    const bool isNull = IsNull();
    const VARIANT& v = Value;
    if (!isNull) {
        switch (v.vt) {
        case VT_I2: cmd.SetI4(3, v.iVal); break;
        case VT_I4: cmd.SetI4(3, qint32(v.lVal)); break;
        case VT_BSTR: cmd.SetWStr(4, QString::fromUtf16(reinterpret_cast<const char16_t*>(v.bstrVal)), 512); break;
        case VT_R4: cmd.SetR8(5, double(v.fltVal)); break;
        case VT_R8: cmd.SetR8(5, v.dblVal); break;
        case VT_CY: cmd.SetVariant(6, v); break;
        case VT_DATE: cmd.SetVariant(7, v); break;
        default: break;
        }
    }
    // A VT_I4 of 7 gives 7 in place 3 and 0 here; a VT_I4 of 0 leaves places 3 to 7 NULL and gives
    // 1.
    cmd.SetI2(8, isNull ? 1 : 0);
}
