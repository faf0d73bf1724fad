#pragma once
// The profile store: the settings that the program keeps per user and per machine.
//
// Each store is one INI file read and written through QSettings. A section is an INI group
// (nested sections are written "Outer\\Inner" or "Outer/Inner"), an entry is a key of it.
// INI files carry no value types, so the store follows the class library's INI mode:
//   - strings are stored as text;
//   - numbers are stored as decimal text; a value counts as a number when its whole text is a
//     32-bit integer (decimal, or hexadecimal with "0x");
//   - binary values are stored as QSettings byte arrays, which keep every byte as written.
//
// The user store lives at <XDG config>/<key>/<profile>.ini, the machine store at
// <first XDG config dir>/<key>/<profile>.ini (normally /etc/xdg), where <key> is the registry
// key ("Morvat") and <profile> the profile name whose backslashes become folders.
// Tests point both stores at a temporary folder with SetProfileFolders.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class QSettings;
class QVariant;

class CProfileStore {
public:
    enum class ValueKind { None, String, Number, Binary };

    explicit CProfileStore(const QString& iniPath);
    ~CProfileStore();
    CProfileStore(const CProfileStore&) = delete;
    CProfileStore& operator=(const CProfileStore&) = delete;

    QString FilePath() const { return m_path; }

    // Reads. A missing value gives the default (or false).
    QString GetProfileString(const QString& section, const QString& entry, const QString& defaultValue = QString()) const;
    // A value that is not a whole 32-bit integer gives the default as well.
    int GetProfileInt(const QString& section, const QString& entry, int defaultValue) const;
    // True and the value only when the value exists and is a number.
    bool GetProfileDWord(const QString& section, const QString& entry, uint32_t& value) const;
    // True and the bytes only when the value exists and was stored as binary.
    bool GetProfileBinary(const QString& section, const QString& entry, QByteArray& data) const;

    ValueKind GetValueKind(const QString& section, const QString& entry) const;
    bool HasSection(const QString& section) const;
    QStringList GetSections() const; // top-level sections
    QStringList GetEntries(const QString& section) const; // entries of one section

    // Writes go to the file at once; false when the file could not be written or when the
    // entry name is empty (an empty entry never stands for "the whole section").
    bool WriteProfileString(const QString& section, const QString& entry, const QString& value);
    bool WriteProfileInt(const QString& section, const QString& entry, int value);
    bool WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& data);
    // Writes entries of one section (a list kept value by value, such as the recent files) with
    // one write of the file, or none when every value is held already. Nothing is written when
    // an entry name is empty.
    bool WriteProfileStrings(const QString& section, const std::vector<std::pair<QString, QString>>& values);
    bool DeleteEntry(const QString& section, const QString& entry);
    bool DeleteSection(const QString& section);

private:
    QString KeyOf(const QString& section, const QString& entry) const;
    bool Commit();
    // Stores the value and commits, unless the store holds that value already.
    bool SetAndCommit(const QString& key, const QVariant& value);
    bool Holds(const QString& key, const QVariant& value) const;

    QString m_path;
    std::unique_ptr<QSettings> m_settings;
};

// The registry key and the profile name that the program sets at start-up. The defaults are
// the program's own: "Morvat" and "Земвик 7.4\\Бухгалтерия (SQL)".
void SetProfileLocation(const QString& registryKey, const QString& profileName);
QString GetRegistryKey();
QString GetProfileName();

// The folders the user and machine stores live under; empty strings restore the XDG folders.
void SetProfileFolders(const QString& userFolder, const QString& machineFolder);

// The process-wide stores (opened on first use, reopened after the location changes).
CProfileStore& GetUserProfile();
CProfileStore& GetMachineProfile();
