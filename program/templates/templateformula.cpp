/*
 * Turns the short formulas of template rows into script expressions on the operation object. One
 * scan replaces each row reference by a member path and copies other text; a negative line selects
 * the operation's form, any other the form for one line of a row. Errors travel as CTException and
 * become false at the registered hook.
 */
#include "program/templates/templateformula.h"

#include "program/operations/templatescript.h"
#include "program/shell/objecthooks.h"

namespace {

// line < 0: the operation's translation.
QString expand(const QString& formula, long line)
{
    QString out;
    const qsizetype len = formula.size();
    qsizetype i = 0;
    while (i < len) {
        const QChar c = formula[i++];
        if (c == u'$' || c == u'Q' || c == u'T') {
            long n = 0;
            const qsizetype first = i;
            while (i < len && formula[i] >= u'0' && formula[i] <= u'9') {
                n = n * 10 + (formula[i].unicode() - '0');
                // Testing the limit at each digit also keeps n from overflowing on a long number.
                if (n > kMaxTemplateRows)
                    throw CTException(QStringLiteral("row %1 in a formula").arg(formula.mid(first, i - first + 1)));
                ++i;
            }
            // A bare $ or $0 means the sum of the whole operation; Q and T need a row.
            if (n == 0) {
                if (c != u'$')
                    throw CTException(QStringLiteral("%1 without a row number").arg(c));
                out += QStringLiteral("operation.Sum");
            } else if (c == u'T') {
                out += QStringLiteral("operation.TransList(%1).Sum").arg(n);
            } else if (line < 0) {
                out += QStringLiteral("operation.TransList(%1).%2").arg(n).arg(FormulaFieldName(c));
            } else {
                out += QStringLiteral("operation.Trans(%1,%2).%3").arg(n).arg(line + 1).arg(FormulaFieldName(c));
            }
            // The character after a reference is taken as it stands.
            if (i < len)
                out += formula[i++];
        } else if (c == u'[') {
            // Bracketed text is copied without its brackets and not searched for references; an
            // unclosed bracket runs to the end.
            const qsizetype close = formula.indexOf(QLatin1Char(']'), i);
            const qsizetype end = close < 0 ? len : close;
            out += QStringView(formula).mid(i, end - i);
            i = close < 0 ? len : close + 1;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

QString FormulaFieldName(QChar code)
{
    if (code == u'$')
        return QStringLiteral("Sum");
    if (code == u'Q')
        return QStringLiteral("Qty");
    throw CTException(QStringLiteral("no field has the code %1").arg(code));
}

QString ExpandOperationFormula(const QString& formula)
{
    return expand(formula, -1);
}

QString ExpandTransFormula(const QString& formula, long line)
{
    // A negative line becomes the first one, since expand would take it for the operation's form.
    return expand(formula, line < 0 ? 0 : line);
}

void RegisterTemplateFormulas()
{
    if (!FirstRegistration(&RegisterTemplateFormulas))
        return;
    extTemplateHooks().expandFormula = [](const QString& formula, long line, QString& expression) {
        try {
            expression = line < 0 ? ExpandOperationFormula(formula) : ExpandTransFormula(formula, line);
            return true;
        } catch (const CTException&) {
            return false;
        }
    };
}
