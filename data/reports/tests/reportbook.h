#pragma once
// A small book for the report tests, open through the library on either engine. The book
// (amounts in roubles; chart 100 holds 50, 51, 60 with 60.1 and 60.2, and 90; 50 and 51 are
// debit accounts, kind 0, the others credit or both sides):
//   T1 20.12.2025  Dr 51   Cr 90   1000           (10 USD)
//   T7 31.12.2025  Dr 60.2 Cr 51     40  agent 11 on the debit side
//   T2 05.01.2026  Dr 50   Cr 51    300           (3 USD)
//   T3 10.01.2026 18:00  Dr 60.1 Cr 51  200  agent 10 on the debit side
//   T6 15.01.2026  Dr 50   Cr 90    999  not done: never counted
//   T4 31.01.2026 21:36  Dr 51 Cr 60.2 50  agent 11 on the credit side
//   T5 01.02.2026  Dr 50   Cr 51     70           (after January)
// Operations n (Tn's) are named "Операция n"; T2, T3 and T4 are filed in folder 30.
// Tax reports 1 "НДС", 2 "НДС к вычету", 3 "Налог на прибыль"; the links (report: cells, sign):
//   T1 1: A1        T2 1: A1 B2, 2: C3      T3 2: C3      T4 1: B2 '' (sign -1)
//   T6 1: A1 (a draft)                      T7 3: A1

#include "data/tests/dbfixture.h"

constexpr double kJan1 = 46023, kJan31 = 46053; // 01.01.2026, 31.01.2026
constexpr long k50 = 150, k51 = 151, k60 = 160, k601 = 161, k602 = 162, k90 = 190;

class ReportBookTest : public DbFixture {
protected:
    void SetUp() override;
};
