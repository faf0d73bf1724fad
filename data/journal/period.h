#pragma once
// The dates of a period as the journal and the document lists send them: always a date, never
// NULL (a date that is not valid goes as day 0, before any book's first day).

#include "platform/core/datetime.h"
#include "platform/core/variant.h"

inline VARIANT jrnPeriodDate(const COleDateTime& date)
{
    VARIANT v{};
    v.vt = VT_DATE;
    v.date = date.GetStatus() == COleDateTime::valid ? date.m_dt : 0.0;
    return v;
}
