#pragma once
// An open book of either engine for the tests of the elements kept in trees (accounts, agents,
// entities, misc analytics, binders, folders, templates): the test stops when the book does not
// open, the access lists a test writes in memory go with it, and the helpers every kind's tests
// share.

#include "data/access/acl.h"
#include "data/session/conventions.h"
#include "data/tests/dbfixture.h"

#include <QStringList>
#include <functional>
#include <initializer_list>
#include <span>
#include <vector>

// One level of a tree as a test asks for it: the path to it, the view mode and flags the caller
// sends along, and the names the level lists.
struct TreeLevel {
    const char* what;
    std::vector<long> path;
    short viewMode;
    long filter;
    QStringList names;
};

class ElementFixture : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(opened());
    }
    void TearDown() override
    {
        extGetAcl().Clear();
        DbFixture::TearDown();
    }

    // Turns the current user into a plain user whose access lists the test writes in memory.
    void actAsPlainUser()
    {
        extGetIDataSource()->Mode &= ~DWORD(CIDataSource::ModeAdmin);
        extGetAcl().Clear();
    }
    // The rows of `table` (tree_items, acl_entries) that name the element of the tree kind; none
    // are left once the element is deleted.
    int rowsOf(const char* table, int kind, long id)
    {
        return scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE elem_type = %2 AND elem_id = %3")
                          .arg(QLatin1String(table))
                          .arg(kind)
                          .arg(id))
            .toInt();
    }
    // Closes the book, then asks the question that has a flag to show its failure: it fails
    // either way, and its failure is shown only when the flag says so.
    void expectFailureShownOnlyWhenAsked(const std::function<bool(bool show)>& ask)
    {
        resetDataSource();
        messages_.clear();
        EXPECT_FALSE(ask(false));
        EXPECT_TRUE(messages_.empty());
        EXPECT_FALSE(ask(true));
        EXPECT_EQ(messages_.size(), 1u);
    }

    static CTreePath pathOf(std::initializer_list<long> ids)
    {
        CTreePath p;
        for (long id : ids)
            p.Add(DWORD(id));
        return p;
    }
    static QUERY_TREE levelOf(std::initializer_list<long> ids)
    {
        QUERY_TREE q;
        for (long id : ids)
            q.Add(DWORD(id));
        return q;
    }

    // Asks a row source of the kind (Rows) for each level and expects its names; `also` checks
    // more of each level's rows.
    template <class Rows, class Also>
    static void expectLevels(std::span<const TreeLevel> levels, Also&& also)
    {
        for (const TreeLevel& level : levels) {
            QUERY_TREE q;
            for (long id : level.path)
                q.Add(DWORD(id));
            q.ViewMode = level.viewMode;
            q.Filter = level.filter;
            Rows rows;
            ASSERT_TRUE(rows.Query(q)) << level.what;
            EXPECT_EQ(rows.names(), level.names) << level.what;
            also(rows);
        }
    }
    template <class Rows>
    static void expectLevels(std::span<const TreeLevel> levels)
    {
        expectLevels<Rows>(levels, [](const Rows&) {});
    }
};

// The names, codes and ids of the records, in order.
template <class Records>
QStringList namesOf(const Records& records)
{
    QStringList out;
    for (const auto& r : records)
        out << r.Name.toQString();
    return out;
}
template <class Records>
QStringList codesOf(const Records& records)
{
    QStringList out;
    for (const auto& r : records)
        out << r.Code.toQString();
    return out;
}
template <class Records>
std::vector<long> idsOf(const Records& records)
{
    std::vector<long> out;
    for (const auto& r : records)
        out.push_back(r.ID);
    return out;
}
