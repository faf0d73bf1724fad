#pragma once
// A book with the elements that transactions refer to, on each engine, and builders of
// operations to save into it.

#include "data/operations/records.h"
#include "data/tests/dbfixture.h"

class OperationFixture : public DbFixture {
protected:
    // Ids of the elements the fixture puts into the book.
    enum : long {
        kCash = 501,
        kBank = 502,
        kSales = 503,
        kChart = 509,
        kAgent = 601,
        kOtherAgent = 602,
        kEntity = 701,
        kUnit = 711,
        kSeries = 721,
        kBankAccount = 731,
        kCurrency = 801,
        kRateKind = 811,
        kMiscItem = 901, // of the analytic number 1
        kMiscItem3 = 902, // of the analytic number 3
        kParam = 951,
        kFolder = 1001,
        kOtherFolder = 1002,
    };

    void SetUp() override;

    static COleVariant money(qint64 tenThousandths) { return COleVariant(COleCurrency::FromInt64(tenThousandths)); }
    static COleVariant day(int y, int m, int d) { return COleVariant(COleDateTime(y, m, d, 0, 0, 0)); }

    // A new operation dated `date` in kFolder with `count` transactions cash <- sales of
    // increasing sums.
    static OPERATION_SAVE_INFO newOperation(int count, const COleVariant& date = day(2026, 3, 15));
    static TRANSACTION_INFO transaction(int row, qint64 sum);
    // Saves it and fails the test when it does not save.
    long save(OPERATION_SAVE_INFO& op);
    long count(const char* table);
};
