/*
 * Decides what the current user may see and do with an element, from rights words kept in memory.
 * LoadACL and ReloadACL fill the maps through readAcl, and the checks read the CDBAcl that
 * extGetAcl picks for the calling thread. Simple checks ask one entry, while tree checks go from
 * the element through its path to the root entry. The classes at the end write and list the
 * entries stored in the book without touching the maps, so a change made there reaches the checks
 * only after a reload.
 */
#include "data/access/acl.h"

#include "data/access/accessmessages.h"
#include "data/access/bookuser.h"
#include "data/access/tree.h"
#include "data/session/datasource.h"
#include "data/session/hooks.h"
#include "data/session/oledbexception.h"
#include "data/session/psession.h"
#include "database/access/aclrules.h"
#include "platform/core/context.h"
#include "platform/oledb/command.h"

#include <optional>
#include <vector>

namespace {

using zdb::acl::Decision;

// The decision of the entry of id in the kind's map; a missing entry is silent.
Decision entry(const CDBAclElement* map, long id, DWORD mask)
{
    if (!map)
        return Decision::Silent;
    const auto it = map->constFind(id);
    return it == map->constEnd() ? Decision::Silent : zdb::acl::decide(*it, mask);
}

// Own entry (when id is not 0), the path's ids nearest first, then the root entry: the rule the
// procedure runner applies to the same entries in the book.
bool treeCheck(const CDBAclElement* map, long id, const CTreePath& path, DWORD mask, bool ownEntry)
{
    std::vector<long> ancestors;
    for (qsizetype i = 0, n = path.GetDepth(); i < n; ++i)
        ancestors.push_back(long(path.GetAt(i)));
    auto word = [map](long key) -> std::optional<quint32> {
        // A missing entry is reported as no value, which keeps it apart from an entry whose word
        // is 0.
        if (!map)
            return std::nullopt;
        const auto it = map->constFind(key);
        return it == map->constEnd() ? std::nullopt : std::optional<quint32>(*it);
    };
    return zdb::acl::treeGranted(word, id, ancestors, mask, ownEntry);
}

// Reads "{call bp_acl_load} ?" into `into`; failures propagate.
void readAcl(long kind, CDBAcl& into)
{
    CPSession ps;
    oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_acl_load} ?"));
    cmd.SetI4(1, qint32(kind));
    oledb::Rowset rs = cmd.Execute();
    while (rs.MoveNext() == S_OK) {
        const long type = rs.GetI4(2);
        // The kind comes from the book and becomes an array index, so rows outside the known kinds
        // are dropped.
        if (type >= 0 && type < CDBAcl::kKinds)
            into.EnableElement(ElementType(type), rs.GetI4(3), DWORD(rs.GetI4(4)));
    }
}

} // namespace

void CDBAcl::EnableElement(ElementType type, long id, DWORD word)
{
    if (type < 0 || type >= kKinds)
        return;
    // A new id starts with the word 0, and further rows for it add their bits. Rows 0x00000001 and
    // 0x00010000 give 0x00010001, where the deny bit wins over the allow bit.
    DWORD& slot = Elements[size_t(type)][id];
    slot |= word;
}

void CDBAcl::Clear()
{
    for (CDBAclElement& map : Elements)
        map.clear();
    Loaded = false;
}

const CDBAclElement* CDBAcl::Map(ElementType type) const
{
    return type >= 0 && type < kKinds ? &Elements[size_t(type)] : nullptr;
}

CDBAcl& extGetAcl()
{
    // A thread working for a book user gets that user's lists; other threads get the context's.
    // Callers must not keep the reference across a change of the thread's user.
    if (auto* user = dynamic_cast<CBookUser*>(CThreadUser::Current()))
        return user->Acl;
    return zemState<CDBAcl>();
}

// The list is read whole into a fresh copy and put in force only when the read succeeded: a
// failed load never leaves a partial list in use, which could show what a later row refuses.
bool CIDataSource::LoadACL()
{
    CDBAcl& acl = extGetAcl();
    if (acl.Loaded)
        return true;
    if (extIsAdminMode()) {
        // Clear also resets Loaded, so the first call after administrator mode ends reads the
        // lists from the book.
        acl.Clear();
        return true;
    }
    CDBAcl loaded;
    // The copy starts with the entries already in memory, and the rows read are added to them bit
    // by bit.
    loaded.Elements = acl.Elements;
    if (!DbReported(false, [&] {
            readAcl(0, loaded);
            return true;
        }))
        return false;
    acl.Elements = std::move(loaded.Elements);
    acl.Loaded = true;
    return true;
}

bool CIDataSource::ReloadACL(ElementType type)
{
    CDBAcl& acl = extGetAcl();
    if (type < 0 || type >= CDBAcl::kKinds)
        return true;
    // The kind is emptied before the read, so bits withdrawn in the book do not survive the
    // merging below. If the read fails the kind stays empty, and a simple check on it refuses.
    acl.Elements[size_t(type)].clear();
    if (extIsAdminMode())
        return true;
    // Rows are collected apart and merged only after the whole read, so a failure halfway adds
    // nothing.
    CDBAcl loaded;
    return DbReported(false, [&] {
        readAcl(type, loaded);
        for (int k = 0; k < CDBAcl::kKinds; ++k)
            for (auto it = loaded.Elements[size_t(k)].cbegin(); it != loaded.Elements[size_t(k)].cend(); ++it)
                acl.EnableElement(ElementType(k), it.key(), it.value());
        return true;
    });
}

void CIDataSource::ClearACL()
{
    extGetAcl().Clear();
}

bool CIDataSource::LoadAclFlags(ElementType type, long id, DWORD& word)
{
    word = 0;
    CTreePath path;
    if (!iDBCollectPath(id, type, path))
        return false;
    if (extIsAdminMode())
        return true;
    const CDBAclElement* map = extGetAcl().Map(type);
    if (!map)
        return true;
    // Words along the path are combined, not asked nearest first as in treeCheck: allow 0x00000001
    // on a folder and deny 0x00010000 on the root give 0x00010001, which extIsAclEnabled refuses
    // for aclVisible. Zeros in the path are skipped because the root entry is added once
    // afterwards.
    for (qsizetype i = 0; i < path.GetSize(); ++i)
        if (path.GetAt(i) != 0)
            word |= map->value(long(path.GetAt(i)), 0);
    word |= map->value(0, 0);
    return true;
}

bool extIsAclEnabled(DWORD word, ACL_COMMON_FLAGS mask)
{
    if (extIsAdminMode())
        return true;
    // With the word 0x00010003, mask 0x0001 is refused by the deny half, while mask 0x0002 is
    // granted. A word of 0 grants nothing.
    return (mask & (word >> 16)) == 0 && (mask & (word & 0xFFFF)) != 0;
}

bool extAclIsItemFlagSimple(ElementType type, long id, ACL_COMMON_FLAGS mask)
{
    // Design rights on the database are never granted outside design mode, not even to
    // administrators.
    if (type == etDatabase && id == 4 && mask == acl0002 && !DbIsDesignMode())
        return false;
    if (extIsAdminMode())
        return true;
    // Only the element's own entry is asked; a silent one counts as refused, with no look at its
    // parents.
    return entry(extGetAcl().Map(type), id, mask) == Decision::Granted;
}

bool extAclIsItemVisible(ElementType type, long id)
{
    if (extIsAdminMode())
        return true;
    return entry(extGetAcl().Map(type), id, aclVisible) == Decision::Granted;
}

bool extAclIsItemFlagRoot(ElementType type, long id, ACL_COMMON_FLAGS mask)
{
    if (extIsAdminMode())
        return true;
    // The empty path leaves the own entry and then the root. For id 0 the two are the same entry,
    // so the own step is left out.
    return treeCheck(extGetAcl().Map(type), id, CTreePath(), mask, id != 0);
}

bool extAclIsItemFlagTree(ElementType type, long id, const CTreePath& path, ACL_COMMON_FLAGS mask)
{
    if (extIsAdminMode())
        return true;
    return treeCheck(extGetAcl().Map(type), id, path, mask, id != 0);
}

bool extAclIsItemVisibleTree(ElementType type, long id, const CTreePath& path)
{
    return extAclIsItemFlagTree(type, id, path, aclVisible);
}

bool extACLIsAccountVisible(long account, const CTreePath& path, long plan)
{
    if (extIsAdminMode())
        return true;
    const CDBAclElement* map = extGetAcl().Map(etAccount);
    // Without a plan, or with one that is open, the account follows the usual tree rule, root
    // entry included.
    if (plan == 0 || entry(map, plan, aclPlanOpen) == Decision::Granted)
        return treeCheck(map, account, path, aclVisible, account != 0);
    // A plan that is not open shows only what an entry below it grants; its root entry is not asked.
    if (account != 0)
        if (const Decision d = entry(map, account, aclVisible); d != Decision::Silent)
            return d == Decision::Granted;
    for (qsizetype i = 0, n = path.GetDepth(); i < n; ++i) {
        const long id = long(path.GetAt(i));
        // The walk ends at the plan itself: with the path 40, 12, 7 and plan 7, the entries of 40
        // and 12 are asked, and that of 7 is not.
        if (id == plan)
            break;
        if (const Decision d = entry(map, id, aclVisible); d != Decision::Silent)
            return d == Decision::Granted;
    }
    return false;
}

CAclCheckRights& CAclCheckRights::operator=(const CAclCheckRights& other)
{
    // Needed because Path is emptied before it is refilled; assigning an object to itself would
    // lose the path.
    if (this == &other)
        return *this;
    Type = other.Type;
    ID = other.ID;
    PathLoaded = other.PathLoaded;
    Path.RemoveAll();
    for (qsizetype i = 0; i < other.Path.GetSize(); ++i)
        Path.Add(other.Path.GetAt(i));
    return *this;
}

bool CAclCheckRights::IsEnabled(ACL_COMMON_FLAGS mask, bool showMessage)
{
    if (extIsAdminMode())
        return true;
    if (!PathLoaded) {
        // The path is collected at most once per object, and copies take it over. Code that
        // changes ID or Type after a check must reset PathLoaded and empty Path, or the old path
        // is still used.
        PathLoaded = true;
        // A document is looked up through the folder tree. The kinds left out here keep an empty
        // path and are decided by their own entry and the root entry.
        if (ID != 0 && Type != etReport && Type != etDatabase && Type != ElementType(12))
            iDBCollectPath(ID, Type == etDocument ? etFolder : Type, Path);
    }
    // Own entry (id 0 too: the root), then the path, then the root entry.
    const bool granted = treeCheck(extGetAcl().Map(Type), ID, Path, mask, true);
    if (!granted && showMessage)
        AccessShowMessage(IDS_ACCESS_DENIED);
    return granted;
}

bool ACL_INFO::SetFlags(const QString& user, ElementType type, long id, DWORD flags, DWORD flags2)
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_acl_setflag} ?,?,?,?,?"));
        cmd.SetWStr(1, u'_' + user, 256);
        cmd.SetI4(2, qint32(type));
        cmd.SetI4(3, qint32(id));
        cmd.SetI4(4, qint32(flags));
        cmd.SetI4(5, qint32(flags2));
        cmd.Execute();
        return true;
    });
}

bool ACL_INFO::DeleteForUser(const QString& user, ElementType type, long id)
{
    return SetFlags(user, type, id, 0, 0);
}

bool DBC_QUERY_ACLINFO::QueryForElement(ElementType type, long id)
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_acl_loadforelem} ?,?"));
        cmd.SetI4(1, qint32(type));
        cmd.SetI4(2, qint32(id));
        oledb::Rowset rs = cmd.Execute();
        while (rs.MoveNext() == S_OK) {
            QString name = rs.GetWStr(1, 256);
            // Takes off the one underscore that SetFlags puts before the name, so a name that
            // itself begins with an underscore keeps its own.
            if (name.startsWith(u'_'))
                name.remove(0, 1);
            // OnRow runs while the rowset is still open, and rows passed on before a failure are
            // not taken back.
            OnRow(name, rs.GetI4(4) != 0, DWORD(rs.GetI4(2)), DWORD(rs.GetI4(3)));
        }
        return true;
    });
}
