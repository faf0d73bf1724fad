/*
 * Connects currencies, rate kinds and banks to the shell's registries: work area members, a finder
 * of banks by GUID, texts for currency elements, and handlers for release and exit. Registration
 * itself looks nothing up; the stored functions run later and go to the hash classes, whose caches
 * the release handler empties.
 */
#include "program/accounts/currencyobjects.h"

#include "data/reference/banks.h"
#include "program/accounts/bank.h"
#include "program/accounts/bankcollections.h"
#include "program/accounts/currency.h"
#include "program/accounts/ratekinds.h"
#include "program/shell/automationerrors.h"
#include "program/shell/elements.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workareamembers.h"
#include "program/shell/elementkinds.h"

namespace {

// The id of a member that names one object: 0 names none and is refused as the work area's
// element members refuse it; an id the book does not have gives Nothing.
long idArgument(LONG id)
{
    if (id == 0)
        ThrowInvalidArgument();
    return id;
}

bool fillCurrencyText(ELEMENT_TEXT_REQUEST& request)
{
    // A missing currency still gets its texts and code filled in, so the request holds no stale
    // values when the result is false.
    CCurrencyImpl* currency = CCurrencyHash::GetCurrency(request.ID);
    if (!currency) {
        request.S[0] = request.S[1] = QStringLiteral("???");
        request.CurrencyCode = 0;
        return false;
    }
    request.S[0] = currency->m_shortName;
    request.S[1] = currency->m_fullName;
    // The code is text read as a decimal number: " 036 " gives 36, and an empty or non-numeric
    // code gives 0, the same as a missing currency.
    request.CurrencyCode = currency->m_code.trimmed().toLong();
    return true;
}

} // namespace

void RegisterCurrencyObjects()
{
    if (!FirstRegistration(&RegisterCurrencyObjects))
        return;
    // A new CBanks starts with one reference, and GetIDispatch(false) passes that one to the
    // caller; adding another would leave the object alive after its last user.
    extWorkAreaMembers()
        .readOnly(u"Curs", 6, [] { return CCurrencyHash::CreateCollection(); })
        .readOnly(u"Banks", 15, [] { return (new CBanks)->GetIDispatch(false); })
        .readOnly(u"RateKinds", 26, [] { return CRateKinds::Create(); })
        .readOnly(u"Cur", 53,
                  [](LONG id) { return CCurrencyHash::GetDispatch(CCurrencyHash::GetCurrency(idArgument(id))); }, {u"ID"})
        .readOnly(u"Bank", 62, [](LONG id) { return CBankHash::CreateCopy(idArgument(id)); }, {u"ID"})
        .readOnly(u"RateKind", 69, [](LONG id) { return CRateKindHash::GetRateKind(idArgument(id)); }, {u"ID"});
    // The null GUID becomes id 0 without asking BANK_INFO, and id 0 ends in nullptr, so CreateCopy
    // is not reached for it.
    extRegisterGuidFinder(zmBank, [](const ::GUID& guid) -> IDispatch* {
        const long id = guid == GUID_NULL ? 0 : BANK_INFO::DB_GetGUID(guid);
        return id ? CBankHash::CreateCopy(id) : nullptr;
    });
    extRegisterElementKind(etCurrency).text = fillCurrencyText;
    extRegisterElementKind(etCurrency).name = [](long id, long) {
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
