// Two contexts in one process share nothing that the program areas register (each area's factory
// interface, the areas' events and registrations, the hooks that areas install in classes of the
// layers below) nor what the windows keep for the run, nor the one window of a kind that is open.
// A context ended leaves nothing for the next.
#include "program/areas.h"

#include <QWidget> // before the grids' header, which holds a QPointer of one

#include "platform/core/context.h"
#include "platform/core/profilestore.h"
#include "program/accounts/bankdialogs.h"
#include "program/accounts/simplecurrency.h"
#include "program/items/elementparams.h"
#include "program/items/elementsheet.h"
#include "program/journal/journalcells.h"
#include "program/journal/journalgrids.h"
#include "program/journal/journalwnd.h"
#include "program/opedit/linkmap.h"
#include "program/opedit/operationsheet.h"
#include "program/opedit/pqsdialog.h"
#include "program/operations/formitems.h"
#include "platform/core/contextwindow.h"
#include "program/shell/currentoperation.h"
#include "program/shell/defaultview.h"
#include "program/shell/elementfinderdisp.h"
#include "program/shell/elementnodes.h"
#include "program/shell/elements.h"
#include "program/shell/ids.h"
#include "program/shell/mainapp.h"
#include "program/shell/node.h"
#include "program/shell/elementkinds.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workarea.h"
#include "program/templates/formitem.h"
#include "program/workview/findbar.h"
#include "program/workview/workpage.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace {

void aMarkerArea() {}

struct NamedHook {
    const char* name;
    bool (*installed)();
};

// The hooks that the areas install in classes of the layers below when they register.
const NamedHook kAreaHooks[] = {
    {"tree command", [] { return AreaTreeCommand(etAgent, ID_CHANGE_TYPE) != nullptr; }},
    {"work page", [] { return bool(CDefaultView::WorkPageFactoryHook()); }},
    {"access page", [] { return bool(CElementSheet::AccessPageHook()); }},
    {"find bar", [] { return bool(CJournalEntGrid::FindBarHook()); }},
    {"children", [] { return bool(CNode::ChildrenHook()); }},
    {"config updates", [] { return bool(CWorkArea::ConfigUpdatesHook()); }},
    {"form choice", [] { return bool(COperationPPGeneric::SelectFormItemHook()); }},
    {"document choice", [] { return bool(CLinkMapDialog::SelectDocumentHook()); }},
    {"unit choice", [] { return bool(CPQSDialog::SelectUnitHook()); }},
    {"form item sheet", [] { return bool(CFormItem::ShowPropsHook()); }},
    {"parameter element", [] { return bool(CParam::ResolveElementHook()); }},
    {"element browse", [] { return bool(ElementBrowseHook()); }},
    {"form look-up", [] { return bool(FormItemLookupHook()); }},
    {"current operation", [] { return bool(extCurrentOperationMaker()); }},
};

std::string installedHooks()
{
    std::string names;
    for (const NamedHook& hook : kAreaHooks)
        if (hook.installed())
            names += std::string(names.empty() ? "" : ", ") + hook.name;
    return names;
}

std::string allAreaHooks()
{
    std::string names;
    for (const NamedHook& hook : kAreaHooks)
        names += std::string(names.empty() ? "" : ", ") + hook.name;
    return names;
}

// What one context holds of the areas, as the program's callers find it.
struct Registered {
    bool items, accounts, templates, operations, documents;
    size_t releases, exits;
    std::string hooks;
    bool operator==(const Registered&) const = default;
};

Registered registered()
{
    return {extFindArea<CItemFactories>() != nullptr,     extFindArea<CAccountFactories>() != nullptr,
            extFindArea<CTemplateFactories>() != nullptr, extFindArea<COperationFactories>() != nullptr,
            extFindArea<CDocumentFactories>() != nullptr, extAreaEvents().releaseCaches.size(),
            extAreaEvents().exitInstance.size(),          installedHooks()};
}

void PrintTo(const Registered& r, std::ostream* out)
{
    *out << "areas " << r.items << r.accounts << r.templates << r.operations << r.documents << ", releases "
         << r.releases << ", exits " << r.exits << ", hooks {" << r.hooks << "}";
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
    extRegisterArea<CDocumentFactories>().selectedDocuments = [] { return std::vector<long>{}; };
    EXPECT_THROW(extRequireHook(&CDocumentFactories::selectElement), CAreaNotRegistered);
    EXPECT_FALSE(extAreaHook(&CDocumentFactories::selectElement));
    EXPECT_TRUE(extAreaHook(&CDocumentFactories::selectedDocuments));
}

TEST(AreaContexts, TwoContextsShareNothingTheAreasRegister)
{
    ScopedContext first;
    RegisterProgramAreas();
    InstallWorkViews(); // as the program does at start-up
    const Registered whole = registered();
    EXPECT_TRUE(whole.items && whole.accounts && whole.templates && whole.operations && whole.documents);
    EXPECT_EQ(whole.hooks, allAreaHooks());
    EXPECT_GT(whole.releases, 0u);
    EXPECT_TRUE(FirstRegistration(&aMarkerArea));
    {
        ScopedContext second;
        EXPECT_EQ(registered(), Registered{});
        EXPECT_TRUE(FirstRegistration(&aMarkerArea)) << "a registration of the first context";
        // What the second registers, and its stand-ins, stay its own.
        RegisterProgramAreas();
        extRegisterElementKind(etAgent).treeCommands.erase(ID_CHANGE_TYPE);
        CElementSheet::AccessPageHook() = nullptr;
        FormItemLookupHook() = nullptr;
        extAreaEvents().releaseCaches.push_back([] {});
        const std::string hooks = registered().hooks;
        for (const char* name : {"tree command", "access page", "form look-up"})
            EXPECT_EQ(hooks.find(name), std::string::npos) << name;
    }
    EXPECT_EQ(registered(), whole);
    EXPECT_FALSE(FirstRegistration(&aMarkerArea));
}

// What the windows kept for the run of the program, and what the program or a test installs by
// hand: each context has its own, and a new one starts as the program does.
TEST(AreaContexts, WindowStateBelongsToItsContext)
{
    ScopedContext first;
    CBankDialog::Sort() = {2, true};
    CSimpleCurrencyDialog::LockRate() = true;
    CJournalColumns::Widths()[0] = 999;
    CJournalColumns::Chosen() = true;
    CFindFlatDialog::History(true) = {QStringLiteral("100")};
    CountElementLoad();
    CWorkArea::WorkareaModuleHook() = [] { return QStringLiteral("First"); };
    CMainApp::StartProcessHook() = [](const QString&, const QStringList&) { return true; };
    const auto fresh = [] {
        EXPECT_EQ(CBankDialog::Sort().column, 0);
        EXPECT_FALSE(CBankDialog::Sort().descending);
        EXPECT_FALSE(CSimpleCurrencyDialog::LockRate());
        EXPECT_EQ(CJournalColumns::Widths(), CJournalColumns::kDefaults);
        EXPECT_FALSE(CJournalColumns::Chosen());
        EXPECT_TRUE(CFindFlatDialog::History(true).isEmpty());
        EXPECT_EQ(ElementLoadCount(), 0);
        EXPECT_FALSE(CWorkArea::WorkareaModuleHook());
        EXPECT_FALSE(CMainApp::StartProcessHook());
    };
    {
        ScopedContext second;
        fresh();
        CBankDialog::Sort().column = 1;
        CJournalColumns::Widths()[0] = 5;
        CFindFlatDialog::History(true).clear();
        CountElementLoad();
        CWorkArea::WorkareaModuleHook() = [] { return QStringLiteral("Second"); };
    }
    EXPECT_EQ(CBankDialog::Sort().column, 2);
    EXPECT_TRUE(CBankDialog::Sort().descending);
    EXPECT_TRUE(CSimpleCurrencyDialog::LockRate());
    EXPECT_EQ(CJournalColumns::Widths()[0], 999);
    EXPECT_TRUE(CJournalColumns::Chosen());
    EXPECT_EQ(CFindFlatDialog::History(true), QStringList{QStringLiteral("100")});
    EXPECT_EQ(ElementLoadCount(), 1);
    ASSERT_TRUE(CWorkArea::WorkareaModuleHook());
    EXPECT_EQ(CWorkArea::WorkareaModuleHook()(), QStringLiteral("First"));
    EXPECT_TRUE(CMainApp::StartProcessHook());
    {
        ScopedContext ended;
        CSimpleCurrencyDialog::LockRate() = true;
        CountElementLoad();
        CMainApp::StartProcessHook() = [](const QString&, const QStringList&) { return false; };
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

namespace {

struct AWindow {
    AWindow() { named.Set(this); }
    ContextWindow<AWindow> named;
};

} // namespace

// The one window of a kind (the main frame, the work area, the journal ...) is its context's: a
// second context sees its own or none, and a window that goes later than its context, or while
// another is current, forgets itself where it was named.
TEST(AreaContexts, TheOneWindowOfAKindIsItsContexts)
{
    ScopedContext first;
    auto one = std::make_unique<AWindow>();
    EXPECT_EQ(ContextWindow<AWindow>::Get(), one.get());
    {
        ScopedContext second;
        EXPECT_EQ(ContextWindow<AWindow>::Get(), nullptr);
        AWindow two;
        EXPECT_EQ(ContextWindow<AWindow>::Get(), &two);
        one.reset();
        EXPECT_EQ(ContextWindow<AWindow>::Get(), &two);
    }
    EXPECT_EQ(ContextWindow<AWindow>::Get(), nullptr);
    std::unique_ptr<AWindow> outlived;
    {
        ScopedContext ended;
        outlived = std::make_unique<AWindow>();
    }
    AWindow three;
    outlived.reset();
    EXPECT_EQ(ContextWindow<AWindow>::Get(), &three);
}

// The journal, as the program's callers find it.
TEST(AreaContexts, TheJournalIsItsContexts)
{
    QTemporaryDir profile;
    ASSERT_TRUE(profile.isValid());
    ScopedContext first;
    SetProfileFolders(profile.filePath(QStringLiteral("user")), profile.filePath(QStringLiteral("machine")));
    auto journal = std::make_unique<CJournalWnd>();
    EXPECT_EQ(extGetJournalWnd(), journal.get());
    {
        ScopedContext second;
        EXPECT_EQ(extGetJournalWnd(), nullptr);
    }
    EXPECT_EQ(extGetJournalWnd(), journal.get());
    journal.reset();
    EXPECT_EQ(extGetJournalWnd(), nullptr);
}
