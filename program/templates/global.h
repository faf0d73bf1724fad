#pragma once
// The global object of scripts: every script host adds it as a global-members item, so a script
// uses its constants (zmLeft, zmAccount ...) and functions (Round2, SpellMoney, Token ...) without
// a qualifier and reaches the program through App and Workarea. One instance lives for the whole
// process; nothing creates another.

#include "platform/ui/cmdtarget.h"

#include "platform/core/currency.h"
#include "platform/core/datetime.h"
#include "platform/core/olevariant.h"

// The item name under which the application state keeps the global object.
inline constexpr char16_t kGlobalItemName[] = u"*1603*";

class CGlobal : public CCmdTarget {
public:
    const DispatchMap* GetDispatchMap() const override;
    static const DispatchMap& dispatchMap();

    // The process's one instance (its own reference never goes).
    static CGlobal& Instance();

    // Members that are not constants, in the order of their DISPIDs.
    VARIANT VoidValue();
    IDispatch* Workarea();
    IDispatch* App();
    IDispatch* WaitCursor();
    COleVariant IIF(bool condition, const COleVariant& truePart, const COleVariant& falsePart);
    bool Ask(const QString& prompt);
    QString CharAt(const QString& text, SHORT index);
    IDispatch* Meter();
    QString SpellMoney(const COleCurrency& sum, const COleVariant& currency, const COleVariant& lang,
                       const COleVariant& mode);
    QString Spell(LONG number, const COleVariant& lang, const COleVariant& woman);
    QString SpellMoney2(const COleCurrency& sum, const QString& description, const COleVariant& lang,
                        const COleVariant& mode);
    COleVariant NullValue();
    COleDateTime FirstDayInMonth(const COleDateTime& value);
    COleDateTime LastDayInMonth(const COleDateTime& value);
    COleDateTime FirstDayInQuarter(const COleDateTime& value);
    COleDateTime LastDayInQuarter(const COleDateTime& value);
    COleDateTime TrimTime(const COleDateTime& value);
    QString Token(const QString& source, LONG number, const COleVariant& delimiter);
    IDispatch* Hyperlink();
    IDispatch* CreateLibObject(const QString& name);
    COleVariant CheckNull(const COleVariant& check, const COleVariant& replace);
    QString FormatDate2(const COleDateTime& date, const QString& format);
    void DoEvent();
    bool IsFileExists(const QString& fileName);
    COleVariant Round2(const COleVariant& value, const COleVariant& precision);
    void QuickSort(IDispatch* compare, IDispatch* swap, LONG count, const COleVariant& param);
    QString Format2(const COleVariant& value, const QString& format);
    LONG Str2Long(const QString& value);
    VARIANT OptionalValue();
    double Str2Dbl(const QString& value);
    bool IsNumeric2(const QString& value);

protected:
    void OnFinalRelease() override {}

private:
    CGlobal();
};

// Installs the global object as the one the application registers at start-up.
void RegisterGlobalObject();
