/*
 * Holds the current user's two rights words and document-state rights in memory and answers
 * permission questions from them. Load reads the words and drops the state rights; EnsureStates
 * fetches those when a question first needs them. The questions go through extGetRights, so a
 * thread that works for a book user is answered from that user's rights, other threads from the
 * process's. Administrator mode passes the rights and state-flag tests outright, but not the
 * restriction test or the set of next states.
 */
#include "data/access/rights.h"

#include "data/access/accessmessages.h"
#include "data/access/bookuser.h"
#include "data/session/datasource.h"
#include "data/session/executors.h"
#include "data/session/hooks.h"
#include "data/session/oledbexception.h"
#include "data/session/psession.h"
#include "platform/core/context.h"
#include "platform/oledb/command.h"

CDBRights& extGetRights()
{
    // With no thread user, or one of another type, the cast gives null and the process's rights
    // are used.
    if (auto* user = dynamic_cast<CBookUser*>(CThreadUser::Current()))
        return user->Rights;
    return zemState<CDBRights>();
}

bool CIDataSource::LoadUserRights()
{
    return extGetRights().Load();
}

bool CDBRights::Load()
{
    // Cleared before the query, so a failed load leaves nothing of the previous user's rights.
    UserFlags = 0;
    RightsWord = 0;
    States.clear();
    StatesLoaded = false;
    const bool admin = extIsAdminMode();
    if (admin)
        RightsWord = ~DWORD(0);
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_user_loadrights}"));
        oledb::Rowset rs = cmd.Execute();
        while (rs.MoveNext() == S_OK) {
            const DWORD word = DWORD(rs.GetI4(3));
            switch (rs.GetI2(1)) {
            // Rights words add up over the rows (1 and 4 give 5), while for the restriction word
            // the last row read stands.
            case urUserFlags: UserFlags = word; break;
            case urRightsWord:
                if (!admin)
                    RightsWord |= word;
                break;
            default: break;
            }
        }
        return true;
    });
}

bool CDBRights::EnsureStates()
{
    if (StatesLoaded)
        return true;
    auto entry = [this](long state) -> STATE_RIGHT& {
        auto& slot = States[state];
        if (!slot)
            slot = std::make_unique<STATE_RIGHT>();
        return *slot;
    };
    StatesLoaded = DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_state_rights}"));
        oledb::MultipleResults results = cmd.ExecuteMultiple();
        oledb::Rowset rs;
        // The results come in a fixed order: action flags first, then next states.
        if (results.GetResult(&rs) == S_OK)
            while (rs.MoveNext() == S_OK)
                entry(rs.GetI4(1)).Flags |= DWORD(rs.GetI4(2));
        if (results.GetResult(&rs) == S_OK)
            while (rs.MoveNext() == S_OK)
                entry(rs.GetI4(1)).Next.SetAt(rs.GetI4(2));
        return true;
    });
    return StatesLoaded;
}

bool CDBRights::HasUserFlags()
{
    return DB_ExecProcReturnLong(u"{call bp_right_cntusr}") > 0;
}

namespace {

bool refuse(bool show)
{
    if (show)
        AccessShowMessage(IDS_ACCESS_DENIED);
    return false;
}

} // namespace

bool extIsRightEnabled(USR_RIGHT kind, unsigned long mask, bool show)
{
    if (extIsAdminMode())
        return true;
    DWORD word = 0;
    if (kind == urRightsWord)
        word = extGetRights().RightsWord;
    else if (kind == urUserFlags)
        return false;
    else if (DbIsReadOnly())
        return refuse(show);
    if ((word & mask) != 0)
        return true;
    return refuse(show);
}

// True means forbidden here, and administrators are not exempt.
bool extIsRightForUserDisabled(unsigned long mask, bool show)
{
    if ((extGetRights().UserFlags & mask) == 0)
        return false;
    refuse(show);
    return true;
}

bool extIsStateFlagSet(long state, unsigned long bits)
{
    if (state == 0 || extIsAdminMode())
        return true;
    CDBRights& r = extGetRights();
    r.EnsureStates();
    const auto it = r.States.find(state);
    // No entry means no right; with one, a single matching bit is enough.
    return it != r.States.end() && (it->second->Flags & bits) != 0;
}

void extGetWalkSet(long state, CSet<long>& set)
{
    if (state == 0)
        return;
    CDBRights& r = extGetRights();
    r.EnsureStates();
    const auto it = r.States.find(state);
    if (it == r.States.end())
        return;
    // Reached only when the state has an entry; otherwise the caller's set stays as it was.
    set.RemoveAll();
    for (long next : it->second->Next)
        set.SetAt(next);
}
