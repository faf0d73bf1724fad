#include "program/operations/register.h"

#include "base/ui/appdata.h"
#include "data/operations/records.h"
#include "data/reference/misc.h"
#include "program/items/elementparams.h"
#include "program/items/elementpick.h"
#include "program/operations/bindings.h"
#include "program/operations/bindingsupport.h"
#include "program/operations/operation.h"
#include "program/operations/operationcache.h"
#include "program/operations/operations.h"
#include "program/operations/formitems.h"
#include "program/operations/states.h"
#include "program/operations/transaction.h"
#include "program/shell/automationerrors.h"
#include "program/shell/elements.h"
#include "program/shell/mainapp.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workareamembers.h"
#include "program/shell/elementkinds.h"
#include "program/shell/ids.h"
#include "platform/ui/modal.h"

#include <cstring>

namespace {

// The saved operation of the id from the cache, read at once when it is new there; an id the book
// does not have leaves no entry behind.
IDispatch* operation(long id)
{
    COperation* op = COperationHash::GetLoadedOperation(id);
    if (op->m_missing) {
        COperationHash::Remove(id);
        return nullptr;
    }
    return op->GetIDispatch(true);
}

// A new unsaved operation whose first transaction has its first row.
IDispatch* newOperation(const ::GUID& guid)
{
    auto* op = new COperation;
    op->m_guid = guid;
    op->GetTransList(0)->GetRow(0);
    op->UpdateDisplayTexts();
    return op->GetIDispatch(false);
}

bool operationText(ELEMENT_TEXT_REQUEST& request)
{
    COperation* op = COperationHash::Find(request.ID);
    if (!op)
        return false;
    CFormItemInfo form;
    FindFormItem(op->m_formId, form);
    request.S[0] = op->m_name;
    request.S[1] = op->m_dateText;
    request.S[2] = op->m_idText;
    request.S[3] = op->m_sumText;
    request.S[4] = op->m_docNo;
    request.S[5] = op->m_memo;
    request.S[6] = op->m_stateText;
    request.S[7] = form.shortName;
    // A date as its value (two halves of the double) and its status; zero when not valid.
    auto putDate = [&](const COleDateTime& date, int at) {
        std::int32_t parts[2] = {};
        if (date.GetStatus() == COleDateTime::valid) {
            const double value = DATE(date);
            std::memcpy(parts, &value, sizeof value);
        }
        request.N[at] = parts[0];
        request.N[at + 1] = parts[1];
        request.N[at + 2] = date.GetStatus() == COleDateTime::valid ? 0 : std::int32_t(date.GetStatus());
    };
    putDate(op->m_date, 0);
    putDate(op->m_dateN[0], 3);
    return true;
}

} // namespace

namespace {

// A reference parameter's element named by a script: a text is searched in the field as the
// kind's bindings search it; the VoidValue asks the user through the kind's selector.
bool resolveParamElement(long refKind, const COleVariant& value, long root, const QString& field, long like, long& id)
{
    const QString member = QStringLiteral("Param.Value3");
    const long kind = refKind - 1;
    if (value.vt == kVoidValue) {
        // Folders and accounts may be chosen at any level; the other kinds offer their items only.
        long flags = (root ? 1 : 0) | (kind == etFolder || kind == etAccount ? 2 : 0);
        // Accounts are chosen in the user's chart when there is one, whatever root was given.
        if (const long chart = kind == etAccount ? extGetDefaultAccountPlan() : 0) {
            flags |= 4;
            root = chart;
        }
        return SelectElementFor(member, kind, flags, root, id);
    }
    const QString text = BstrToQString(value.bstrVal);
    const bool byCode = field.compare(QLatin1String("Code"), Qt::CaseInsensitive) == 0;
    switch (kind) {
    case etAccount: {
        if (!byCode)
            return FindAccountLike(member, id, text, NameOrTagField(field));
        // A code no account bears is said, and the value stays.
        const long found = text.isEmpty() ? 0 : AccountIdByCode(text, extGetDefaultAccountPlan());
        if (found == 0 && !text.isEmpty()) {
            AfxMessageBox(IDS_ACCOUNT_NOT_FOUND, MB_OK);
            return false;
        }
        id = found;
        return true;
    }
    case etAgent: return FindAgentLike(member, id, text, AgentField(field), int(like), root);
    case etEntity: return FindEntityLike(member, root, text, id, EntityField(field), int(like));
    case etFolder:
    case etBinder:
    case etTemplate: return PickTreeElementLike(kind, text, id, NameOrTagField(field), int(like), root);
    case etMisc: {
        // The root is an element of the analytic to search; without one every analytic is.
        long number = 0;
        if (root) {
            FULL_MISC_INFO info;
            info.ID = root;
            if (info.DB_Load() == LoadResultLoaded)
                number = info.MscNo;
        }
        return FindMiscLike(member, NameOrTagField(field), text, id, number, int(like));
    }
    default: ThrowUnavailable(member);
    }
}

} // namespace

void RegisterOperationObjects()
{
    if (!FirstRegistration(&RegisterOperationObjects))
        return;
    CParam::ResolveElementHook() = resolveParamElement;
    extWorkAreaMembers()
        .readOnly(u"LastDocDate", 28,
                  [] {
                      CMainApp* app = extGetMainApp();
                      return app ? app->m_currentDate : COleDateTime();
                  })
        .readOnly(u"StateSet", 29, [] { return CStateSet::Create(); })
        .method(u"CreateOperation", 38, [] { return newOperation(GUID_NULL); })
        .method(u"CreateOperationGUID", 49,
                [](const QString& text) {
                    WorkAreaGuidArgument(text);
                    ::GUID guid = GUID_NULL;
                    GuidFromString(text.trimmed(), &guid);
                    if (guid == GUID_NULL)
                        ThrowInvalidArgument();
                    return newOperation(guid);
                },
                {u"GUID"})
        .readOnly(u"Operation", 63, [](LONG id) { return id ? operation(id) : nullptr; }, {u"ID"})
        .readOnly(u"Operations", 68,
                  [](SHORT kind, LONG id) {
                      if ((kind < 1 || kind > 7) && kind != 15)
                          ThrowAutomationError(AUTO_E_BADARG);
                      std::vector<long> ids;
                      LoadDocIds(kind - 1, id, ids);
                      return CreateOperations(std::move(ids));
                  },
                  {u"Kind", u"KindID"})
        .method(u"RemoveOperationFromCache", 100, [](LONG id) { COperationHash::Remove(id); }, {u"ID"});
    extRegisterGuidFinder(zmOperation, [](const ::GUID& guid) -> IDispatch* {
        const long id = SHORT_OPERATION_INFO::DB_GetGUID(guid);
        return id ? operation(id) : nullptr;
    });
    CElementKind& documents = extRegisterElementKind(etDocument);
    documents.text = operationText;
    // The frame's preload: the list headers of the documents not cached yet are read into the
    // cache, without loading the documents whole.
    documents.preload = [](const std::vector<long>& ids) {
        CSet<long> set;
        for (long id : ids)
            set.SetAt(id);
        COperationHash::PreloadHeaders(std::move(set));
    };
    COperationFactories& hooks = extRegisterArea<COperationFactories>();
    hooks.elementOperations = [](long kind, long id) {
        std::vector<long> ids;
        LoadDocIds(kind, id, ids);
        return CreateOperations(std::move(ids));
    };
    hooks.documentXStatus = [](long id, const QString& status) {
        if (COperation* op = COperationHash::Find(id))
            op->m_xStatus = status;
    };
    hooks.operationList = [](const std::vector<long>& ids) { return CreateOperations(ids); };
    RegisterBindingObjects();
    extAreaEvents().releaseCaches.push_back([] {
        COperationHash::RemoveAll();
        CStaticStateHash::RemoveAll();
    });
}
