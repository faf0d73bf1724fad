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

#include <cstring>

namespace {

// An object for the shell, which takes over the one reference.
COleVariant object(IDispatch* dispatch)
{
    COleVariant v;
    if (dispatch) {
        v.vt = VT_DISPATCH;
        v.pdispVal = dispatch;
    }
    return v;
}

long argLong(const std::vector<COleVariant>& args, size_t i)
{
    COleVariant v(args.at(i));
    v.ChangeType(VT_I4);
    return v.lVal;
}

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
        // Folders may be chosen at any level; the other kinds offer their items only.
        const long flags = (root ? 1 : 0) | (kind == etFolder ? 2 : 0);
        return SelectElementFor(member, kind, flags, root, id);
    }
    const QString text = BstrToQString(value.bstrVal);
    const int byTag = field.compare(QLatin1String("Tag"), Qt::CaseInsensitive) == 0 ? 1 : 0;
    const bool byCode = field.compare(QLatin1String("Code"), Qt::CaseInsensitive) == 0;
    switch (kind) {
    case etAccount:
        if (byCode) {
            id = AccountIdByCode(text, extGetDefaultAccountPlan());
            return id != 0 || text.isEmpty();
        }
        return FindAccountLike(member, id, text, byTag);
    case etAgent: return FindAgentLike(member, id, text, byCode ? 2 : byTag, int(like), root);
    case etEntity: return FindEntityLike(member, root, text, id, byTag, int(like));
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
    COperationFactories& hooks = extRegisterArea<COperationFactories>();
    hooks.lastDocDate = [](const std::vector<COleVariant>&) {
        CMainApp* app = extGetMainApp();
        return app ? COleVariant(app->m_currentDate) : COleVariant();
    };
    hooks.stateSet = [](const std::vector<COleVariant>&) { return object(CStateSet::Create()); };
    hooks.createOperation = [](const std::vector<COleVariant>&) { return object(newOperation(GUID_NULL)); };
    hooks.createOperationGuid = [](const std::vector<COleVariant>& args) {
        COleVariant text(args.at(0));
        text.ChangeType(VT_BSTR);
        ::GUID guid = GUID_NULL;
        GuidFromString(BstrToQString(text.bstrVal).trimmed(), &guid);
        if (guid == GUID_NULL)
            ThrowInvalidArgument();
        return object(newOperation(guid));
    };
    hooks.operation = [](const std::vector<COleVariant>& args) {
        const long id = argLong(args, 0);
        return object(id ? operation(id) : nullptr);
    };
    hooks.operations = [](const std::vector<COleVariant>& args) {
        const long kind = argLong(args, 0);
        std::vector<long> ids;
        LoadDocIds(kind - 1, argLong(args, 1), ids); // the shell has checked the kind
        return object(CreateOperations(std::move(ids)));
    };
    hooks.removeFromCache = [](const std::vector<COleVariant>& args) {
        COperationHash::Remove(argLong(args, 0));
        return COleVariant();
    };
    hooks.findOperation = [](const ::GUID& guid) -> IDispatch* {
        const long id = SHORT_OPERATION_INFO::DB_GetGUID(guid);
        return id ? operation(id) : nullptr;
    };
    hooks.operationText = operationText;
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
