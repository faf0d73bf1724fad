/*
 * Turns column widths and orders into comma-joined numbers and back. Reading starts from usable
 * values, the caller's widths or the identity order, and replaces only what the text gives in
 * valid form, so a damaged text still leaves a complete layout.
 */
#include "program/workview/listlayout.h"

#include <QStringList>

namespace {

QString join(const std::vector<int>& values)
{
    QStringList pieces;
    for (int v : values)
        pieces << QString::number(v);
    return pieces.join(QLatin1Char(','));
}

} // namespace

QString FormatColumnWidths(const std::vector<int>& widths)
{
    return join(widths);
}

void ParseColumnWidths(const QString& text, std::vector<int>& widths)
{
    if (text.isEmpty())
        return;
    const QStringList pieces = text.split(QLatin1Char(','));
    // Widths 100, 50, 60 with the text "80,,-5" become 80, 50, 60.
    for (size_t i = 0; i < widths.size() && qsizetype(i) < pieces.size(); ++i) {
        bool ok = false;
        const int width = pieces[qsizetype(i)].trimmed().toInt(&ok);
        if (ok && width >= 0)
            widths[i] = width;
    }
}

QString FormatColumnOrder(const std::vector<int>& order)
{
    return join(order);
}

std::vector<int> ParseColumnOrder(const QString& text, int count)
{
    std::vector<int> order(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        order[size_t(i)] = i;
    const QStringList pieces = text.split(QLatin1Char(','));
    if (text.isEmpty() || pieces.size() != count)
        return order;
    std::vector<int> read = order;
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        const int index = pieces[i].trimmed().toInt(&ok);
        if (ok && index >= 0 && index < count)
            read[size_t(i)] = index;
    }
    // Filling gaps from the identity can itself repeat a column. For three columns "2,x,0" gives
    // 2, 1, 0 and is kept, but "2,0,x" gives 2, 0, 2 and falls back to 0, 1, 2.
    std::vector<char> seen(size_t(count), 0);
    for (int index : read) {
        if (seen[size_t(index)])
            return order;
        seen[size_t(index)] = 1;
    }
    return read;
}
