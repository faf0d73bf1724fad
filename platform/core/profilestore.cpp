/*
 * Reads and writes settings in INI files through QSettings and opens one store for the user and
 * one for the machine on first use. Reads look a value up by its joined section and entry and
 * accept it by its type. Writes first replace a settings object that has failed, skip values
 * already held, then sync and report the status. Both stores hang on one shared location record,
 * and changing that record closes them, so the location should be set before the stores are
 * fetched.
 */
#include "platform/core/profilestore.h"

#include "platform/core/context.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

#include <algorithm>

namespace {

// The whole text of a value as a 32-bit number; false when it is anything else.
bool ParseNumber(const QVariant& v, uint32_t& out)
{
    // A missing value, a byte array and a comma list all have another type id, so they are refused
    // before any conversion to text.
    if (v.typeId() != QMetaType::QString)
        return false;
    const QString text = v.toString().trimmed();
    bool ok = false;
    qint64 n = 0;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        n = text.mid(2).toLongLong(&ok, 16);
    else
        n = text.toLongLong(&ok, 10);
    // The range joins the signed and unsigned 32-bit ranges: "-1" and "4294967295" both give
    // 0xFFFFFFFF, while "4294967296" is refused.
    if (!ok || n < INT32_MIN || n > UINT32_MAX)
        return false;
    out = static_cast<uint32_t>(n);
    return true;
}

// "Outer\\Inner\\" becomes "Outer/Inner". A section made only of separators becomes empty, which
// callers must handle themselves.
QString NormaliseSection(const QString& section)
{
    QString s = section;
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

// The two stores are caches built from the four strings, so code that changes a string must also
// reset the stores that depend on it. An empty folder means the default one.
struct ProfileLocation {
    QString key = QStringLiteral("Morvat");
    QString profile = QStringLiteral("Земвик 7.4\\Бухгалтерия (SQL)");
    QString userFolder;
    QString machineFolder;
    std::unique_ptr<CProfileStore> user;
    std::unique_ptr<CProfileStore> machine;
};

ProfileLocation& Location()
{
    return zemState<ProfileLocation>();
}

QString DefaultUserFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString DefaultMachineFolder()
{
    // A colon-separated list of which only the first folder counts: "/a:/b" gives "/a". Unset,
    // empty or starting with a colon, it gives /etc/xdg.
    const QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    const QString first = dirs.section(QLatin1Char(':'), 0, 0);
    return first.isEmpty() ? QStringLiteral("/etc/xdg") : first;
}

// <folder>/<key>/<profile parts>.ini; the parts come from the program, but "." and ".." are
// dropped all the same so that the file always stays below the folder.
QString StorePath(const QString& folder)
{
    // Both kinds of slash split, so the default profile gives Morvat/Земвик 7.4/Бухгалтерия
    // (SQL).ini below the folder. Dots inside a part stay.
    const ProfileLocation& loc = Location();
    QStringList parts;
    for (const QString& raw :
         (loc.key + QLatin1Char('\\') + loc.profile).split(QRegularExpression(QStringLiteral("[\\\\/]")))) {
        if (!raw.isEmpty() && raw != QLatin1String(".") && raw != QLatin1String(".."))
            parts << raw;
    }
    // Without this a key and profile with no usable part would give a file named just ".ini".
    if (parts.isEmpty())
        parts << QStringLiteral("profile");
    return folder + QLatin1Char('/') + parts.join(QLatin1Char('/')) + QStringLiteral(".ini");
}

// QSettings keeps its first error for good; a write after a failed one starts from a fresh
// object so that it reports its own outcome, not the old failure.
void FreshAfterError(std::unique_ptr<QSettings>& settings, const QString& path)
{
    if (settings->status() != QSettings::NoError)
        settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

} // namespace

CProfileStore::CProfileStore(const QString& iniPath)
    : m_path(iniPath), m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{}

// Defined here because the header only declares QSettings, and unique_ptr needs the whole type to
// delete it.
CProfileStore::~CProfileStore() = default;

// Section "Outer\\Inner" with entry "Width" gives "Outer/Inner/Width"; an empty section gives a
// top-level key. Callers refuse an empty entry first, because the key would then name the section
// itself.
QString CProfileStore::KeyOf(const QString& section, const QString& entry) const
{
    const QString s = NormaliseSection(section);
    return s.isEmpty() ? entry : s + QLatin1Char('/') + entry;
}

bool CProfileStore::Commit()
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

QString CProfileStore::GetProfileString(const QString& section, const QString& entry, const QString& defaultValue) const
{
    if (entry.isEmpty())
        return defaultValue;
    const QVariant v = m_settings->value(KeyOf(section, entry));
    // An unquoted hand-written value with commas comes back as a list: it is still one text.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1String(", "));
    // Missing values and byte arrays end here, so binary data is not returned as text.
    if (v.typeId() != QMetaType::QString)
        return defaultValue;
    return v.toString();
}

// The cast back to int restores negative numbers: "-1" is parsed as 0xFFFFFFFF and returned as -1.
int CProfileStore::GetProfileInt(const QString& section, const QString& entry, int defaultValue) const
{
    uint32_t n = 0;
    return GetProfileDWord(section, entry, n) ? static_cast<int>(n) : defaultValue;
}

bool CProfileStore::GetProfileDWord(const QString& section, const QString& entry, uint32_t& value) const
{
    if (entry.isEmpty())
        return false;
    uint32_t n = 0;
    if (!ParseNumber(m_settings->value(KeyOf(section, entry)), n))
        return false;
    value = n;
    return true;
}

bool CProfileStore::GetProfileBinary(const QString& section, const QString& entry, QByteArray& data) const
{
    if (entry.isEmpty())
        return false;
    const QVariant v = m_settings->value(KeyOf(section, entry));
    if (v.typeId() != QMetaType::QByteArray)
        return false;
    data = v.toByteArray();
    return true;
}

CProfileStore::ValueKind CProfileStore::GetValueKind(const QString& section, const QString& entry) const
{
    if (entry.isEmpty())
        return ValueKind::None;
    const QVariant v = m_settings->value(KeyOf(section, entry));
    if (!v.isValid())
        return ValueKind::None;
    if (v.typeId() == QMetaType::QByteArray)
        return ValueKind::Binary;
    uint32_t n = 0;
    // The kind is judged from the text alone, so "12" counts as a number even when it was written
    // as a string. A comma list counts as a string.
    return ParseNumber(v, n) ? ValueKind::Number : ValueKind::String;
}

bool CProfileStore::HasSection(const QString& section) const
{
    const QString s = NormaliseSection(section);
    if (s.isEmpty())
        return false;
    // "Outer/Inner" is looked up as "Inner" among the child groups of "Outer"; a top-level name
    // has an empty parent, which is the root.
    const QString parent = s.section(QLatin1Char('/'), 0, -2);
    const QString name = s.section(QLatin1Char('/'), -1);
    // The group is state of the shared settings object, even in a const method. Without the
    // matching endGroup, later keys would all get this prefix.
    m_settings->beginGroup(parent);
    const bool found = m_settings->childGroups().contains(name);
    m_settings->endGroup();
    return found;
}

QStringList CProfileStore::GetSections() const
{
    return m_settings->childGroups();
}

QStringList CProfileStore::GetEntries(const QString& section) const
{
    m_settings->beginGroup(NormaliseSection(section));
    const QStringList keys = m_settings->childKeys();
    m_settings->endGroup();
    return keys;
}

bool CProfileStore::WriteProfileString(const QString& section, const QString& entry, const QString& value)
{
    if (entry.isEmpty())
        return false;
    FreshAfterError(m_settings, m_path);
    return SetAndCommit(KeyOf(section, entry), value);
}

bool CProfileStore::Holds(const QString& key, const QVariant& value) const
{
    // After an error, memory may hold a value that never reached the file, so nothing counts as
    // held then.
    return m_settings->status() == QSettings::NoError && m_settings->contains(key) && m_settings->value(key) == value;
}

bool CProfileStore::SetAndCommit(const QString& key, const QVariant& value)
{
    // Programs write back the same layout, placement and recent files on every open and close;
    // each commit rewrites and flushes the whole file, so an unchanged value writes nothing.
    if (Holds(key, value))
        return true;
    m_settings->setValue(key, value);
    return Commit();
}

bool CProfileStore::WriteProfileStrings(const QString& section, const std::vector<std::pair<QString, QString>>& values)
{
    // All names are checked before the first setValue; otherwise the values before a bad name
    // would stay pending and reach the file with the next sync.
    if (std::any_of(values.begin(), values.end(), [](const auto& v) { return v.first.isEmpty(); }))
        return false;
    FreshAfterError(m_settings, m_path);
    bool changed = false;
    for (const auto& [entry, value] : values) {
        const QString key = KeyOf(section, entry);
        if (Holds(key, value))
            continue;
        m_settings->setValue(key, value);
        changed = true;
    }
    return !changed || Commit();
}

// Stored as text because ParseNumber accepts only strings: an int variant still in memory would
// read as no number.
bool CProfileStore::WriteProfileInt(const QString& section, const QString& entry, int value)
{
    return WriteProfileString(section, entry, QString::number(value));
}

bool CProfileStore::WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& data)
{
    if (entry.isEmpty())
        return false;
    FreshAfterError(m_settings, m_path);
    return SetAndCommit(KeyOf(section, entry), data);
}

bool CProfileStore::DeleteEntry(const QString& section, const QString& entry)
{
    if (entry.isEmpty())
        return false;
    FreshAfterError(m_settings, m_path);
    // QSettings also removes keys nested below this name, so a subsection with the same name as
    // the entry goes too.
    m_settings->remove(KeyOf(section, entry));
    return Commit();
}

bool CProfileStore::DeleteSection(const QString& section)
{
    const QString s = NormaliseSection(section);
    if (s.isEmpty())
        return false; // never the whole file
    FreshAfterError(m_settings, m_path);
    m_settings->remove(s);
    return Commit();
}

void SetProfileLocation(const QString& registryKey, const QString& profileName)
{
    ProfileLocation& loc = Location();
    loc.key = registryKey;
    loc.profile = profileName;
    // References returned earlier by GetUserProfile and GetMachineProfile dangle from here on;
    // callers must fetch them again.
    loc.user.reset();
    loc.machine.reset();
}

QString GetRegistryKey()
{
    return Location().key;
}

QString GetProfileName()
{
    return Location().profile;
}

void SetProfileFolders(const QString& userFolder, const QString& machineFolder)
{
    ProfileLocation& loc = Location();
    loc.userFolder = userFolder;
    loc.machineFolder = machineFolder;
    loc.user.reset();
    loc.machine.reset();
}

CProfileStore& GetUserProfile()
{
    ProfileLocation& loc = Location();
    if (!loc.user)
        loc.user =
            std::make_unique<CProfileStore>(StorePath(loc.userFolder.isEmpty() ? DefaultUserFolder() : loc.userFolder));
    return *loc.user;
}

CProfileStore& GetMachineProfile()
{
    ProfileLocation& loc = Location();
    if (!loc.machine)
        loc.machine = std::make_unique<CProfileStore>(
            StorePath(loc.machineFolder.isEmpty() ? DefaultMachineFolder() : loc.machineFolder));
    return *loc.machine;
}
