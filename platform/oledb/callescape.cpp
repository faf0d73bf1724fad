/*
 * Parses stored procedure calls in call-escape syntax and remembers the successful parses.
 * ParseCallText() walks the text once, from left to right, with a Scanner that skips blanks before
 * each token, and gives up at the first part that does not fit. ParsedCallText() puts a
 * process-wide cache, guarded by a mutex, in front of it.
 */
#include "platform/oledb/callescape.h"

#include <QHash>
#include <QMutex>
#include <memory>

namespace oledb {

namespace {

class Scanner {
public:
    explicit Scanner(QStringView t) : t_(t) {}
    void blanks()
    {
        while (i_ < t_.size() && t_[i_].isSpace())
            ++i_;
    }
    bool eat(QChar c)
    {
        blanks();
        if (i_ < t_.size() && t_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    bool word(QLatin1String w)
    {
        blanks();
        if (t_.mid(i_).startsWith(w, Qt::CaseInsensitive)) {
            const qsizetype end = i_ + w.size();
            // The keyword must end here: "callx" is not "call".
            if (end < t_.size() && (t_[end].isLetterOrNumber() || t_[end] == u'_'))
                return false;
            i_ = end;
            return true;
        }
        return false;
    }
    QString name()
    {
        blanks();
        const qsizetype start = i_;
        // Dots belong to the name, so "dbo.p" is read as one name.
        while (i_ < t_.size() && (t_[i_].isLetterOrNumber() || t_[i_] == u'_' || t_[i_] == u'.'))
            ++i_;
        return t_.mid(start, i_ - start).toString();
    }
    // "?" separated by ","; -1 when malformed.
    int markers()
    {
        blanks();
        if (i_ >= t_.size() || t_[i_] != u'?')
            return 0;
        int n = 0;
        do {
            // After a comma another marker must follow, so "?," is malformed.
            if (!eat(u'?'))
                return -1;
            ++n;
        } while (eat(u','));
        return n;
    }
    bool atEnd()
    {
        blanks();
        return i_ >= t_.size();
    }

private:
    QStringView t_;
    qsizetype i_ = 0;
};

} // namespace

std::optional<CallText> ParseCallText(QStringView text)
{
    Scanner s(text);
    CallText out;
    if (!s.eat(u'{'))
        return std::nullopt;
    if (s.eat(u'?')) {
        if (!s.eat(u'='))
            return std::nullopt;
        out.returnsValue = true;
    }
    if (!s.word(QLatin1String("call")))
        return std::nullopt;
    out.procedure = s.name();
    if (out.procedure.isEmpty() || out.procedure[0].isDigit())
        return std::nullopt;
    int inner = 0;
    if (s.eat(u'(')) {
        inner = s.markers();
        if (inner < 0 || !s.eat(u')'))
            return std::nullopt;
    }
    if (!s.eat(u'}'))
        return std::nullopt;
    const int outer = s.markers();
    // Markers may stand inside the braces or behind them, not in both places. "{? = call p} ?, ?"
    // gives inner 0 and outer 2: two markers, three parameters.
    if (outer < 0 || !s.atEnd() || (inner > 0 && outer > 0))
        return std::nullopt;
    out.markers = inner + outer;
    return out;
}

const CallText* ParsedCallText(const QString& text)
{
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const CallText>> cache;
    QMutexLocker lock(&mutex);
    auto it = cache.constFind(text);
    if (it != cache.constEnd())
        return it->get();
    auto parsed = ParseCallText(text);
    // Failures are not stored, so a malformed text is parsed again each time.
    if (!parsed)
        return nullptr;
    auto stored = std::make_shared<const CallText>(*parsed);
    cache.insert(text, stored);
    // The pointer stays valid because entries are not removed, and a growing table moves the
    // shared pointers, not the CallText.
    return stored.get();
}

} // namespace oledb
