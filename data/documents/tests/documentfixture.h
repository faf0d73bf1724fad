#pragma once
// An open book of either engine for the tests of the document tree, with helpers that build
// binders and folders through the library itself, a table of searches by name or tag, and row
// sources that keep what they are handed.

#include "data/access/tests/elementfixture.h"
#include "data/documents/binders.h"
#include "data/documents/folders.h"

#include <span>
#include <vector>

// A search by name or tag (field 1 the tag) and the ids it finds, in order.
struct SearchCase {
    QString pattern;
    short field;
    std::vector<long> ids;
};

class DocumentFixture : public ElementFixture {
protected:
    // A new binder (type 0 a group, 1 a binder) under the parent; fails the test when not made.
    long binder(long parent, short type, const QString& name);
    // A new folder under the parent; fails the test when not made.
    long folder(long parent, const QString& name);
    // The messages shown so far, emptied.
    QStringList takeMessages();

    // Runs each search through `find` (the kind's search by name or tag) and expects its ids.
    template <class Info>
    static void expectSearches(bool (*find)(QUERY_LIKE&, CGArray<Info>&), std::span<const SearchCase> cases)
    {
        for (const SearchCase& k : cases) {
            QUERY_LIKE q;
            q.Pattern = k.pattern;
            q.Short1 = k.field;
            CGArray<Info> found;
            ASSERT_TRUE(find(q, found)) << k.pattern.toStdString();
            EXPECT_EQ(idsOf(found), k.ids) << k.pattern.toStdString();
        }
    }
};

struct BinderRows : DBC_BINDER_QUERY {
    std::vector<SHORT_BINDER_INFO> rows;
    void OnRow(const SHORT_BINDER_INFO& row) override { rows.push_back(row); }
    QStringList names() const { return namesOf(rows); }
};

struct FolderRows : DBC_FOLDER_TREE {
    std::vector<SHORT_FOLDER_INFO> rows;
    void OnRow(const SHORT_FOLDER_INFO& row) override { rows.push_back(row); }
    QStringList names() const { return namesOf(rows); }
};
