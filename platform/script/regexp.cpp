/*
 * Gives scripts a regular expression object on top of QRegularExpression. The object holds a
 * pattern text and three flags, and Test, Execute and Replace compile them afresh on every call
 * into a Pattern, then run it over a Subject, a checked copy of the text. Execute wraps its
 * matches in match objects inside a read-only list, and the groups of a match come out through the
 * same list class. Replace builds its text in one pass instead. Scripts reach all of this by
 * member number: memberTable pairs names with numbers and invokeMember acts on them, raising
 * script errors for a wrong member, argument count, index or pattern.
 */
#include "platform/script/regexp.h"

#include "platform/com/enumerators.h"
#include "platform/core/olevariant.h"
#include "platform/script/dispatch.h"
#include "platform/script/errors.h"
#include "platform/script/value.h"

#include <QRegularExpression>
#include <optional>
#include <vector>

namespace vbs {

namespace {

// Member numbers shared by the three object classes below. 0 is the automation number of a default
// member (DISPID_VALUE), so IdItem is what an object used without a member name answers to: the
// element of a list, the value of a match, the pattern of the expression object.
enum {
    IdItem = 0,
    IdCount = 1,
    IdValue = 2,
    IdFirstIndex,
    IdLength,
    IdSubMatches,
    IdPattern,
    IdGlobal,
    IdIgnoreCase,
    IdMultiline,
    IdTest,
    IdReplace,
    IdExecute
};

// flags is a bit mask, so either kind of assignment (plain or by reference) counts as a put.
bool isPut(WORD flags)
{
    return flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
}

// An argument as the object's text parameters take it: a Boolean is its number ("-1", "0"),
// as an automation conversion to text gives it, not the language's "True".
QString textArg(const VARIANT& v)
{
    // Dereferenced before the type test: a Boolean passed by reference carries another vt and
    // would otherwise miss the branch for "-1" and "0".
    const VARIANT& d = deref(v);
    if (d.vt == VT_BOOL)
        return d.boolVal ? QStringLiteral("-1") : QStringLiteral("0");
    return toStr(d);
}

// The pattern in the matcher's syntax: \uXXXX (a character by its code) becomes \x{XXXX}; a \u
// without four hex digits is the letter u. Everything else passes as written.
QString matcherPattern(const QString& pattern)
{
    QString out;
    out.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        QChar c = pattern.at(i);
        // A backslash that ends the pattern has no partner and is copied alone, leaving the
        // matcher to judge it.
        if (c != u'\\' || i + 1 >= pattern.size()) {
            out += c;
            continue;
        }
        QChar n = pattern.at(i + 1);
        if (n != u'u') {
            out += c;
            out += n;
            ++i;
            continue;
        }
        bool hex = i + 5 < pattern.size(); // room for the four digits
        for (qsizetype k = i + 2; hex && k < i + 6; ++k) {
            char16_t d = pattern.at(k).unicode();
            hex = (d >= u'0' && d <= u'9') || (d >= u'a' && d <= u'f') || (d >= u'A' && d <= u'F');
        }
        if (hex) {
            out += QStringLiteral("\\x{");
            out += QStringView(pattern).mid(i + 2, 4);
            out += u'}';
            i += 5;
        } else {
            out += u'u';
            ++i;
        }
    }
    return out;
}

// A compiled pattern. The compiled (JIT) matcher keeps its backtracking on a stack of a fixed
// size, which a repetition over a long text (a list of 50,000 numbers) overflows; such a match
// is run again by the interpreting matcher, which keeps its backtracking on the heap: a long
// subject costs memory in proportion, never the machine's stack.
class Pattern {
public:
    Pattern(const QString& pattern, QRegularExpression::PatternOptions options)
        : m_fast(pattern, options), m_pattern(pattern), m_options(options)
    {
        // A bad pattern surfaces here, when a method compiles it, and not when the script assigns
        // the Pattern property. After this check captureCount is a real count and not the -1 of an
        // invalid expression.
        if (!m_fast.isValid())
            throwError(ErrRegExpSyntax);
    }

    int captureCount() const { return m_fast.captureCount(); }

    // The first match at or after pos. A match that still gives up (a backtracking limit) is
    // an error: answering "no match" would be a wrong answer.
    QRegularExpressionMatch match(const QString& text, qsizetype pos) const
    {
        constexpr auto kind = QRegularExpression::NormalMatch;
        // Switches off the matcher's own UTF-16 check, so text must already be valid UTF-16.
        // Subject guarantees that; call this through Subject::match rather than with raw script
        // text.
        constexpr auto options = QRegularExpression::DontCheckSubjectStringMatchOption;
        QRegularExpressionMatch m = m_fast.match(text, pos, kind, options);
        // isValid is about whether the match ran to an answer, not about whether it found
        // something: an ordinary "no match" is valid and returns here.
        if (m.isValid())
            return m;
        // Built on the first failure and kept for later calls, which is why it is mutable in a
        // const method. The (*NO_JIT) verb is recognised only at the very start of a pattern, so
        // it must stay in front of m_pattern.
        if (!m_interpreted)
            m_interpreted.emplace(QStringLiteral("(*NO_JIT)") + m_pattern, m_options);
        m = m_interpreted->match(text, pos, kind, options);
        if (!m.isValid())
            throwError(ErrOutOfStack);
        return m;
    }

private:
    QRegularExpression m_fast;
    mutable std::optional<QRegularExpression> m_interpreted;
    QString m_pattern;
    QRegularExpression::PatternOptions m_options;
};

// The text a pattern runs over. Its UTF-16 is checked once here, with every lone surrogate
// read as U+FFFD (one unit for one, so positions stay those of the text), so that each match
// need not check the whole text again: a global Replace or Execute stays linear.
class Subject {
public:
    explicit Subject(const QString& text) : m_text(text)
    {
        // A high surrogate followed by a low one is a proper pair and is stepped over whole; any
        // other surrogate is replaced. The reads use at(), so the copy goes on sharing its data
        // with the caller's string until a replacement is really needed.
        for (qsizetype i = 0; i < m_text.size(); ++i) {
            char16_t c = m_text.at(i).unicode();
            if (QChar::isHighSurrogate(c) && i + 1 < m_text.size() && QChar::isLowSurrogate(m_text.at(i + 1).unicode()))
                ++i;
            else if (QChar::isSurrogate(c))
                m_text[i] = QChar::ReplacementCharacter;
        }
    }

    // The first match at or after pos.
    QRegularExpressionMatch match(const Pattern& pattern, qsizetype pos) const { return pattern.match(m_text, pos); }

    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// A read-only list of values: Count, Item (default) and For Each.
class ValueList : public NativeObject {
public:
    // name is what the script sees as the type name; the class serves both as the collection of
    // matches and as the groups of one match.
    ValueList(QString name, std::vector<COleVariant> items) : m_name(std::move(name)), m_items(std::move(items)) {}
    QString typeName() const override { return m_name; }

protected:
    const std::vector<Member>& memberTable() const override
    {
        static const std::vector<Member> t = {{"Item", IdItem}, {"Count", IdCount}, {"_NewEnum", DISPID_NEWENUM}};
        return t;
    }
    void invokeMember(DISPID id, WORD flags, VARIANT* args, int argc, VARIANT& result) override
    {
        if (isPut(flags))
            throwError(ErrNoSuchMember);
        switch (id) {
        case IdItem: {
            expectArgs(argc, 1, 1);
            LONG i = toLong(args[0]);
            // Indexes count from 0: a list of 3 takes 0 to 2, and an empty list refuses every
            // index.
            if (i < 0 || i >= static_cast<LONG>(m_items.size()))
                throwError(ErrInvalidCall);
            vassign(result, m_items[i]);
            return;
        }
        case IdCount:
            expectArgs(argc, 0, 0);
            setI4(result, static_cast<LONG>(m_items.size()));
            return;
        case DISPID_NEWENUM: {
            IEnumVARIANT* e = CreateVariantEnumerator(m_items);
            // result is emptied before its fields are set by hand, since a plain overwrite would
            // lose track of a value it held. The enumerator's reference passes to result.
            vclear(result);
            result.vt = VT_UNKNOWN;
            result.punkVal = e;
            return;
        }
        default: throwError(ErrNoSuchMember);
        }
    }

private:
    QString m_name;
    std::vector<COleVariant> m_items;
};

// One match as a fixed snapshot: text, position and groups are stored at creation, so later
// changes to the expression object do not affect it.
class MatchObject : public NativeObject {
public:
    MatchObject(QString value, int first, std::vector<COleVariant> subs)
        : m_value(std::move(value)), m_first(first), m_subs(std::move(subs))
    {}
    QString typeName() const override { return QStringLiteral("IMatch2"); }

protected:
    const std::vector<Member>& memberTable() const override
    {
        static const std::vector<Member> t = {{"Value", IdValue},
                                              {"FirstIndex", IdFirstIndex},
                                              {"Length", IdLength},
                                              {"SubMatches", IdSubMatches}};
        return t;
    }
    void invokeMember(DISPID id, WORD flags, VARIANT*, int argc, VARIANT& result) override
    {
        if (isPut(flags))
            throwError(ErrNoSuchMember);
        expectArgs(argc, 0, 0);
        switch (id) {
        case IdItem:
        case IdValue: setStr(result, m_value); return;
        case IdFirstIndex: setI4(result, m_first); return;
        // Counted in UTF-16 units, like FirstIndex: a character outside the basic plane adds 2.
        case IdLength: setI4(result, static_cast<LONG>(m_value.size())); return;
        case IdSubMatches: {
            vclear(result);
            result.vt = VT_DISPATCH;
            // Every read of SubMatches makes a new list from a copy of m_subs, so the list a
            // script holds can outlive the match.
            result.pdispVal = new ValueList(QStringLiteral("ISubMatches"), m_subs);
            return;
        }
        default: throwError(ErrNoSuchMember);
        }
    }

private:
    QString m_value;
    int m_first;
    std::vector<COleVariant> m_subs;
};

// Holds settings alone and no compiled state, so a change of Pattern or a flag takes effect at the
// next Test, Execute or Replace with nothing to invalidate.
class RegExpObject : public NativeObject {
public:
    QString typeName() const override { return QStringLiteral("IRegExp2"); }

protected:
    const std::vector<Member>& memberTable() const override
    {
        static const std::vector<Member> t = {
            {"Pattern", IdPattern}, {"Global", IdGlobal},   {"IgnoreCase", IdIgnoreCase}, {"Multiline", IdMultiline},
            {"Test", IdTest},       {"Replace", IdReplace}, {"Execute", IdExecute}};
        return t;
    }

    void invokeMember(DISPID id, WORD flags, VARIANT* args, int argc, VARIANT& result) override
    {
        // Shared get and put of the three flags. The put branch leaves result untouched.
        auto boolProp = [&](bool& field) {
            if (isPut(flags)) {
                expectArgs(argc, 1, 1);
                field = toBool(args[0]);
            } else {
                expectArgs(argc, 0, 0);
                setBool(result, field);
            }
        };
        switch (id) {
        case IdItem:
        case IdPattern:
            if (isPut(flags)) {
                expectArgs(argc, 1, 1);
                m_pattern = textArg(args[0]);
            } else {
                expectArgs(argc, 0, 0);
                setStr(result, m_pattern);
            }
            return;
        case IdGlobal: boolProp(m_global); return;
        case IdIgnoreCase: boolProp(m_ignoreCase); return;
        case IdMultiline: boolProp(m_multiline); return;
        case IdTest: {
            expectArgs(argc, 1, 1);
            // One match from the start answers the question, so Global plays no part here.
            setBool(result, Subject(textArg(args[0])).match(compiled(), 0).hasMatch());
            return;
        }
        case IdExecute: {
            expectArgs(argc, 1, 1);
            execute(textArg(args[0]), result);
            return;
        }
        case IdReplace: {
            expectArgs(argc, 2, 2);
            setStr(result, replace(textArg(args[0]), textArg(args[1])));
            return;
        }
        default: throwError(ErrNoSuchMember);
        }
    }

private:
    Pattern compiled() const
    {
        QRegularExpression::PatternOptions opts = QRegularExpression::NoPatternOption;
        if (m_ignoreCase)
            opts |= QRegularExpression::CaseInsensitiveOption;
        // Lets ^ and $ match at line breaks inside the text as well as at its two ends.
        if (m_multiline)
            opts |= QRegularExpression::MultilineOption;
        return Pattern(matcherPattern(m_pattern), opts);
    }

    // Fills result with a list in every case that does not throw: no match gives an empty list,
    // and without Global it holds at most one.
    void execute(const QString& text, VARIANT& result)
    {
        Pattern re = compiled();
        Subject subject(text);
        std::vector<COleVariant> matches;
        int pos = 0;
        // pos may equal the text size, because an empty match is possible at the very end.
        while (pos <= text.size()) {
            QRegularExpressionMatch m = subject.match(re, pos);
            if (!m.hasMatch())
                break;
            std::vector<COleVariant> subs;
            // Runs over the groups of the pattern, not those of this match, so SubMatches has the
            // same length for every match and a group keeps its index: group 1 is item 0.
            for (int i = 1; i <= re.captureCount(); ++i) {
                if (m.capturedStart(i) < 0)
                    subs.emplace_back(); // a group that took no part is Empty
                else
                    subs.emplace_back(m.captured(i));
            }
            auto* mo = new MatchObject(m.captured(0), static_cast<int>(m.capturedStart(0)), std::move(subs));
            VARIANT v;
            v.vt = VT_DISPATCH;
            v.pdispVal = mo;
            matches.emplace_back(v);
            // Gives up the reference held since new; the entry in matches keeps the object alive
            // from here on.
            mo->Release();
            if (!m_global)
                break;
            // An empty match moves on by one, or the same place would match for ever. With x* on
            // "a", the empty matches at 0 and 1 set pos to 1 and then 2, which ends the loop with
            // two matches.
            pos = m.capturedEnd(0) > m.capturedStart(0) ? static_cast<int>(m.capturedEnd(0))
                                                        : static_cast<int>(m.capturedEnd(0)) + 1;
        }
        vclear(result);
        result.vt = VT_DISPATCH;
        result.pdispVal = new ValueList(QStringLiteral("IMatchCollection2"), std::move(matches));
    }

    // last marks how much of text is already dealt with in out, and pos is where the next search
    // starts. Subject keeps positions unchanged, so offsets from a match can be used on text
    // directly.
    QString replace(const QString& text, const QString& with)
    {
        Pattern re = compiled();
        Subject subject(text);
        QString out;
        int pos = 0, last = 0;
        while (pos <= text.size()) {
            QRegularExpressionMatch m = subject.match(re, pos);
            if (!m.hasMatch())
                break;
            int start = static_cast<int>(m.capturedStart(0)), end = static_cast<int>(m.capturedEnd(0));
            out += QStringView(text).mid(last, start - last);
            // $1..$99, $& the match, $` before it, $' after it, $$ a dollar sign.
            for (int i = 0; i < with.size(); ++i) {
                QChar c = with.at(i);
                // A dollar sign at the very end of the replacement has nothing to introduce and
                // stays literal.
                if (c != u'$' || i + 1 >= with.size()) {
                    out += c;
                    continue;
                }
                QChar n = with.at(i + 1);
                if (n == u'$') {
                    out += u'$';
                    ++i;
                } else if (n == u'&') {
                    out += m.captured(0);
                    ++i;
                } else if (n == u'`') {
                    out += text.left(start);
                    ++i;
                } else if (n == u'\'') {
                    out += text.mid(end);
                    ++i;
                } else if (n.isDigit()) {
                    int g = n.digitValue();
                    int used = 1;
                    // A second digit is taken only if that group exists. With 12 groups $12 is
                    // group 12; with 3 groups 12 is too large, so it is group 1 followed by the
                    // character 2.
                    if (i + 2 < with.size() && with.at(i + 2).isDigit()
                        && g * 10 + with.at(i + 2).digitValue() <= re.captureCount()) {
                        g = g * 10 + with.at(i + 2).digitValue();
                        used = 2;
                    }
                    if (g >= 1 && g <= re.captureCount()) {
                        out += m.captured(g);
                        i += used;
                    } else {
                        // No such group ($0, or $5 with 3 groups): the dollar sign goes out as
                        // text and the digits follow as ordinary characters in later turns of the
                        // loop.
                        out += c;
                    }
                } else {
                    out += c;
                }
            }
            // Set before the Global test, so that after a single replacement the tail copy below
            // starts right behind the match.
            last = end;
            if (!m_global)
                break;
            // After an empty match the next character is copied here and skipped by the search. An
            // empty pattern on "ab" with "-" gives "-a", then "-b", then a last "-" at the end:
            // "-a-b-".
            if (end == start) {
                if (end < text.size())
                    out += text.at(end);
                last = end + 1;
                pos = end + 1;
            } else {
                pos = end;
            }
        }
        // After an empty match at the end, last is one past the text size, so this test also
        // guards the copy.
        if (last < text.size())
            out += QStringView(text).mid(last);
        return out;
    }

    // A new object starts with an empty pattern and all flags off: first match only, case
    // significant, ^ and $ for the whole text.
    QString m_pattern;
    bool m_global = false;
    bool m_ignoreCase = false;
    bool m_multiline = false;
};

} // namespace

// The new object's first reference goes to the caller, who must release it.
IDispatch* createRegExp(Vm&)
{
    return new RegExpObject();
}

} // namespace vbs
