// Element objects: one per element, loaded on first use, cached until the book closes; the view
// commands' kinds and the fixed column tables.
#include "program/shell/tests/shellfixture.h"

#include "platform/ui/modal.h"
#include "program/shell/columns.h"
#include "program/shell/elements.h"
#include "program/shell/node.h"
#include "program/shell/workarea.h"

namespace {

using Elements = ShellTest;

TEST_F(Elements, LoadedOnFirstUseAndCachedUntilTheBookCloses)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    const long before = ElementLoadCount();
    CNode* first = CElementRegistry::GetAccountNode(3);
    CNode* again = CElementRegistry::GetAccountNode(3);
    EXPECT_EQ(first, again);
    EXPECT_EQ(ElementLoadCount(), before + 1);
    EXPECT_TRUE(first->IsLoaded());
    EXPECT_EQ(first->GetLabel(), QStringLiteral("01 Основные средства"));

    // An unloaded object is loaded by the first get that loads.
    CNode* lazy = CElementRegistry::GetNodeNoLoad(etAgent, 2);
    EXPECT_FALSE(lazy->IsLoaded());
    EXPECT_EQ(CElementRegistry::GetAgentNode(2), lazy);
    EXPECT_TRUE(lazy->IsLoaded());

    // An element the book lacks still gets an object, marked, and no dispatch.
    CNode* missing = CElementRegistry::GetEntityNode(99999);
    EXPECT_TRUE(missing->IsMissing());
    EXPECT_EQ(CElementRegistry::GetEntityDisp(99999), nullptr);

    // Id 0: folders answer nothing and cache nothing; accounts answer an empty object, cached.
    const size_t folders = CElementRegistry::Cache(etFolder).GetCount();
    EXPECT_EQ(CElementRegistry::GetFolderDisp(0), nullptr);
    EXPECT_EQ(CElementRegistry::Cache(etFolder).GetCount(), folders);
    IDispatch* empty = CElementRegistry::GetAccountDisp(0);
    ASSERT_NE(empty, nullptr);
    empty->Release();
    EXPECT_NE(CElementRegistry::FindNode(etAccount, 0), nullptr);

    // Favourites live in the eighth cache while their rights carry their own kind.
    CNode* favourites = CElementRegistry::GetNodeNoLoad(etFavorites, 1);
    EXPECT_EQ(CElementRegistry::CacheIndex(etFavorites), 7);
    EXPECT_EQ(favourites->m_rights.Type, etFavorites);

    // The ids a batch must still read: neither 0 nor those loaded.
    CSet<long> ids;
    for (long id : {0L, 3L, 4L, 5L})
        ids.SetAt(id);
    CElementRegistry::RemoveLoadedIds(etAccount, ids);
    EXPECT_EQ(ids.GetCount(), 2);
    EXPECT_FALSE(ids.Lookup(3));

    // A script's reference keeps its object alive after the cache lets it go.
    IDispatch* held = CElementRegistry::GetAccountDisp(3);
    m_answers = {IDOK};
    m_app->CloseDatabase();
    EXPECT_EQ(CElementRegistry::Cache(etAccount).GetCount(), 0u);
    EXPECT_EQ(CElementRegistry::Cache(etAgent).GetCount(), 0u);
    held->Release();
}

TEST_F(Elements, NamePutMarksModifiedOnlyOnChange)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    CNode* node = CElementRegistry::GetAccountNode(3);
    IDispatch* d = node->GetIDispatch(false);
    DISPID id = 0;
    LPOLESTR name = const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(u"Name"));
    ASSERT_EQ(d->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    const auto put = [&](const QString& text) {
        COleVariant value(text);
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS params{&value, &named, 1, 1};
        return d->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
    };
    ASSERT_EQ(put(node->m_name), S_OK);
    EXPECT_FALSE(node->m_flags & CNode::Modified);
    ASSERT_EQ(put(QStringLiteral("Основные средства организации")), S_OK);
    EXPECT_TRUE(node->m_flags & CNode::Modified);
}

TEST(ElementTables, ViewCommandsAndColumns)
{
    EXPECT_EQ(ElementCommandToType(30822), etFavorites);
    EXPECT_EQ(ElementTypeToCommand(39), 30822);
    EXPECT_EQ(ElementTypeToCommand(33), -1);
    EXPECT_EQ(ElementCommandToType(30800), -1);
    EXPECT_EQ(ElementCommandKeyword(30813), QStringLiteral("uncomplete"));
    EXPECT_TRUE(ElementCommandKeyword(1).isEmpty());

    EXPECT_EQ(DocumentListColumns().size(), 23u);
    EXPECT_EQ(AttachedFilesColumns().size(), 6u);
    EXPECT_EQ(ReportListColumns().size(), 3u);
    EXPECT_TRUE(GetColumnName(DocumentListColumns(), 0).isEmpty());
    EXPECT_TRUE(GetColumnName(DocumentListColumns(), 23).isEmpty());
    EXPECT_TRUE(GetColumnName(AttachedFilesColumns(), 6).isEmpty());
    EXPECT_TRUE(GetColumnName(ReportListColumns(), 3).isEmpty());
    EXPECT_TRUE(GetColumnName(ReportListColumns(), -1).isEmpty());
}

} // namespace
