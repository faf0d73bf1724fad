#include "program/shell/dbmessages.h"

#include "platform/ui/resources.h"

#include <QStringList>

namespace {

constexpr int kMaxDepth = 3; // a part of a part of a part
constexpr size_t kMaxSplits = 64; // ways to split one text, tried before the best is taken

QString unquote(const QString& line)
{
    QString out;
    for (qsizetype i = 1; i + 1 < line.size(); ++i) {
        QChar c = line[i];
        if (c == u'\\' && i + 2 < line.size()) {
            c = line[++i];
            out += c == u'n' ? QChar(u'\n') : c == u't' ? QChar(u'\t') : c;
        } else {
            out += c;
        }
    }
    return out;
}

// A source split at its markers: literal texts around the marker numbers.
struct Pattern {
    QStringList literals; // one more than markers
    std::vector<int> markers;
};

Pattern patternOf(const QString& source)
{
    Pattern p;
    QString literal;
    for (qsizetype i = 0; i < source.size(); ++i) {
        if (source[i] == u'%' && i + 1 < source.size() && source[i + 1].isDigit() && source[i + 1] != u'0') {
            p.literals << literal;
            literal.clear();
            p.markers.push_back(source[++i].digitValue());
        } else {
            literal += source[i];
        }
    }
    p.literals << literal;
    return p;
}

// Every way the text splits into the pattern's parts (each part at least one character).
void splits(const Pattern& p, const QString& text, int marker, qsizetype pos, QStringList& parts,
            std::vector<QStringList>& found)
{
    if (found.size() >= kMaxSplits)
        return;
    const QString& after = p.literals[marker + 1];
    if (marker + 1 == int(p.literals.size()) - 1) {
        // The last part runs to where the closing literal begins, which must end the text.
        if (text.size() - after.size() > pos && text.endsWith(after)) {
            parts << text.mid(pos, text.size() - after.size() - pos);
            found.push_back(parts);
            parts.removeLast();
        }
        return;
    }
    for (qsizetype at = text.indexOf(after, pos + 1); at >= 0; at = text.indexOf(after, at + 1)) {
        parts << text.mid(pos, at - pos);
        splits(p, text, marker + 1, at + after.size(), parts, found);
        parts.removeLast();
    }
}

QString translate(const DbMessageCatalogue& catalogue, const QString& text, int depth, bool* known);

// The number of characters of the source outside its markers: the more of a text an entry words
// itself, the more specific it is.
qsizetype literalSize(const Pattern& p)
{
    qsizetype size = 0;
    for (const QString& literal : p.literals)
        size += literal.size();
    return size;
}

QString translateLine(const DbMessageCatalogue& catalogue, const QString& line, int depth, bool* known)
{
    *known = false;
    if (line.isEmpty() || depth > kMaxDepth)
        return line;
    // Of the entries that fit, the most specific wins wherever it stands in the catalogue: "%1 is
    // not a date." must not take a text that an entry of its own words whole.
    const Pattern* bestPattern = nullptr;
    const QString* bestTarget = nullptr;
    QStringList bestParts;
    std::vector<Pattern> patterns;
    patterns.reserve(catalogue.size());
    for (const auto& [source, target] : catalogue) {
        patterns.push_back(patternOf(source));
        const Pattern& p = patterns.back();
        if (p.markers.empty()) {
            if (line == source) {
                *known = true;
                return target;
            }
            continue;
        }
        if (!line.startsWith(p.literals.front()) || (bestPattern && literalSize(p) <= literalSize(*bestPattern)))
            continue;
        std::vector<QStringList> found;
        QStringList parts;
        splits(p, line, 0, p.literals.front().size(), parts, found);
        int bestScore = -1;
        QStringList best;
        for (const QStringList& candidate : found) {
            int score = 0;
            QStringList translated;
            for (const QString& part : candidate) {
                bool partKnown = false;
                translated << translate(catalogue, part, depth + 1, &partKnown);
                bool number = false;
                part.toLongLong(&number);
                score += partKnown ? 2 : number ? 1 : 0;
            }
            if (score > bestScore) {
                bestScore = score;
                best = translated;
            }
        }
        if (bestScore < 0)
            continue;
        bestPattern = &p;
        bestTarget = &target;
        bestParts = best;
    }
    if (!bestPattern)
        return line;
    QString out;
    const QString& target = *bestTarget;
    for (qsizetype i = 0; i < target.size(); ++i) {
        if (target[i] == u'%' && i + 1 < target.size() && target[i + 1].isDigit()) {
            const int n = target[++i].digitValue();
            for (size_t k = 0; k < bestPattern->markers.size(); ++k)
                if (bestPattern->markers[k] == n)
                    out += bestParts.value(qsizetype(k));
        } else {
            out += target[i];
        }
    }
    *known = true;
    return out;
}

QString translate(const DbMessageCatalogue& catalogue, const QString& text, int depth, bool* known)
{
    // A whole text first (an entry may span lines), then line by line.
    QString whole = translateLine(catalogue, text, depth, known);
    if (*known || !text.contains(u'\n'))
        return whole;
    QStringList lines = text.split(u'\n');
    for (QString& line : lines) {
        bool lineKnown = false;
        line = translateLine(catalogue, line, depth, &lineKnown);
        *known = *known || lineKnown;
    }
    return lines.join(u'\n');
}

} // namespace

DbMessageCatalogue ParseDbMessageCatalogue(const QString& text)
{
    DbMessageCatalogue catalogue;
    QString source;
    bool haveSource = false;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (!line.startsWith(u'"') || line.size() < 2 || !line.endsWith(u'"'))
            continue;
        if (haveSource)
            catalogue.emplace_back(source, unquote(line));
        else
            source = unquote(line);
        haveSource = !haveSource;
    }
    return catalogue;
}

QString TranslateDbMessage(const DbMessageCatalogue& catalogue, const QString& text)
{
    bool known = false;
    return translate(catalogue, text, 0, &known);
}

QString TranslateDbMessage(const QString& text)
{
    const auto file = CResources::LoadFile(QStringLiteral("dbmessages.txt"));
    if (!file)
        return text;
    return TranslateDbMessage(ParseDbMessageCatalogue(QString::fromUtf8(*file)), text);
}
