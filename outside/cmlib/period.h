#pragma once
// CPeriod: the work period that the user works in. A value type: a kind (a month, a quarter, a
// half or nine months of a year, the year, the last N days up to today, one day, a range of days
// or all data) with the values that kind needs. Its days are always whole: the start at
// midnight, the end at the last second of its last day.

#include "platform/core/datetime.h"

#include <QString>

class QWidget;

class CPeriod {
public:
    enum Kind : int {
        Month = 0,
        Quarter = 1,
        Range = 2,
        Day = 3,
        Last = 4,
        Year = 5,
        Half = 6,
        NineMonths = 7,
        AllData = 8
    };

    CPeriod(); // the current month

    Kind GetKind() const { return m_kind; }
    // Month 1-12, quarter 1-4 or half 1-2 for those kinds; 0 otherwise.
    int GetIndex() const { return m_index; }
    int GetYear() const { return m_year; }
    // The day count of a Last period; 0 otherwise.
    int GetDays() const { return m_days; }

    // The months and quarters of the current year; the year of the current date.
    void SetMonthDisp(int month);
    void SetQuartDisp(int quarter);
    void SetHalfDisp(int half);
    void SetNineMonthDisp();
    void SetYear();
    void SetNow();
    void SetAllDataDisp();
    void SetLast(int days);
    void SetDay(const COleDateTime& date);
    // The days from one date to another (in either order).
    void SetRange(const COleDateTime& from, const COleDateTime& to);
    // The same kinds in a year of the caller's.
    void SetMonth(int year, int month);
    void SetQuarter(int year, int quarter);
    void SetHalf(int year, int half);
    void SetNineMonths(int year);
    void SetYear(int year);

    COleDateTime GetStartOf() const;
    COleDateTime GetEndOf() const;
    bool IsDateIn(const COleDateTime& date) const;
    // True for the one day of today.
    bool IsNow() const;
    // The period as the status bar shows it.
    QString GetBarTitle() const;

    // The period in the user's profile; a missing or damaged entry leaves the current month.
    void LoadFromRegistry();
    void SaveToRegistry() const;

    // The period's own dialog; non-zero when the user confirmed a new period.
    int Browse(QWidget* parent = nullptr);

    bool operator==(const CPeriod& other) const;

private:
    Kind m_kind = Month;
    int m_index = 1;
    int m_year = 2000;
    int m_days = 0;
    DATE m_from = 0; // Day and Range: the first day, at midnight
    DATE m_to = 0; // Range: the last day, at midnight
};
