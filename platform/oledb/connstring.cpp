/*
 * Turns a connection string into an ordered list of key and value pairs and writes it back.
 * parse() walks the text once with a single index and stores its pairs through set(), so reading,
 * replacing and removing share one rule: keys compare without regard to case and occur once.
 * toString() quotes the values that parse() would otherwise cut or trim, so they survive the round
 * trip.
 */
#include "platform/oledb/connstring.h"

namespace oledb {

std::optional<ConnectionString> ConnectionString::parse(const QString& text)
{
    ConnectionString out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && (text[i].isSpace() || text[i] == u';'))
            ++i;
        if (i >= n)
            break;
        const qsizetype eq = text.indexOf(u'=', i);
        if (eq < 0)
            return std::nullopt;
        const QString key = text.mid(i, eq - i).trimmed();
        // The search for "=" may run past a ";", so an entry without "=" shows up here: "A;B=1"
        // gives the key "A;B" and is refused.
        if (key.isEmpty() || key.contains(u';'))
            return std::nullopt;
        i = eq + 1;
        while (i < n && text[i] == u' ')
            ++i;
        QString value;
        if (i < n && (text[i] == u'"' || text[i] == u'\'')) {
            const QChar quote = text[i++];
            bool closed = false;
            while (i < n) {
                if (text[i] == quote) {
                    // A doubled quote is one quote of the value and does not close it: "a""b"
                    // reads as a"b.
                    if (i + 1 < n && text[i + 1] == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += text[i++];
            }
            if (!closed)
                return std::nullopt;
            while (i < n && text[i] == u' ')
                ++i;
            // After the closing quote only blanks may come before the next ";".
            if (i < n && text[i] != u';')
                return std::nullopt;
        } else {
            const qsizetype semi = text.indexOf(u';', i);
            const qsizetype end = semi < 0 ? n : semi;
            value = text.mid(i, end - i).trimmed();
            i = end;
        }
        // A repeated key keeps its first place and spelling but takes the last value:
        // "Port=1;port=2" leaves Port=2.
        out.set(key, value);
    }
    if (out.items_.isEmpty())
        return std::nullopt;
    return out;
}

// A missing key and an empty value both read as empty text; contains() tells them apart.
QString ConnectionString::value(const QString& key) const
{
    for (const auto& [k, v] : items_)
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

bool ConnectionString::contains(const QString& key) const
{
    for (const auto& item : items_)
        if (item.first.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void ConnectionString::set(const QString& key, const QString& value)
{
    for (auto& item : items_)
        if (item.first.compare(key, Qt::CaseInsensitive) == 0) {
            item.second = value;
            return;
        }
    items_.append({key, value});
}

void ConnectionString::remove(const QString& key)
{
    items_.removeIf([&](const auto& item) { return item.first.compare(key, Qt::CaseInsensitive) == 0; });
}

QStringList ConnectionString::keys() const
{
    QStringList out;
    for (const auto& item : items_)
        out << item.first;
    return out;
}

QString ConnectionString::toString() const
{
    QStringList parts;
    for (const auto& [k, v] : items_) {
        QString value = v;
        if (v.contains(u';') || v.contains(u'"') || v.contains(u'\'') || v != v.trimmed()) {
            value.replace(QLatin1String("\""), QLatin1String("\"\""));
            value = u'"' + value + u'"';
        }
        parts << k + u'=' + value;
    }
    return parts.join(u';');
}

bool ConnectionString::integratedSecurity() const
{
    // Any text but "false" and "no" counts as a yes, "SSPI" among them; a blank value counts as
    // not given.
    const QString integrated = value(QStringLiteral("Integrated Security")).trimmed();
    if (!integrated.isEmpty())
        return integrated.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0
               && integrated.compare(QLatin1String("no"), Qt::CaseInsensitive) != 0;
    // A single-file book that names no user is opened as the person who has the file.
    return provider().compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0 && !contains(QStringLiteral("User ID"));
}

} // namespace oledb
