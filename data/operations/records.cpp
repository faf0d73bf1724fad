#include "data/operations/records.h"

bool TRANSACTION_INFO::TRANS_PARAM_INFO::IsNull() const
{
    switch (Value.vt) {
    case VT_EMPTY:
    case VT_NULL:
        return true;
    case VT_I2:
        return Value.iVal == 0;
    case VT_I4:
        return Value.lVal == 0;
    case VT_R4:
        return Value.fltVal == 0.0f;
    case VT_R8:
        return Value.dblVal == 0.0;
    case VT_CY: {
        const COleCurrency amount(Value);
        return amount.GetStatus() != COleCurrency::valid || amount.m_cur.int64 == 0;
    }
    case VT_DATE: {
        const COleDateTime date(Value);
        return date.GetStatus() != COleDateTime::valid || date.m_dt == 0.0;
    }
    case VT_BSTR:
        return Value.bstrVal == nullptr || Value.bstrVal[0] == 0;
    default:
        return false;
    }
}
