/*
 * Looks up a text by id through the source stored in the current context, and builds one from the
 * id when no source is set or the source gives an empty text.
 */
#include "base/foundation/texts.h"

#include "platform/core/context.h"

namespace {

struct TextSourceHook {
    TextSource source;
};

QString sourceText(unsigned id)
{
    if (const TextSource& source = extTextSource())
        return source(id);
    return {};
}

QString standIn(unsigned id)
{
    return QLatin1Char('#') + QString::number(id);
}

} // namespace

TextSource& extTextSource()
{
    return zemState<TextSourceHook>().source;
}

QString extLoadText(unsigned id)
{
    QString text = sourceText(id);
    return text.isEmpty() ? standIn(id) : text;
}

QString extFormatText(unsigned id, const QStringList& args)
{
    const QString pattern = sourceText(id);
    if (pattern.isEmpty())
        return args.isEmpty() ? standIn(id) : standIn(id) + QLatin1String(": ") + args.join(QLatin1String(", "));
    QString out;
    out.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // One digit is read after the "%", so "%10" gives the first argument followed by "0". A
        // number above args.size(), "%0" or a lone "%" is copied unchanged.
        const int number = i + 1 < pattern.size() && pattern[i] == u'%' ? pattern[i + 1].digitValue() : -1;
        if (number >= 1 && number <= args.size()) {
            out += args[number - 1];
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}
