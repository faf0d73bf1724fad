/*
 * Checks the table of display settings per element kind: the defaults, the reading of stored
 * records and the saving of one kind. The table reads a kind's record from the user profile at
 * first use and then keeps it, so records have to be stored before the first request, and a saved
 * change is verified through a second table. Kinds without a key share one object that cannot be
 * saved.
 */
#include "base/foundation/viewinfo.h"

#include "base/foundation/tests/profilefixture.h"

namespace {

using ViewInfoTest = TempProfileTest;

// ASSERT_TRUE leaves only this helper on failure; the calling test is marked as failed but runs
// on.
void Store(const char* key, const QString& record)
{
    ASSERT_TRUE(GetUserProfile().WriteProfileString(QStringLiteral("View"), QString::fromLatin1(key), record));
}

TEST_F(ViewInfoTest, DefaultsPerKind)
{
    CViewInfoTable table;
    const CViewInfo& account = table.GetViewInfo(etAccount);
    EXPECT_EQ(account.RefText, "%code");
    EXPECT_EQ(account.ViewText, "%code %name");
    EXPECT_EQ(account.GroupText, "%name");
    EXPECT_EQ(account.MaxSort, 3);
    EXPECT_EQ(account.Flags, 1u); // nothing stored: not marked as read
    EXPECT_EQ(table.GetViewInfo(etAccPlan).ViewText, "%plan %name");
    EXPECT_EQ(table.GetViewInfo(etEntity).MaxSort, 6);
    EXPECT_EQ(table.GetViewInfo(etMethodCode).MaxSort, 3);
    EXPECT_EQ(table.GetViewInfo(etAgent).MaxSort, 2);
    EXPECT_EQ(QString::fromUtf16(table.GetViewInfo(etUserTable).KeyName), "UserTable");

    // Kinds without a key name share one object that is never stored.
    CViewInfo& report = table.GetViewInfo(etReport);
    // Both kinds return the same address, so a change made through one is seen through the other.
    EXPECT_EQ(&report, &table.GetViewInfo(static_cast<ElementType>(77)));
    EXPECT_EQ(report.KeyName, nullptr);
    EXPECT_EQ(report.ViewText, "%name");
    EXPECT_EQ(ElementTypeToAutomation(etForm), zmForm);
    EXPECT_EQ(AutomationToElementType(zmTemplate), etTemplate);
}

TEST_F(ViewInfoTest, ReadsStoredRecords)
{
    // The fields are sort, reference text, view text, group text and an extra number. The sort is
    // held between 0 and the kind's MaxSort, so 9 becomes 3 for accounts and 2 for agents, and -4
    // becomes 0. Text that is no number reads as 0.
    Store("Account", QStringLiteral("9\t%code\t%code - %name\t[%name]\t0"));
    Store("Agent", QStringLiteral("9"));
    Store("Misc", QStringLiteral("-4\tr\tv"));
    Store("AccPlan", QStringLiteral("2\t\t%plan\t%name\t15"));
    Store("Binder", QStringLiteral("x1\ta\tb\tc\tzz"));
    CViewInfoTable table;
    EXPECT_EQ(table.GetViewInfo(etAccount).GetSort(), 3);
    EXPECT_EQ(table.GetViewInfo(etAccount).ViewText, "%code - %name");
    EXPECT_EQ(table.GetViewInfo(etAccount).GroupText, "[%name]");
    EXPECT_EQ(table.GetViewInfo(etAgent).GetSort(), 2);
    EXPECT_EQ(table.GetViewInfo(etAgent).ViewText, "%name");

    CViewInfo& misc = table.GetViewInfo(etMisc);
    EXPECT_EQ(misc.GetSort(), 0);
    EXPECT_EQ(misc.RefText, "r");
    EXPECT_EQ(misc.ViewText, "v");
    EXPECT_EQ(misc.GroupText, "%name"); // missing fields keep their members
    EXPECT_EQ(misc.Extra, 0);
    EXPECT_TRUE(misc.Flags & CViewInfo::LoadedFlag);

    EXPECT_EQ(table.GetViewInfo(etAccPlan).GetSort(), 2);
    // The default plan is the extra field of the AccPlan record, 15 above.
    EXPECT_EQ(table.GetDefaultAccountPlan(), 15);
    EXPECT_EQ(table.GetViewInfo(etBinder).GetSort(), 0);
    EXPECT_EQ(table.GetViewInfo(etBinder).Extra, 0);

    // Read once: later changes of the profile are not seen.
    Store("Misc", QStringLiteral("1\tx\ty"));
    EXPECT_EQ(table.GetViewInfo(etMisc).RefText, "r");
}

TEST_F(ViewInfoTest, SavingOneKindKeepsTheOthers)
{
    Store("Folder", QStringLiteral("1\tf\tf\tf\t0"));
    {
        CViewInfoTable table;
        CViewInfo& agent = table.GetViewInfo(etAgent);
        // The sort takes the low bits of Flags and options lie above it. Only the sort goes into
        // the record, so 0x100 is gone after reading back.
        agent.Flags = (agent.Flags & ~CViewInfo::SortMask) | 2 | 0x100; // option byte 1
        agent.ViewText = QStringLiteral("%tag 50% %name");
        ASSERT_TRUE(agent.Save());
        // The shared object has no entry: saving it must not touch the section.
        EXPECT_FALSE(table.GetViewInfo(etReport).Save());
    }
    EXPECT_EQ(GetUserProfile().GetProfileString("View", "Folder"), "1\tf\tf\tf\t0");
    EXPECT_EQ(GetUserProfile().GetProfileString("View", "Agent"), "2\t%name\t%tag 50% %name\t%name\t0");
    CViewInfoTable next;
    EXPECT_EQ(next.GetViewInfo(etAgent).Flags, CViewInfo::LoadedFlag | 2); // option not kept
    EXPECT_EQ(next.GetViewInfo(etFolder).ViewText, "f");
}

} // namespace
