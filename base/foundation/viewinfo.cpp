/*
 * Keeps one settings object for each kind in kKeys and fills it from the user's profile when it is
 * first asked for. CViewInfoTable sets the defaults and sort limits of the kinds in its
 * constructor; GetViewInfo then lets CViewInfo::Load lay the stored record over them. Changes made
 * through the returned reference stay in memory until Save is called.
 */
#include "base/foundation/viewinfo.h"

#include "platform/core/profilestore.h"

#include <QStringList>
#include <array>

namespace {

const char16_t* const kSection = u"View";

struct KindKey {
    ElementType type;
    const char16_t* key;
};

// The position here is also the index into Impl::kinds. The key names are entries in users'
// profiles, so a renamed key no longer finds its saved record.
constexpr KindKey kKeys[] = {
    {etFolder, u"Folder"},       {etAccount, u"Account"}, {etAgent, u"Agent"},       {etEntity, u"Entity"},
    {etMisc, u"Misc"},           {etBinder, u"Binder"},   {etTemplate, u"Template"}, {etMethodCode, u"MethodCode"},
    {etUserTable, u"UserTable"}, {etAccPlan, u"AccPlan"},
};

// Leading decimal digits (with a sign) as a number; no digits give 0.
qint64 LeadingNumber(const QString& field)
{
    const QString t = field.trimmed();
    int i = 0;
    const bool negative = i < t.size() && t[i] == QLatin1Char('-');
    if (negative || (i < t.size() && t[i] == QLatin1Char('+')))
        ++i;
    qint64 value = 0;
    for (; i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'); ++i)
        value = qMin<qint64>(value * 10 + (t[i].unicode() - '0'), qint64(1) << 32);
    return negative ? -value : value;
}

} // namespace

const char16_t* ElementKeyName(ElementType type)
{
    for (const KindKey& k : kKeys) {
        if (k.type == type)
            return k.key;
    }
    return nullptr;
}

CViewInfo::CViewInfo(const char16_t* keyName) : KeyName(keyName) {}

void CViewInfo::Load(const CProfileStore& store)
{
    if ((Flags & LoadedFlag) || !KeyName)
        return;
    const QString record = store.GetProfileString(QString::fromUtf16(kSection), QString::fromUtf16(KeyName));
    if (record.isEmpty())
        return;
    const QStringList f = record.split(QLatin1Char('\t'));
    // A non-empty record has at least one field, so f[0] exists. With a MaxSort of 3 a stored 7
    // becomes 3, and -2 becomes 0.
    const qint64 sort = qBound(qint64(0), LeadingNumber(f[0]), qint64(MaxSort));
    Flags = (Flags & ~SortMask) | static_cast<DWORD>(sort);
    // A record with fewer fields is accepted; the values it lacks keep their defaults.
    if (f.size() > 1)
        RefText = f[1];
    if (f.size() > 2)
        ViewText = f[2];
    if (f.size() > 3)
        GroupText = f[3];
    if (f.size() > 4)
        Extra = static_cast<LONG>(LeadingNumber(f[4]));
    Flags |= LoadedFlag;
}

void CViewInfo::Load()
{
    Load(GetUserProfile());
}

bool CViewInfo::Save(CProfileStore& store) const
{
    if (!KeyName)
        return false;
    // Joined by hand: the templates hold "%" signs that a format must not read.
    const QChar tab = QLatin1Char('\t');
    // Load splits the record at tabs, so the three texts must not contain one.
    const QString record =
        QString::number(GetSort()) + tab + RefText + tab + ViewText + tab + GroupText + tab + QString::number(Extra);
    return store.WriteProfileString(QString::fromUtf16(kSection), QString::fromUtf16(KeyName), record);
}

bool CViewInfo::Save() const
{
    return Save(GetUserProfile());
}

struct CViewInfoTable::Impl {
    std::array<std::unique_ptr<CViewInfo>, std::size(kKeys)> kinds;
    // Without a key name Load and Save do nothing. All kinds outside kKeys share this object, so a
    // change for one shows in the others.
    CViewInfo shared{nullptr};
};

CViewInfoTable::CViewInfoTable() : d(std::make_unique<Impl>())
{
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        auto info = std::make_unique<CViewInfo>(kKeys[i].key);
        // The limits must be in place before the first Load, which bounds the stored sort by
        // MaxSort.
        switch (kKeys[i].type) {
        case etAccount:
            info->RefText = QStringLiteral("%code");
            info->ViewText = QStringLiteral("%code %name");
            info->MaxSort = 3;
            break;
        case etAccPlan: info->ViewText = QStringLiteral("%plan %name"); break;
        case etEntity: info->MaxSort = 6; break;
        case etMethodCode: info->MaxSort = 3; break;
        default: break;
        }
        d->kinds[i] = std::move(info);
    }
}

CViewInfoTable::~CViewInfoTable() = default;

CViewInfo& CViewInfoTable::GetViewInfo(ElementType type)
{
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        if (kKeys[i].type == type) {
            d->kinds[i]->Load();
            return *d->kinds[i];
        }
    }
    return d->shared;
}

LONG CViewInfoTable::GetDefaultAccountPlan()
{
    return GetViewInfo(etAccPlan).Extra;
}
