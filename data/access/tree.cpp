/*
 * Moves and copies subtrees of elements, deletes tree items and answers questions about them, all
 * through stored procedures. A path lists the element first and then its ancestors, nearest first.
 * A move or copy reads the dragged item and its subtree into memory, cuts the paths at the old
 * parent, appends the destination after checking it, and only then writes everything in one
 * transaction. A move keeps the stored keys, while a copy clears them and skips items that were
 * already shortcuts.
 */
#include "data/access/tree.h"

#include "data/access/accessmessages.h"
#include "data/session/hooks.h"
#include "data/session/oledbexception.h"
#include "data/session/psession.h"
#include "data/session/rowquery.h"
#include "platform/oledb/command.h"

#include <memory>

namespace {

using Items = std::vector<std::unique_ptr<CDDElem>>;

// Levels beyond the end of the path read as 0, which lets short paths fill the fixed parameter
// lists of the procedures.
DWORD at(const CTreePath& path, qsizetype i)
{
    return i < path.GetSize() ? path.GetAt(i) : 0;
}

// Type, element and ancestors 1..8 of `path` as parameters first.. (ten I4).
void setItemParams(oledb::Command& cmd, int first, ElementType type, const CTreePath& path)
{
    // With first = 1 the type is parameter 1, the element 2 and the ancestors 3 to 10.
    cmd.SetI4(first, qint32(type));
    cmd.SetI4(first + 1, qint32(at(path, 0)));
    for (int i = 1; i <= 8; ++i)
        cmd.SetI4(first + 1 + i, qint32(at(path, i)));
}

long firstCount(const QString& text, std::initializer_list<long> args)
{
    // An error and an empty result both give 0, so callers cannot tell a failed query from a count
    // of zero.
    return DbReported(0L, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), text);
        int n = 1;
        for (long a : args)
            cmd.SetI4(n++, qint32(a));
        oledb::Rowset rs = cmd.Execute();
        return rs.MoveNext() == S_OK ? long(rs.GetI4(1)) : 0L;
    });
}

// Steps 1 and 2 of building the items: the dragged item with its key, then its subtree.
void readItems(oledb::Session& session, ElementType type, const CTreePath& source, bool isShortcut, Items& items)
{
    auto first = std::make_unique<CDDElem>();
    first->IsShortcut = isShortcut;
    first->Path = source;
    {
        oledb::Command cmd(session, QStringLiteral("{call bp_tree_getkey} ?, ?, ?, ?, ?, ?, ?, ?, ?, ?"));
        setItemParams(cmd, 1, type, source);
        oledb::Rowset rs = cmd.Execute();
        // The stored flag replaces the caller's. Without a row the key stays 0 and the caller's
        // flag stands.
        if (rs.MoveNext() == S_OK) {
            first->Key = rs.GetI4(1);
            first->IsShortcut = rs.GetI4(2) != 0;
        }
    }
    items.push_back(std::move(first));
    // The subtree query gets only the element, not its path. Its columns are the key, the element,
    // eight ancestors and the shortcut flag.
    oledb::Command cmd(session, QStringLiteral("{ call bp_tree_load} ?, ?"));
    cmd.SetI4(1, qint32(type));
    cmd.SetI4(2, qint32(at(source, 0)));
    oledb::Rowset rs = cmd.Execute();
    while (rs.MoveNext() == S_OK) {
        auto item = std::make_unique<CDDElem>();
        item->Key = rs.GetI4(1);
        item->Path.Add(DWORD(rs.GetI4(2)));
        // Zero columns are dropped, so the size of the path is its real depth.
        for (int col = 3; col <= 10; ++col)
            if (const qint32 id = rs.GetI4(col); id != 0)
                item->Path.Add(DWORD(id));
        item->IsShortcut = rs.GetI4(11) != 0;
        items.push_back(std::move(item));
    }
}

// Cuts every path before the old parent, so that the paths are relative to it.
void makeRelative(const CTreePath& source, Items& items)
{
    // For source {7,4,1} the parent is 4: the dragged item becomes {7} and a child {9,7,4,1}
    // becomes {9,7}. An item dragged from the top level has no parent, and its paths are left
    // whole.
    const DWORD parent = at(source, 1);
    if (parent == 0)
        return;
    for (auto& item : items)
        for (qsizetype i = 0; i < item->Path.GetSize(); ++i)
            if (item->Path.GetAt(i) == parent) {
                item->Path.SetSize(i);
                break;
            }
}

// Containment and depth: nothing may land on itself or below itself, nor deeper than the limit.
bool checkAndPlace(const CTreePath& destination, Items& items)
{
    // This pass must finish before any destination id is appended, because afterwards every path
    // would contain the destination. Moving {7} with its child {9,7} to {9,7,4} is refused, since
    // 9 is in both.
    for (const auto& item : items)
        for (qsizetype i = 0; i < item->Path.GetSize(); ++i)
            for (qsizetype k = 0; k < destination.GetSize(); ++k)
                if (item->Path.GetAt(i) == destination.GetAt(k)) {
                    AccessShowMessage(IDS_TREE_INTO_CHILD);
                    return false;
                }
    // At the top level nothing is appended, so the paths cannot grow and the depth test is not
    // needed.
    if (destination.GetSize() == 0)
        return true;
    for (auto& item : items) {
        // The item {9,7} placed under {3,1} becomes {9,7,3,1}. A refusal for depth can leave some
        // items already extended, so the list must not be used after false is returned.
        for (qsizetype k = 0; k < destination.GetSize(); ++k)
            item->Path.Add(destination.GetAt(k));
        if (item->Path.GetSize() > kMaxTreePath) {
            AccessShowMessage(IDS_TREE_TOO_DEEP);
            return false;
        }
    }
    return true;
}

void writeItem(oledb::Session& session, ElementType type, const CDDElem& item)
{
    // The parameters are the type, the key, nine path ids in 3 to 11, and the shortcut flag in 12.
    oledb::Command cmd(session, QStringLiteral("{ call bp_tree_update} ?,?,?,?,?,?,?,?,?,?,?,?"));
    cmd.SetI4(1, qint32(type));
    cmd.SetI4(2, qint32(item.Key));
    for (int i = 0; i < kMaxTreePath; ++i)
        cmd.SetI4(3 + i, qint32(at(item.Path, i)));
    cmd.SetI4(12, item.IsShortcut ? 1 : 0);
    cmd.Execute();
}

bool samePath(const CTreePath& a, const CTreePath& b)
{
    // Order counts as well as content: equal ids at different levels are different places in the
    // tree.
    if (a.GetSize() != b.GetSize())
        return false;
    for (qsizetype i = 0; i < a.GetSize(); ++i)
        if (a.GetAt(i) != b.GetAt(i))
            return false;
    return true;
}

// Whether the element has shortcuts inside it (a copy of it is then refused). An error counts as
// yes, so that a copy is never made on a guess.
bool containsShortcuts(ElementType type, long element)
{
    // One returned path without its zero columns, and the ninth column as its flag.
    struct Row {
        std::vector<DWORD> ids;
        bool flag;
        int depth() const { return int(ids.size()); }
    };
    std::vector<Row> rows;
    const bool ok = DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_tree_getchild} ?, ?"));
        cmd.SetI4(1, qint32(type));
        cmd.SetI4(2, qint32(element));
        oledb::Rowset rs = cmd.Execute();
        while (rs.MoveNext() == S_OK) {
            Row row;
            for (int col = 1; col <= 8; ++col)
                if (const qint32 id = rs.GetI4(col); id != 0)
                    row.ids.push_back(DWORD(id));
            row.flag = rs.GetI4(9) != 0;
            if (!row.ids.empty())
                rows.push_back(std::move(row));
        }
        return true;
    });
    if (!ok)
        return true;
    if (rows.empty())
        return false;
    const Row* deepest = nullptr;
    // Picks the longest path among the unflagged rows. Because of >=, the last one wins a tie.
    for (const Row& r : rows)
        if (!r.flag && (!deepest || r.depth() >= deepest->depth()))
            deepest = &r;
    // Rows came back but all of them are flagged, so there is nothing to compare with and the
    // answer is yes.
    if (!deepest)
        return true;
    const int dr = deepest->depth();
    // A flagged path counts when it equals the tail of the deepest one. With deepest {9,7,4}, the
    // flagged {7,4} is compared from index 1 and matches, while {9,7} fails because 7 differs from
    // 4. Flagged paths longer than the deepest are passed over.
    for (const Row& x : rows) {
        const int dx = x.depth();
        if (!x.flag || dx < 1 || dx > dr)
            continue;
        bool same = true;
        for (int i = dx - 1; i >= 0 && same; --i)
            same = x.ids[size_t(i)] == deepest->ids[size_t(dr - dx + i)];
        if (same)
            return true;
    }
    return false;
}

// Writes the items in one transaction with a meter over long lists; rolls back on any failure.
bool writeItems(CPSession& ps, ElementType type, Items& items, const QString& caption, bool copy)
{
    CTreeMeter meter(caption, int(items.size()));
    return DB_RunInTransaction(ps, [&](oledb::Session& session) {
        for (size_t i = 0; i < items.size(); ++i) {
            meter.Step(int(i));
            CDDElem& item = *items[i];
            if (copy) {
                // Only a copy looks at Done. It is set beforehand for items that were shortcuts in
                // the source, and below for each path already written, so equal paths are written
                // once.
                if (item.Done)
                    continue;
                writeItem(session, type, item);
                for (auto& other : items)
                    if (samePath(other->Path, item.Path))
                        other->Done = true;
            } else {
                writeItem(session, type, item);
            }
        }
        meter.Close();
    });
}

// The items of a move or copy with paths relative to the old parent; false after a reported error.
bool readRelative(CPSession& ps, ElementType type, const CTreePath& source, bool isShortcut, Items& items)
{
    // The paths are cut only after a complete read; a failed read may leave part of the subtree in
    // the list.
    if (!DbReported(false, [&] {
            readItems(ps.GetSession(), type, source, isShortcut, items);
            return true;
        }))
        return false;
    makeRelative(source, items);
    return true;
}

// Checks shared by move and copy before anything is read: a source element, not onto itself.
bool sourceAccepted(const CTreePath& source, const CTreePath& destination)
{
    // A missing source element is refused without a message, while a drop onto itself tells the
    // user why.
    const DWORD s = at(source, 0);
    if (s == 0)
        return false;
    if (at(destination, 0) == s) {
        AccessShowMessage(IDS_TREE_INTO_ITSELF);
        return false;
    }
    return true;
}

} // namespace

bool iDBCollectPath(long id, ElementType type, CTreePath& path)
{
    // Added before the query, so the path holds the element even when the call fails. The path is
    // not cleared first: a caller must pass an empty one to get just this element's path.
    path.Add(DWORD(id));
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_tree_path} ?, ?"));
        cmd.SetI4(1, qint32(type));
        cmd.SetI4(2, qint32(id));
        oledb::Rowset rs = cmd.Execute();
        if (rs.MoveNext() == S_OK) {
            for (int col = 1; col <= 8; ++col) {
                const qint32 ancestor = rs.GetI4(col);
                // The first zero ends the chain of ancestors. An element without a row still
                // succeeds, with only its own id in the path.
                if (ancestor == 0)
                    break;
                path.Add(DWORD(ancestor));
            }
        }
        return true;
    });
}

bool iDBDoDragDropMove(ElementType type, const CTreePath& source, const CTreePath& destination, bool isShortcut)
{
    if (!sourceAccepted(source, destination))
        return false;
    CDbWaitCursor wait;
    CPSession ps;
    Items items;
    // Reading and checking come before the transaction, so a refused move has written nothing.
    if (!readRelative(ps, type, source, isShortcut, items) || !checkAndPlace(destination, items))
        return false;
    return writeItems(ps, type, items, AccessLoadString(IDS_TREE_MOVING), false);
}

bool iDBDoDragDropCopy(ElementType type, const CTreePath& source, const CTreePath& destination, bool isShortcut)
{
    if (!sourceAccepted(source, destination))
        return false;
    if (containsShortcuts(type, long(at(source, 0)))) {
        AccessShowMessage(IDS_TREE_HAS_SHORTCUTS);
        return false;
    }
    CDbWaitCursor wait;
    CPSession ps;
    Items items;
    if (!readRelative(ps, type, source, isShortcut, items))
        return false;
    // Done must take the old flag before the next line overwrites it. Items stored as shortcuts
    // are thereby skipped, and the others are written with key 0 and the caller's flag.
    for (auto& item : items) {
        item->Key = 0;
        item->Done = item->IsShortcut;
        item->IsShortcut = isShortcut;
    }
    if (!checkAndPlace(destination, items))
        return false;
    return writeItems(ps, type, items, AccessLoadString(IDS_TREE_MAKING_SHORTCUTS), true);
}

bool iDBTreeChildPresent(ElementType type, long element, long parent)
{
    // False also covers a failed query, so it does not prove that the child is absent.
    return firstCount(QStringLiteral("{call bp_tree_countchild} ?, ?, ?"), {long(type), element, parent}) > 0;
}

long iDBTreeCountShortcut(ElementType type, long id)
{
    return firstCount(QStringLiteral("{ call bp_tree_countitems} ?, ?"), {long(type), id});
}

bool iDBLoadHasChildren(ElementType type, long id)
{
    return firstCount(QStringLiteral("{call bp_tree_haschildren} ?, ? "), {long(type), id}) != 0;
}

bool iDBTreeDeletePathes(ElementType type, const std::vector<CTreePath>& paths)
{
    // With nothing to delete it succeeds without opening a session.
    if (paths.empty())
        return true;
    CPSession ps;
    return DB_RunInTransaction(ps, [&](oledb::Session& session) {
        // One command serves all paths. Every parameter is set again each time, with zeros for
        // missing levels, so a short path does not inherit ancestors from a longer one before it.
        oledb::Command cmd(session, QStringLiteral("{ call bp_tree_delete} ?, ?, ?, ?, ?, ?, ?, ?, ?, ?"));
        for (const CTreePath& path : paths) {
            setItemParams(cmd, 1, type, path);
            cmd.Execute();
        }
    });
}
