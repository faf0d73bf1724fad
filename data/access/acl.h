#pragma once
// Access lists: per-element rights of users and groups. One ACL word holds an allow half (bits
// 0-15) and a deny half (bits 16-31); deny wins within a word. The current user's entries are
// kept in memory, one map per element kind, and every check reads memory only.

#include "base/foundation/elementtype.h"
#include "data/session/conventions.h"
#include "platform/core/types.h"

#include <QHash>
#include <array>

enum ACL_COMMON_FLAGS : DWORD {
    aclVisible = 0x0001,
    acl0002 = 0x0002,
    acl0004 = 0x0004,
    acl0008 = 0x0008,
    acl0010 = 0x0010,
    acl0020 = 0x0020,
    acl0040 = 0x0040,
    acl0080 = 0x0080,
    aclPlanOpen = 0x0100, // on an account plan's entry: its accounts inherit visibility as usual
    acl0200 = 0x0200,
    acl0400 = 0x0400,
    acl0800 = 0x0800,
    acl1000 = 0x1000,
    acl2000 = 0x2000,
    acl4000 = 0x4000,
    acl8000 = 0x8000,
};

// Element id -> ACL word for one kind; id 0 is the root entry of the kind.
using CDBAclElement = QHash<long, DWORD>;

class CDBAcl {
public:
    // Every kind the book keeps access lists for, up to the favourites folders.
    static constexpr int kKinds = etFavorites + 1;

    std::array<CDBAclElement, kKinds> Elements;
    bool Loaded = false;

    virtual ~CDBAcl() = default;
    // ORs word into the entry of (type, id); kinds outside the lists are ignored.
    void EnableElement(ElementType type, long id, DWORD word);
    void Clear();
    // Null for a kind outside the lists.
    const CDBAclElement* Map(ElementType type) const;
};

// The current user's access lists, in the process's context; the data source loads, reloads
// and clears them. On a thread that works for a user of the book (bookuser.h): that user's.
CDBAcl& extGetAcl();

bool extIsAclEnabled(DWORD word, ACL_COMMON_FLAGS mask);
bool extAclIsItemFlagSimple(ElementType type, long id, ACL_COMMON_FLAGS mask);
bool extAclIsItemFlagRoot(ElementType type, long id, ACL_COMMON_FLAGS mask);
bool extAclIsItemFlagTree(ElementType type, long id, const CTreePath& path, ACL_COMMON_FLAGS mask);
bool extACLIsAccountVisible(long account, const CTreePath& path, long plan);
// The visibility filters of the tree, search and list queries.
bool extAclIsItemVisibleTree(ElementType type, long id, const CTreePath& path);
bool extAclIsItemVisible(ElementType type, long id);

// The checker that every tree element object carries.
class CAclCheckRights {
public:
    ElementType Type = ElementType(-1);
    long ID = 0;
    bool PathLoaded = false;
    CTreePath Path;

    CAclCheckRights() = default;
    CAclCheckRights(const CAclCheckRights& other) { *this = other; }
    CAclCheckRights& operator=(const CAclCheckRights& other);

    bool IsEnabled(ACL_COMMON_FLAGS mask, bool showMessage);
};

class ACL_INFO {
public:
    // Stores the entry of a user or group ("_" is put before the name) for one element.
    static bool SetFlags(const QString& user, ElementType type, long id, DWORD flags, DWORD flags2);
    static bool DeleteForUser(const QString& user, ElementType type, long id);
};

// The entries of all users and groups for one element.
class DBC_QUERY_ACLINFO {
public:
    virtual ~DBC_QUERY_ACLINFO() = default;
    virtual void OnRow(const QString& name, bool isGroup, DWORD flags, DWORD flags2) = 0;
    bool QueryForElement(ElementType type, long id);
};
