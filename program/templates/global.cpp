/*
 * Implements the functions and constants that scripts use without naming an object, held by one
 * CGlobal instance that lives as long as the process. RegisterGlobalObject registers a factory for
 * that instance and adds its description to the type library; script calls and description both
 * rest on dispatchMap, which ties script names to DISPIDs and C++ methods. Arguments may arrive as
 * variants that point at the script's own variables, so methods that accept a value of any type
 * first reduce it with deref or plain. Optional arguments get their defaults inside the methods,
 * through the iCheckOptional helpers.
 */
#include "program/templates/global.h"

#include "base/foundation/datetext.h"
#include "base/foundation/elementtype.h"
#include "base/foundation/numbers.h"
#include "base/foundation/optionalargs.h"
#include "base/foundation/patterns.h"
#include "base/foundation/spellnumber.h"
#include "base/foundation/utilities.h"
#include "base/storage/redirect.h"
#include "base/ui/appdata.h"
#include "data/reference/currencies.h"
#include "outside/cmlib/cmlib.h"
#include "outside/cmlib/hyperlink.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/shell/automationerrors.h"
#include "program/shell/mainapp.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workarea.h"
#include "program/shell/workareamembers.h"

#include <cmath>
#include <cstdlib>

namespace {

// The descriptions of the object and of the element kind constants in the type information.
enum : UINT { IDS_GLOBAL_DOC = 49417, IDS_ELEMENT_KINDS_DOC = 49517 };

// {BE5DB352-3087-11D2-95B6-0080480180F7}
constexpr GUID IID_IGlobal{0xbe5db352, 0x3087, 0x11d2, {0x95, 0xb6, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
// {BE5DB354-3087-11D2-95B6-0080480180F7}: the class, which the object browser shows as the
// global members.
constexpr GUID CLSID_Global{0xbe5db354, 0x3087, 0x11d2, {0x95, 0xb6, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

// The object and the element kind constants in the program's type library. The class is not
// creatable: the one instance reaches scripts as their global members.
void describeGlobal(ICreateTypeLib2* lib)
{
    ComPtr<ITypeInfo> info;
    // The map is static, so the description needs no CGlobal instance. It must come first, because
    // it yields the interface's type information that the class entry refers to.
    CGlobal::dispatchMap().AddToTypeLib(lib, &info);
    AddCoClassToTypeLib(lib, QStringLiteral("_Global_"), CLSID_Global, info.get(), nullptr,
                        CResources::LoadString(IDS_GLOBAL_DOC), 0);
    // The same eight names also stand in the constants table of dispatchMap, there with literal
    // values. A change to one list has to be made in the other too.
    AddEnumToTypeLib(lib, QStringLiteral("ElementKinds"), CResources::LoadString(IDS_ELEMENT_KINDS_DOC),
                     {{QStringLiteral("zmFolder"), zmFolder},
                      {QStringLiteral("zmAccount"), zmAccount},
                      {QStringLiteral("zmAgent"), zmAgent},
                      {QStringLiteral("zmEntity"), zmEntity},
                      {QStringLiteral("zmMisc"), zmMisc},
                      {QStringLiteral("zmBinder"), zmBinder},
                      {QStringLiteral("zmTemplate"), zmTemplate},
                      {QStringLiteral("zmForm"), zmForm}});
}

// The words of an unknown currency: every form a question mark.
const QString kUnknownCurrencyWords = QStringLiteral("0\t???\t???\t???\t0\t???\t???\t???");

// The value behind a by-reference variant.
const VARIANT& deref(const VARIANT& value)
{
    const VARIANT* v = &value;
    // A reference can lead to another reference, so the chain is followed to its end. A null
    // pointer stops the loop and the reference itself is returned.
    while (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal)
        v = v->pvarVal;
    return *v;
}

// Returns a copy that no longer depends on the caller's variable. Results handed back to a script
// go through here, since a returned reference could outlive the variable it points at.
COleVariant plain(const COleVariant& value)
{
    const VARIANT& v = deref(value);
    if (!(v.vt & VT_BYREF))
        return COleVariant(v);
    // A by-reference scalar: its value.
    VARIANT copy;
    // VariantCopyInd reads through the pointer, so a VT_BYREF | VT_I4 becomes a VT_I4 with the
    // same number. The COleVariant takes its own copy, which is why the temporary is cleared
    // before returning.
    VariantInit(&copy);
    VariantCopyInd(&copy, &v);
    COleVariant out(copy);
    VariantClear(&copy);
    return out;
}

// The amounts-in-words description of a currency (eight tab-separated fields).
QString currencyWords(long id)
{
    // Id 0 and an id that is not in the table end in the same question-mark words, so spelling a
    // sum still gives a text instead of failing.
    if (id == 0)
        return kUnknownCurrencyWords;
    // The query reports its rows one by one to OnRow, which keeps only the words of the matching
    // one. The separate found flag tells a currency with empty words from a missing currency.
    struct Find : DBC_CURRENCY_QUERY {
        long id = 0;
        QString words;
        bool found = false;
        void OnRow(CURRENCY_INFO& row) override
        {
            if (row.ID == id)
                words = row.InWords.toQString(), found = true;
        }
    } find;
    find.id = id;
    if (!find.LoadAll() || !find.found)
        return kUnknownCurrencyWords;
    return find.words;
}

QString spellMoney(const COleCurrency& sum, const QString& description, long lang, long mode)
{
    // Language 2 is English and has its own speller. For the others only zero or not zero matters:
    // any value but 0 and 2 is spelled like language 1.
    if (lang == 2)
        return extSpellMoneyEn(sum, description, mode == 0);
    return extSpellMoney(sum, description, lang != 0, mode == 0);
}

COleDateTime firstOfMonth(int year, int month)
{
    return COleDateTime(year, month, 1, 0, 0, 0);
}

// Calls a script callback through its default member with two indexes and the parameter.
VARIANT callback(IDispatch* function, LONG i, LONG j, const COleVariant& param, bool& ok)
{
    // Automation passes arguments in reverse order, so the script's first argument, i, sits in
    // args[2] and the parameter in args[0].
    VARIANT args[3];
    VariantInit(&args[0]);
    VariantCopy(&args[0], &param);
    args[1].vt = VT_I4, args[1].lVal = j;
    args[2].vt = VT_I4, args[2].lVal = i;
    DISPPARAMS params{args, nullptr, 3, 0};
    VARIANT result;
    VariantInit(&result);
    ok = SUCCEEDED(function->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr));
    // Only the parameter copy can own memory; the two indexes are plain integers. The result is
    // passed on uncleared, so each caller must clear it, also after a failed call.
    VariantClear(&args[0]);
    return result;
}

// The wait cursor for as long as a script keeps the object.
class CWaitCursorAuto : public CCmdTarget {
public:
    CWaitCursorAuto() { EnableAutomation(); }
    const DispatchMap* GetDispatchMap() const override
    {
        // {BB8EFF1D-83B5-48A5-B766-DABD8791A38F}
        static constexpr GUID iid{0xbb8eff1d, 0x83b5, 0x48a5, {0xb7, 0x66, 0xda, 0xbd, 0x87, 0x91, 0xa3, 0x8f}};
        // The map has no members: the object offers a script nothing to call and exists only to be
        // held and released.
        static const DispatchMap map(QStringLiteral("IWaitCursor"), iid);
        return &map;
    }

private:
    // Tied to the object's lifetime: built with it and destroyed when the last reference is
    // released.
    CWaitCursor m_cursor;
};

// A short constant of the global object.
void constant(DispatchMap& map, const char16_t* name, DISPID id, SHORT value)
{
    DispMember m;
    m.name = QString::fromUtf16(name);
    m.dispid = id;
    m.kind = DispMember::Property;
    m.resultVt = VT_I2;
    // The value is captured by copy, because the getter stays in the map long after this function
    // has returned.
    m.get = [value](CAutomationObject*, DispCall& c) {
        c.result->vt = VT_I2;
        c.result->iVal = value;
    };
    map.add(std::move(m));
}

} // namespace

CGlobal::CGlobal()
{
    EnableAutomation();
}

CGlobal& CGlobal::Instance()
{
    static CGlobal* global = new CGlobal; // lives until the process ends, as scripts may hold it
    return *global;
}

const DispatchMap* CGlobal::GetDispatchMap() const
{
    return &dispatchMap();
}

const DispatchMap& CGlobal::dispatchMap()
{
    // Built once, on the first call, and shared from then on by the instance and the type library
    // description.
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IGlobal"), IID_IGlobal);
        m.setDocumentation(CResources::LoadString(IDS_GLOBAL_DOC));
        using G = CGlobal;
        DispatchMapBuilder<G>(m).readOnly(u"VoidValue", 1, &G::VoidValue);
        // Several names share a number because they belong to different sets. The border values
        // are bits that add up: zmBrdOutline is 1 + 2 + 4 + 8 = 15, and zmBrdGrid adds 16 and 32
        // to make 63.
        struct Constant {
            const char16_t* name;
            SHORT value;
        };
        // DISPIDs 2 to 44 in this order.
        static const Constant constants[] = {
            {u"zmLeft", 0},
            {u"zmCenter", 2},
            {u"zmRight", 1},
            {u"zmBrdLeft", 1},
            {u"zmBrdRight", 4},
            {u"zmBrdTop", 2},
            {u"zmBrdBottom", 8},
            {u"zmLabel", 1},
            {u"zmEditor", 2},
            {u"zmSelector", 3},
            {u"zmDate", 4},
            {u"zmButton", 5},
            {u"zmCheck", 6},
            {u"zmRadio", 7},
            {u"zmCombo", 8},
            {u"zmBrdInsideHorz", 16},
            {u"zmBrdInsideVert", 32},
            {u"zmBrdGrid", 63},
            {u"zmBrdOutline", 15},
            {u"zmLineNone", 0},
            {u"zmLineNormal", 1},
            {u"zmLineMiddle", 2},
            {u"zmLineBold", 3},
            {u"zmLineDash", 23},
            {u"zmLineDot", 24},
            {u"zmLineDashDot", 25},
            {u"zmLineDashDotDot", 26},
            {u"zmLineDouble", 27},
            {u"zmRows", 1},
            {u"zmColumns", 2},
            {u"zmFolder", 1},
            {u"zmAccount", 2},
            {u"zmAgent", 3},
            {u"zmEntity", 4},
            {u"zmMisc", 5},
            {u"zmBinder", 6},
            {u"zmTemplate", 7},
            {u"zmDefault", 0},
            {u"zmPortrait", 1},
            {u"zmLandscape", 2},
            {u"zmTop", 0},
            {u"zmBottom", 1},
            {u"zmForm", 15},
        };
        // DISPIDs follow from the position in the table: zmLeft gets 2 and zmForm, the 43rd entry,
        // gets 44. An entry inserted anywhere would shift those after it and run into Workarea at
        // 45.
        DISPID id = 2;
        for (const Constant& c : constants)
            constant(m, c.name, id++, c.value);
        // optional(n) applies to the method added just before it and covers its last n parameters:
        // for SpellMoney the 3 are CyID, Lang and Mode. The method itself must then supply the
        // defaults for these arguments.
        DispatchMapBuilder<G>(m)
            .method(u"Workarea", 45, &G::Workarea)
            .method(u"App", 46, &G::App)
            .method(u"WaitCursor", 47, &G::WaitCursor)
            .method(u"IIF", 48, &G::IIF, {u"Condition", u"TruePart", u"FalsePart"})
            .method(u"Ask", 49, &G::Ask, {u"Prompt"})
            .method(u"CharAt", 50, &G::CharAt, {u"String", u"Index"})
            .method(u"Meter", 51, &G::Meter)
            .method(u"SpellMoney", 52, &G::SpellMoney, {u"Sum", u"CyID", u"Lang", u"Mode"})
            .optional(3)
            .method(u"Spell", 53, &G::Spell, {u"Number", u"Lang", u"Woman"})
            .optional(2)
            .method(u"SpellMoney2", 54, &G::SpellMoney2, {u"Sum", u"Descr", u"Lang", u"Mode"})
            .optional(2)
            .method(u"NullValue", 55, &G::NullValue)
            .method(u"FirstDayInMonth", 56, &G::FirstDayInMonth, {u"Value"})
            .method(u"LastDayInMonth", 57, &G::LastDayInMonth, {u"Value"})
            .method(u"FirstDayInQuarter", 58, &G::FirstDayInQuarter, {u"Value"})
            .method(u"LastDayInQuarter", 59, &G::LastDayInQuarter, {u"Value"})
            .method(u"TrimTime", 60, &G::TrimTime, {u"Value"})
            .method(u"Token", 61, &G::Token, {u"Source", u"Number", u"Delimiter"})
            .optional(1)
            .method(u"Hyperlink", 62, &G::Hyperlink)
            .method(u"CreateLibObject", 63, &G::CreateLibObject, {u"Name"})
            .method(u"CheckNull", 64, &G::CheckNull, {u"Check", u"Replace"})
            .method(u"FormatDate2", 65, &G::FormatDate2, {u"Date", u"Format"})
            .method(u"DoEvent", 66, &G::DoEvent)
            .method(u"IsFileExists", 67, &G::IsFileExists, {u"FileName"})
            .method(u"Round2", 68, &G::Round2, {u"Value", u"Precision"})
            .optional(1)
            .method(u"QuickSort", 69, &G::QuickSort, {u"CompareFunc", u"SwapFunc", u"Count", u"Param"})
            .method(u"Format2", 70, &G::Format2, {u"Value", u"Format"})
            .method(u"Str2Long", 71, &G::Str2Long, {u"Value"})
            .readOnly(u"OptionalValue", 72, &G::OptionalValue)
            .method(u"Str2Dbl", 73, &G::Str2Dbl, {u"Value"})
            .method(u"IsNumeric2", 74, &G::IsNumeric2, {u"Value"});
        return m;
    }();
    return map;
}

VARIANT CGlobal::VoidValue()
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_VOID;
    return v;
}

IDispatch* CGlobal::Workarea()
{
    // Null when there is no work area. Passing true adds a reference for the script, so its
    // release does not take away the program's own.
    CWorkArea* area = extGetWorkArea();
    return area ? area->GetIDispatch(true) : nullptr;
}

IDispatch* CGlobal::App()
{
    CMainApp* app = extGetMainApp();
    return app ? app->GetIDispatch(true) : nullptr;
}

IDispatch* CGlobal::WaitCursor()
{
    auto* cursor = new CWaitCursorAuto;
    return cursor->GetIDispatch(false); // the creation's reference goes to the script
}

COleVariant CGlobal::IIF(bool condition, const COleVariant& truePart, const COleVariant& falsePart)
{
    // A plain function call, so the script has already evaluated both parts, including the one not
    // chosen.
    return plain(condition ? truePart : falsePart);
}

bool CGlobal::Ask(const QString& prompt)
{
    return AfxMessageBox(prompt, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

QString CGlobal::CharAt(const QString& text, SHORT index)
{
    // Positions count from 1: for "abc", index 1 gives "a" and index 3 gives "c", while 0 and 4
    // give an empty text.
    if (index < 1 || index > text.size())
        return QString();
    return text.mid(index - 1, 1);
}

IDispatch* CGlobal::Meter()
{
    return mcmGetBasicMeterDisp();
}

QString CGlobal::SpellMoney(const COleCurrency& sum, const COleVariant& currency, const COleVariant& lang,
                            const COleVariant& mode)
{
    // An omitted currency means id 1. An explicit 0 is different: currencyWords answers it with
    // the question-mark words.
    const QString words = currencyWords(iCheckOptionalLong(currency, 1));
    return spellMoney(sum, words, iCheckOptionalLong(lang, 0), iCheckOptionalLong(mode, 0));
}

QString CGlobal::SpellMoney2(const COleCurrency& sum, const QString& description, const COleVariant& lang,
                             const COleVariant& mode)
{
    QString words = description;
    // The spellers expect tab-separated fields; the script may write them with "|" instead. The
    // description is used directly, without a currency look-up.
    words.replace(QLatin1Char('|'), QLatin1Char('\t'));
    return spellMoney(sum, words, iCheckOptionalLong(lang, 0), iCheckOptionalLong(mode, 0));
}

QString CGlobal::Spell(LONG number, const COleVariant& langArg, const COleVariant& womanArg)
{
    const long lang = iCheckOptionalLong(langArg, 0);
    const bool woman = iCheckOptionalLong(womanArg, 0) != 0;
    const bool negative = number < 0;
    // Widened before the sign is dropped, because the lowest LONG, -2147483648, has no positive
    // counterpart in 32 bits.
    const qint64 magnitude = std::llabs(qint64(number));
    QString text;
    if (lang == 2) {
        // The currency is built from its raw value, which counts ten-thousandths, hence the factor
        // 10000: the number 5 goes in as 50000.
        text = (negative ? QStringLiteral("minus ") : QString())
               + extSpellNumberEn(COleCurrency::FromInt64(magnitude * 10000), false);
    } else {
        // Every language but Russian (0) takes the Ukrainian words; the sign word is Ukrainian
        // for language 1 alone.
        int form = 0;
        const QString sign = !negative ? QString() : lang == 1 ? QStringLiteral("мінус ") : QStringLiteral("минус ");
        text = sign + extSpellNumber(QString::number(magnitude), woman, lang != 0 ? slUkrainian : slRussian, form);
    }
    // Done after the sign is put in front, so a negative number begins with a capital sign word
    // and the number's own words stay in lower case.
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

COleVariant CGlobal::NullValue()
{
    COleVariant v;
    v.vt = VT_NULL;
    return v;
}

COleDateTime CGlobal::FirstDayInMonth(const COleDateTime& value)
{
    return firstOfMonth(value.GetYear(), value.GetMonth());
}

COleDateTime CGlobal::LastDayInMonth(const COleDateTime& value)
{
    const int month = value.GetMonth();
    // The month's last day is the day before the next month begins, so no table of month lengths
    // is needed. For 10 February 2024 this is 1 March less one day, 29 February. December moves on
    // to January of the next year.
    const COleDateTime next =
        month == 12 ? firstOfMonth(value.GetYear() + 1, 1) : firstOfMonth(value.GetYear(), month + 1);
    return next - COleDateTimeSpan(1.0);
}

COleDateTime CGlobal::FirstDayInQuarter(const COleDateTime& value)
{
    // Integer division finds the quarter: for August, (8 - 1) / 3 * 3 + 1 = 7, so the result is 1
    // July.
    return firstOfMonth(value.GetYear(), (value.GetMonth() - 1) / 3 * 3 + 1);
}

COleDateTime CGlobal::LastDayInQuarter(const COleDateTime& value)
{
    // The first month of the following quarter, which can only be 4, 7, 10 or 13. November gives
    // 10 / 3 * 3 + 4 = 13, which becomes January of the next year; one day less is 31 December.
    const int m = (value.GetMonth() - 1) / 3 * 3 + 4;
    const COleDateTime next = m < 12 ? firstOfMonth(value.GetYear(), m) : firstOfMonth(value.GetYear() + 1, m - 12);
    return next - COleDateTimeSpan(1.0);
}

COleDateTime CGlobal::TrimTime(const COleDateTime& value)
{
    // extTrimTime changes its argument in place, so it works on a copy.
    COleDateTime date = value;
    extTrimTime(date);
    return date;
}

QString CGlobal::Token(const QString& source, LONG number, const COleVariant& delimiterArg)
{
    const QString delimiter = iCheckOptionalString(delimiterArg, QStringLiteral(","));
    // An empty delimiter has no first character to split at, so it is raised as a script error,
    // whatever the number is.
    if (delimiter.isEmpty())
        ThrowAutomationError(AUTO_E_BADREF);
    if (number < 1)
        return QString();
    // Only the delimiter's first character counts. Tokens are numbered from 1: "a,b,c" with number
    // 2 gives "b", and a number past the last token gives an empty text.
    return source.split(delimiter.at(0)).value(number - 1);
}

IDispatch* CGlobal::Hyperlink()
{
    return (new CHyperlink)->GetIDispatch(false);
}

IDispatch* CGlobal::CreateLibObject(const QString& name)
{
    return mcmGetLibObject2(name, 0, 0);
}

COleVariant CGlobal::CheckNull(const COleVariant& check, const COleVariant& replace)
{
    // The check looks through references, so a variable holding Null is recognised too. Only
    // VT_NULL is replaced; an empty variant is returned as it is.
    return plain(deref(check).vt == VT_NULL ? replace : check);
}

QString CGlobal::FormatDate2(const COleDateTime& date, const QString& format)
{
    return extFormatDateTimeFormat(format, date);
}

void CGlobal::DoEvent()
{
    extProcessAllMessages();
}

bool CGlobal::IsFileExists(const QString& fileName)
{
    return CRedirect().IsFileExists(fileName);
}

COleVariant CGlobal::Round2(const COleVariant& valueArg, const COleVariant& precisionArg)
{
    const COleVariant value = plain(valueArg);
    // The sign of the precision is dropped: 2 and -2 both mean two decimals. Omitted, it is 0 and
    // rounds to whole numbers.
    const long n = std::labs(iCheckOptionalLong(precisionArg, 0));
    if (value.vt == VT_R4 || value.vt == VT_R8) {
        // One division by an exact power of ten: the step is the double nearest 10^-n.
        double scale = 1;
        // 10^22 is the largest power of ten a double holds exactly, so up to there only the single
        // division rounds. A precision of 2 gives scale 100 and step 0.01; finer ones take the
        // step from pow.
        for (long k = 0; k < n && k < 22; ++k)
            scale *= 10;
        const double step = n <= 22 ? 1 / scale : std::pow(10.0, -double(n));
        return COleVariant(extRoundDouble(value.vt == VT_R4 ? double(value.fltVal) : value.dblVal, step));
    }
    if (value.vt == VT_CY) {
        // Money has four decimals: a finer precision rounds to them.
        COleCurrency step(1, 0);
        // Starts at 1 and divides by ten: precision 2 gives 0.01. After four divisions the step is
        // 0.0001, the smallest currency amount; a fifth would leave no usable step.
        for (long k = 0; k < std::min(n, 4L); ++k)
            step /= 10;
        return COleVariant(extRoundCurrency(COleCurrency(value.cyVal), step));
    }
    // Values of other types, such as integers, dates and texts, come back unrounded.
    return value;
}

// Sorts data it never sees: the script compares and swaps the elements by index, counted from 0 to
// Count - 1. Param is passed unchanged to both callbacks. A count of 0 or 1 calls neither.
void CGlobal::QuickSort(IDispatch* compareFunc, IDispatch* swapFunc, LONG count, const COleVariant& param)
{
    if (!compareFunc || !swapFunc)
        ThrowAutomationError(AUTO_E_BADREF);
    // CompareFunc(i, j) is true when the element at j belongs after the one at i.
    const auto after = [&](LONG i, LONG j) {
        bool ok = false;
        VARIANT r = callback(compareFunc, i, j, param, ok);
        bool answer = false;
        // A failed call, or an answer that cannot be turned into a Boolean, counts as "not after".
        // The scan then still moves forward, so the sort ends in any case.
        if (ok && SUCCEEDED(VariantChangeType(&r, &r, 0, VT_BOOL)))
            answer = r.boolVal != VARIANT_FALSE;
        VariantClear(&r);
        return answer;
    };
    const auto swap = [&](LONG i, LONG j) {
        bool ok = false;
        VARIANT r = callback(swapFunc, i, j, param, ok);
        VariantClear(&r);
    };
    // The pivot is the first of a range; the smaller side recurses, the larger one loops, so the
    // depth stays logarithmic.
    const std::function<void(LONG, LONG)> sort = [&](LONG lo, LONG hi) {
        while (hi > lo) {
            // j passes over elements that may stay left of the pivot, and i over those that belong
            // after it. When both stop, the two elements are on the wrong sides and are swapped.
            LONG j = lo + 1, i = hi;
            while (j <= i) {
                if (!after(lo, j)) {
                    ++j;
                    continue;
                }
                while (j <= i && after(lo, i))
                    --i;
                if (j > i)
                    break;
                swap(j, i);
                ++j, --i;
            }
            // i now marks the last element of the left part, so this swap puts the pivot in its
            // final place. With 3, 1, 2 both others stay left, i is 2, and the swap gives 2, 1, 3.
            if (i != lo)
                swap(i, lo);
            // Compares the pivot's place with the middle of the range, in 64 bits so that doubling
            // cannot overflow. With lo 0, hi 10 and i 3, the side 0 to 2 recurses and the loop
            // goes on with 4 to 10.
            if (2 * qint64(i) <= qint64(lo) + hi) {
                sort(lo, i - 1);
                lo = i + 1;
            } else {
                sort(i + 1, hi);
                hi = i - 1;
            }
        }
    };
    sort(0, count - 1);
}

QString CGlobal::Format2(const COleVariant& valueArg, const QString& format)
{
    const COleVariant value = plain(valueArg);
    switch (value.vt) {
    case VT_R4: return CNumPattern(format).Format(double(value.fltVal));
    case VT_R8: return CNumPattern(format).Format(value.dblVal);
    case VT_CY: return CNumPattern(format).Format(COleCurrency(value.cyVal));
    case VT_DATE: return extFormatDateTimeFormat(format, COleDateTime(value.date));
    // Other types ignore the pattern and are turned into their usual text, so an integer 5 gives
    // "5" with any format. A value without a text form, such as Null, gives "#error#".
    default: {
        VARIANT text;
        VariantInit(&text);
        if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR)))
            return QStringLiteral("#error#");
        const QString out = BstrToQString(text.bstrVal);
        VariantClear(&text);
        return out;
    }
    }
}

LONG CGlobal::Str2Long(const QString& value)
{
    return extStringToLong(value);
}

// A variant error with DISP_E_PARAMNOTFOUND is the standard automation mark for an omitted
// argument. A script can pass it to leave out a middle argument and still give a later one.
VARIANT CGlobal::OptionalValue()
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}

double CGlobal::Str2Dbl(const QString& value)
{
    return extStringToDouble(value);
}

bool CGlobal::IsNumeric2(const QString& value)
{
    // A plain decimal number: an optional "-", digits, one "." or "," with digits after it, and
    // white space at the ends; no plus sign, no exponent. The empty text counts as a number.
    if (value.isEmpty())
        return true;
    qsizetype k = 0;
    const qsizetype n = value.size();
    const auto isDigit = [&](qsizetype i) { return i < n && value.at(i) >= u'0' && value.at(i) <= u'9'; };
    while (k < n && value.at(k).isSpace())
        ++k;
    if (k < n && value.at(k) == u'-')
        ++k;
    // White space alone or a single "-" ends here as not a number, unlike the empty text above.
    if (k == n)
        return false;
    while (isDigit(k))
        ++k;
    if (k == n)
        return true;
    if (value.at(k) == u'.' || value.at(k) == u',') {
        ++k;
        if (k == n)
            return false;
        while (isDigit(k))
            ++k;
        if (k == n)
            return true;
    }
    while (k < n && value.at(k).isSpace())
        ++k;
    // Anything left over makes the text no number: "12a" stops at the "a", and "1,234.5" at the
    // second separator. " -12,5 " is consumed to its end and passes.
    return k == n;
}

void RegisterGlobalObject()
{
    // Later calls return here, so the type library part is added only once.
    if (!FirstRegistration(&RegisterGlobalObject))
        return;
    // The instance is made when the factory is first asked for it, not at registration.
    extRegisterArea<CTemplateFactories>().globalObject = []() -> IUnknown* {
        return CGlobal::Instance().GetIDispatch(false);
    };
    extAddTypeLibPart(describeGlobal);
}
