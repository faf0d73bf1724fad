#pragma once
// Connection strings of the data-link format: "Key=Value;Key=Value", keys without regard to case,
// values quoted with " or ' when they hold ";" or quotes (a quote inside is doubled).

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

namespace oledb {

class ConnectionString {
public:
    // Nothing when the text is not a list of Key=Value pairs.
    static std::optional<ConnectionString> parse(const QString& text);

    QString value(const QString& key) const;
    bool contains(const QString& key) const;
    void set(const QString& key, const QString& value);
    void remove(const QString& key);
    QStringList keys() const; // as written, in order
    QString toString() const;

    QString provider() const { return value(QStringLiteral("Provider")); }
    // The link asks for the operating system's logon (no user name and password dialog).
    bool integratedSecurity() const;

private:
    QList<QPair<QString, QString>> items_;
};

} // namespace oledb
