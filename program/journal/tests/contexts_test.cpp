// Two contexts in one process share nothing that the program areas register (each area's factory
// interface, the areas' events and registrations, the hooks that areas install in classes of the
// layers below) nor what the windows keep for the run. A context ended leaves nothing for the next.
#include "program/areas.h"

#include <QWidget> // before the grids' header, which holds a QPointer of one

#include "platform/core/context.h"
#include "program/accounts/bankdialogs.h"
#include "program/accounts/simplecurrency.h"
#include "program/items/elementsheet.h"
#include "program/journal/journalcells.h"
#include "program/journal/journalgrids.h"
#include "program/shell/defaultview.h"
#include "program/shell/ids.h"
#include "program/shell/objecthooks.h"
#include "program/workview/workpage.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

void aMarkerArea() {}

// What one context holds of the areas, as the program's callers find it.
struct Registered {
    bool items, accounts, templates, operations, documents;
    size_t releases, exits;
    bool treeCommand, workPage, accessPage, findBar;
    bool operator==(const Registered&) const = default;
};

Registered registered()
{
    return {extFindArea<CItemFactories>() != nullptr,     extFindArea<CAccountFactories>() != nullptr,
            extFindArea<CTemplateFactories>() != nullptr, extFindArea<COperationFactories>() != nullptr,
            extFindArea<CDocumentFactories>() != nullptr, extAreaEvents().releaseCaches.size(),
            extAreaEvents().exitInstance.size(),          AreaTreeCommand(etAgent, ID_CHANGE_TYPE) != nullptr,
            bool(CDefaultView::WorkPageFactoryHook()),    bool(CElementSheet::AccessPageHook()),
            bool(CJournalEntGrid::FindBarHook())};
}

void PrintTo(const Registered& r, std::ostream* out)
{
    *out << "areas " << r.items << r.accounts << r.templates << r.operations << r.documents << ", releases " << r.releases
         << ", exits " << r.exits << ", hooks " << r.treeCommand << r.workPage << r.accessPage << r.findBar;
}

} // namespace

// A context without the areas: a caller that cannot do without one hears which is missing; one
// that can finds nothing to call.
TEST(AreaContexts, AnAreaNotRegisteredIsNamed)
{
    ScopedContext empty;
    EXPECT_EQ(registered(), Registered{});
    try {
        extArea<CItemFactories>();
        ADD_FAILURE() << "no error";
    } catch (const CAreaNotRegistered& error) {
        EXPECT_STREQ(error.what(), "The program area \"items\" is not registered");
    }
    EXPECT_THROW(extRequireHook(&CDocumentFactories::selectElement), CAreaNotRegistered);
    // Registered, but without that part: still an error, not a call through an empty function.
    extRegisterArea<CDocumentFactories>().finder = [](const std::vector<COleVariant>&) { return COleVariant(); };
    EXPECT_THROW(extRequireHook(&CDocumentFactories::selectElement), CAreaNotRegistered);
    EXPECT_FALSE(extAreaHook(&CDocumentFactories::selectElement));
    EXPECT_TRUE(extAreaHook(&CDocumentFactories::finder));
}

TEST(AreaContexts, TwoContextsShareNothingTheAreasRegister)
{
    ScopedContext first;
    RegisterProgramAreas();
    InstallWorkViews(); // as the program does at start-up
    const Registered whole = registered();
    EXPECT_TRUE(whole.items && whole.accounts && whole.templates && whole.operations && whole.documents);
    EXPECT_TRUE(whole.treeCommand && whole.workPage && whole.accessPage && whole.findBar);
    EXPECT_GT(whole.releases, 0u);
    EXPECT_TRUE(FirstRegistration(&aMarkerArea));
    {
        ScopedContext second;
        EXPECT_EQ(registered(), Registered{});
        EXPECT_TRUE(FirstRegistration(&aMarkerArea)) << "a registration of the first context";
        // What the second registers, and its stand-ins, stay its own.
        RegisterProgramAreas();
        extRegisterArea<CAccountFactories>().changeAgentType = nullptr;
        CElementSheet::AccessPageHook() = nullptr;
        extAreaEvents().releaseCaches.push_back([] {});
        EXPECT_FALSE(registered().treeCommand);
    }
    EXPECT_EQ(registered(), whole);
    EXPECT_FALSE(FirstRegistration(&aMarkerArea));
}

// What the windows kept for the run of the program: each context has its own, and a new one
// starts as the program does.
TEST(AreaContexts, WindowStateBelongsToItsContext)
{
    ScopedContext first;
    CBankDialog::Sort() = {2, true};
    CSimpleCurrencyDialog::LockRate() = true;
    CJournalColumns::Widths()[0] = 999;
    CJournalColumns::Chosen() = true;
    const auto fresh = [] {
        EXPECT_EQ(CBankDialog::Sort().column, 0);
        EXPECT_FALSE(CBankDialog::Sort().descending);
        EXPECT_FALSE(CSimpleCurrencyDialog::LockRate());
        EXPECT_EQ(CJournalColumns::Widths(), CJournalColumns::kDefaults);
        EXPECT_FALSE(CJournalColumns::Chosen());
    };
    {
        ScopedContext second;
        fresh();
        CBankDialog::Sort().column = 1;
        CJournalColumns::Widths()[0] = 5;
    }
    EXPECT_EQ(CBankDialog::Sort().column, 2);
    EXPECT_TRUE(CBankDialog::Sort().descending);
    EXPECT_TRUE(CSimpleCurrencyDialog::LockRate());
    EXPECT_EQ(CJournalColumns::Widths()[0], 999);
    EXPECT_TRUE(CJournalColumns::Chosen());
    {
        ScopedContext ended;
        CSimpleCurrencyDialog::LockRate() = true;
    }
    ScopedContext next;
    fresh();
}

TEST(AreaContexts, AnEndedContextLeavesNothingForTheNext)
{
    {
        ScopedContext ended;
        RegisterProgramAreas();
        InstallWorkViews();
        ASSERT_NE(registered(), Registered{});
    }
    ScopedContext next;
    EXPECT_EQ(registered(), Registered{});
}
