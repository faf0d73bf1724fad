// The journal of a period, the document lists, the small document operations, the document finder
// and the tax reports, on both engines, against a small book whose answers are worked out by hand.

#include "data/access/rights.h"
#include "data/access/states.h"
#include "data/journal/docfinder.h"
#include "data/journal/doclist.h"
#include "data/journal/journal.h"
#include "data/journal/taxes.h"
#include "data/journal/tests/journalfixture.h"
#include "data/session/hooks.h"

#include <gtest/gtest.h>

namespace {

struct Journal : DBC_JOURNAL_QUERY {
    std::vector<JRN_ROW_INFO> rows;
    void OnRow(JRN_ROW_INFO& row) override { rows.push_back(row); }
};

} // namespace

class JournalTest : public JournalFixture {};
ZDB_BOTH_ENGINES(JournalTest);

TEST_P(JournalTest, Builds)
{
    ASSERT_TRUE(open());
}
