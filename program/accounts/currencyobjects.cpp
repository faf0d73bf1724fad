#include "program/accounts/currencyobjects.h"

#include "data/reference/banks.h"
#include "program/accounts/bank.h"
#include "program/accounts/bankcollections.h"
#include "program/accounts/currency.h"
#include "program/accounts/ratekinds.h"
#include "program/shell/automationerrors.h"
#include "program/shell/elements.h"
#include "program/shell/objecthooks.h"

namespace {

// An object as a member's answer: the variant takes the reference the object was made with.
COleVariant object(IDispatch* dispatch)
{
    COleVariant result;
    if (dispatch) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_DISPATCH;
        v.pdispVal = dispatch;
        result.Attach(v);
    }
    return result;
}

// The id of a member that names one object: 0 names none and is refused as the work area's
// element members refuse it; an id the book does not have gives Nothing.
long idArgument(const std::vector<COleVariant>& args)
{
    COleVariant id(args.at(0));
    id.ChangeType(VT_I4);
    if (id.lVal == 0)
        ThrowInvalidArgument();
    return id.lVal;
}

bool fillCurrencyText(ELEMENT_TEXT_REQUEST& request)
{
    CCurrencyImpl* currency = CCurrencyHash::GetCurrency(request.ID);
    if (!currency) {
        request.S[0] = request.S[1] = QStringLiteral("???");
        request.CurrencyCode = 0;
        return false;
    }
    request.S[0] = currency->m_shortName;
    request.S[1] = currency->m_fullName;
    request.CurrencyCode = currency->m_code.trimmed().toLong();
    return true;
}

} // namespace

void RegisterCurrencyObjects()
{
    if (!FirstRegistration(&RegisterCurrencyObjects))
        return;
    CAccountFactories& f = extRegisterArea<CAccountFactories>();
    f.currencies = [](const auto&) { return object(CCurrencyHash::CreateCollection()); };
    f.currency = [](const auto& args) {
        return object(CCurrencyHash::GetDispatch(CCurrencyHash::GetCurrency(idArgument(args))));
    };
    f.banks = [](const auto&) { return object((new CBanks)->GetIDispatch(false)); };
    f.bank = [](const auto& args) { return object(CBankHash::CreateCopy(idArgument(args))); };
    f.rateKinds = [](const auto&) { return object(CRateKinds::Create()); };
    f.rateKind = [](const auto& args) { return object(CRateKindHash::GetRateKind(idArgument(args))); };

    f.findBank = [](const ::GUID& guid) -> IDispatch* {
        const long id = guid == GUID_NULL ? 0 : BANK_INFO::DB_GetGUID(guid);
        return id ? CBankHash::CreateCopy(id) : nullptr;
    };
    f.currencyText = fillCurrencyText;
    f.currencyName = [](long id) {
        const CCurrencyImpl* currency = CCurrencyHash::GetCurrency(id);
        return currency ? currency->m_fullName : QStringLiteral("???");
    };
    extAreaEvents().releaseCaches.push_back([] {
        CCurrencyHash::ReleaseAll();
        CRateKindHash::ReleaseAll();
        CBankHash::RemoveAll();
    });
    extAreaEvents().exitInstance.push_back(CCurrencyHash::EndPresetRun);
}
