#pragma once
// An open book of either engine for the tests of the document tree, with helpers that build
// binders and folders through the library itself, the switch to a plain user whose access lists
// the test writes in memory, and row sources that keep what they are handed.

#include "data/documents/binders.h"
#include "data/documents/folders.h"
#include "data/tests/dbfixture.h"

#include <initializer_list>
#include <vector>

class DocumentFixture : public DbFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new binder (type 0 a group, 1 a binder) under the parent; fails the test when not made.
    long binder(long parent, short type, const QString& name);
    // A new folder under the parent; fails the test when not made.
    long folder(long parent, const QString& name);
    void actAsPlainUser();

    static CTreePath pathOf(std::initializer_list<long> ids);
    static QUERY_TREE levelOf(std::initializer_list<long> ids);
    // The messages shown so far, emptied.
    QStringList takeMessages();
};

struct BinderRows : DBC_BINDER_QUERY {
    std::vector<SHORT_BINDER_INFO> rows;
    void OnRow(const SHORT_BINDER_INFO& row) override { rows.push_back(row); }
    QStringList names() const;
};

struct FolderRows : DBC_FOLDER_TREE {
    std::vector<SHORT_FOLDER_INFO> rows;
    void OnRow(const SHORT_FOLDER_INFO& row) override { rows.push_back(row); }
    QStringList names() const;
};

// The names of the records, in order.
template <class Records>
QStringList namesOf(const Records& records)
{
    QStringList out;
    for (const auto& r : records)
        out << r.Name.toQString();
    return out;
}
