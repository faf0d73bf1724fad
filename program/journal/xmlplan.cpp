/*
 * Turns the XML text of an import file into a flat list of steps without touching any operation.
 * ReadTransactionsPlan refuses a file that is too large and gives the rest to PlanReader, which
 * pulls tokens from a QXmlStreamReader. The bytes reach that reader through AttributeGuard, which
 * can cut the input short. Root, container and transactions are read in that order, and each
 * method leaves the stream where the next one expects it. The first fault is kept, and a fault or
 * a stop empties the steps, so the caller gets the complete list or none.
 */
#include "program/journal/xmlplan.h"

#include <QIODevice>
#include <QXmlStreamReader>

#include <limits>

namespace {

const QString kProducer = QStringLiteral("salvex7");
constexpr qint64 kProgressStep = 64 * 1024;

// ASCII digits only: QChar::isDigit also accepts the digits of other scripts, for which
// subtracting '0' would give a wrong value.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// Passes the file's bytes to the XML reader and counts the attributes of each tag on the way:
// the reader checks every attribute of an element against all the others, so that an element
// with a huge number of them would hold the program for minutes before the reader returns it.
// A tag past the limit ends the input there, with the fault.
class AttributeGuard : public QIODevice {
public:
    explicit AttributeGuard(QIODevice& in) : m_in(in) { open(QIODevice::ReadOnly); }

    // Each byte passes readData once and in order, which the scan relies on, as its state carries
    // over from block to block. A tag split between two reads is still counted whole.
    bool isSequential() const override { return true; }
    bool Tripped() const { return m_tripped; }
    qint64 Line() const { return m_line; }

protected:
    qint64 readData(char* data, qint64 size) override
    {
        if (m_tripped)
            return -1;
        const qint64 n = m_in.read(data, size);
        if (n <= 0)
            return n;
        // The whole block is scanned before the reader gets it, so the block in which the limit is
        // passed is withheld entirely.
        for (qint64 i = 0; i < n; ++i)
            if (!scan(data[i])) {
                m_tripped = true;
                return -1;
            }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    // The scan knows just enough XML to tell the '=' of an attribute from one in text, a quoted
    // value, a comment or a CDATA section.
    enum State { Text, Open, Bang, Tag, Quoted, Comment, CData, Declaration, Instruction };

    bool scan(char c)
    {
        if (c == '\n')
            ++m_line;
        switch (m_state) {
        case Text:
            if (c == '<')
                m_state = Open;
            break;
        case Open:
            // The count starts afresh at each '<'. The character after it only picks the state: in
            // "</a>" the '/' leads to Tag and the '>' back to Text.
            m_attributes = 0;
            m_state = c == '!' ? Bang : c == '?' ? Instruction : Tag;
            break;
        case Bang:
            m_state = c == '-' ? Comment : c == '[' ? CData : Declaration;
            m_tail = 0;
            break;
        case Tag:
            if (c == '"' || c == '\'') {
                // The opening quote is remembered because the other kind may stand inside the
                // value, as in "it's".
                m_quote = c;
                m_state = Quoted;
            } else if (c == '=') {
                // Outside quotes an attribute has exactly one '=', so a="x=1" b="2" counts as 2. A
                // tag with exactly the limit still passes.
                if (++m_attributes > kXmlImportMaxAttributes)
                    return false;
            } else if (c == '>') {
                m_state = Text;
            }
            break;
        case Quoted:
            if (c == m_quote)
                m_state = Tag;
            break;
        case Comment: // ends with "-->"
        case CData: // ends with "]]>"
        case Instruction: { // ends with "?>"
            const char mark = m_state == Comment ? '-' : m_state == CData ? ']' : '?';
            const int needed = m_state == Instruction ? 1 : 2;
            if (c == '>' && m_tail >= needed)
                m_state = Text;
            // Counts the unbroken run of marks, so "--->" with a run of 3 ends a comment too. The
            // closing '>' sets the run back to 0, which an instruction relies on, as it is entered
            // without a reset.
            m_tail = c == mark ? m_tail + 1 : 0;
            break;
        }
        case Declaration: // a document type: the reader refuses it, the scan only passes it
            if (c == '>')
                m_state = Text;
            break;
        }
        return true;
    }

    QIODevice& m_in;
    State m_state = Text;
    char m_quote = 0;
    int m_attributes = 0;
    int m_tail = 0;
    qint64 m_line = 1;
    bool m_tripped = false;
};

// Reads the file's tree with the producer's layout: the root names the producer, its first
// child node holds the transactions, each with its accounts and sum.
class PlanReader {
public:
    PlanReader(QIODevice& in, const std::function<bool(qint64)>& progress)
        : m_in(in), m_guard(in), m_xml(&m_guard), m_progress(progress)
    {}

    // Serves for one call, since finish moves the plan out.
    XmlImportPlan Read()
    {
        if (!readRoot() || !readContainer())
            return finish();
        while (next()) {
            if (m_xml.isEndElement())
                break; // the container ends
            if (m_xml.isStartElement()) {
                // Both readTransaction and skip consume their element up to its end tag, so an end
                // tag seen by this loop can only be the container's.
                if (m_xml.name() == QLatin1String("transaction") ? !readTransaction() : !skip())
                    return finish();
            }
        }
        // The rest of the file must be well formed too.
        while (next()) {
        }
        return finish();
    }

private:
    // The next token; false at the end, on an error or when stopped.
    bool next()
    {
        // With the failure tested here, the reading loops end by themselves once a fault has been
        // recorded.
        if (m_failed || m_xml.atEnd())
            return false;
        m_xml.readNext();
        if (m_xml.hasError())
            return false;
        if (m_xml.isDTD())
            return fail(IDS_XML_DOCTYPE);
        // Measured on the file itself, because the guard is sequential and its own pos() stays 0.
        // The callback runs after at least 65536 further bytes have been taken from the file.
        if (m_progress && m_in.pos() - m_reported >= kProgressStep) {
            m_reported = m_in.pos();
            if (!m_progress(m_reported)) {
                m_stopped = true;
                return false;
            }
        }
        return !m_xml.atEnd();
    }
    bool fail(unsigned message, const QStringList& args = {}, qint64 line = 0)
    {
        // Only the first fault is kept, as later ones tend to follow from it. The result is false
        // so that callers can return the call directly.
        if (!m_failed)
            m_plan.fault = XmlImportFault{message, args, line ? line : m_xml.lineNumber()};
        m_failed = true;
        return false;
    }
    // Must be called while the reader still stands on the element, whose name goes into the
    // message.
    bool missing(const QString& attribute) { return fail(IDS_XML_NO_ATTRIBUTE, {attribute, m_xml.name().toString()}); }
    XmlImportPlan finish()
    {
        // Tested before the reader's own error: cutting the input makes the reader complain of a
        // premature end, which would hide the real cause. The guard's line is used because the
        // reader has not got that far.
        if (!m_failed && !m_stopped && m_guard.Tripped())
            fail(IDS_XML_ATTRIBUTES, {QString::number(kXmlImportMaxAttributes)}, m_guard.Line());
        if (!m_failed && !m_stopped && m_xml.hasError())
            fail(IDS_XML_NOT_XML, {m_xml.errorString()});
        // A stop records no fault here, which lets the caller tell a cancelled reading from a
        // failed one.
        m_plan.ok = !m_failed && !m_stopped && m_haveRoot;
        if (!m_plan.ok)
            m_plan.steps.clear();
        return std::move(m_plan);
    }
    // Skips the element just started, with all it holds.
    bool skip()
    {
        // An empty element such as <b/> gives a start and an end token, so <a><b/></a> takes the
        // depth through 1, 2, 1 and 0.
        for (int depth = 1; depth > 0;) {
            if (!next())
                return false;
            if (m_xml.isStartElement())
                ++depth;
            else if (m_xml.isEndElement())
                --depth;
        }
        return true;
    }
    bool readRoot()
    {
        while (next())
            if (m_xml.isStartElement()) {
                m_haveRoot = true;
                const QXmlStreamAttributes attributes = m_xml.attributes();
                if (!attributes.hasAttribute(QLatin1String("source-application")))
                    return missing(QStringLiteral("source-application"));
                // Another producer is no fault: the plan stays good and merely carries no steps.
                m_plan.foreign = attributes.value(QLatin1String("source-application")) != kProducer;
                return true;
            }
        if (!m_failed && !m_xml.hasError() && !m_guard.Tripped())
            fail(IDS_XML_NOT_XML, {QStringLiteral("no root element")});
        return false;
    }
    // The root's first child node is the container, whatever it is; white space between elements
    // is no node. Only an element holds transactions. A file of another program stops here, read
    // through for its well-formedness only.
    bool readContainer()
    {
        while (next()) {
            // White space written as a CDATA section does count as a node, and so takes the
            // container's place.
            if (m_xml.isCharacters() && m_xml.isWhitespace() && !m_xml.isCDATA())
                continue;
            if (m_xml.isEndElement())
                return fail(IDS_XML_NOT_XML, {QStringLiteral("the root element is empty")});
            if (m_xml.isStartElement() && !m_plan.foreign)
                return true;
            // Not an element (a comment, a text) or another program's file: nothing to import.
            while (next()) {
            }
            // False without a fault: Read then goes straight to finish, which returns a good plan
            // without steps if the rest was well formed.
            return false;
        }
        return false;
    }
    bool readTransaction()
    {
        const QXmlStreamAttributes attributes = m_xml.attributes();
        if (!attributes.hasAttribute(QLatin1String("no")))
            return missing(QStringLiteral("no"));
        const QString text = attributes.value(QLatin1String("no")).toString();
        long number = 0;
        // The parser accepts a sign, so "0" and "-3" are valid numbers to it and are refused here.
        if (!XmlTransactionNumber(text, number) || number < 1)
            return fail(IDS_XML_BAD_NUMBER, {text});
        while (next()) {
            if (m_xml.isEndElement())
                return true;
            if (!m_xml.isStartElement())
                continue;
            // A view into the reader's data that holds until the next token is read, so it must
            // not be used after skip.
            const QStringView name = m_xml.name();
            const bool account = name == QLatin1String("db") || name == QLatin1String("cr");
            if (account || name == QLatin1String("value")) {
                XmlImportStep step;
                // The file counts transactions from 1 and the steps from 0: no="1" becomes 0.
                step.transaction = number - 1;
                const QXmlStreamAttributes values = m_xml.attributes();
                if (account) {
                    if (!values.hasAttribute(QLatin1String("code")))
                        return missing(QStringLiteral("code"));
                    step.kind = name == QLatin1String("db") ? XmlImportStep::Debit : XmlImportStep::Credit;
                    step.code = values.value(QLatin1String("code")).toString();
                    m_plan.steps.push_back(std::move(step));
                } else if (values.hasAttribute(QLatin1String("sum"))) {
                    // A value element without a sum is passed over, whereas an account without a
                    // code is a fault.
                    const QString sum = values.value(QLatin1String("sum")).toString();
                    step.kind = XmlImportStep::Sum;
                    if (!XmlSum(sum, step.sum))
                        return fail(IDS_XML_BAD_SUM, {sum});
                    m_plan.steps.push_back(std::move(step));
                }
            }
            // Runs for the recognised elements too; otherwise their end tag would be taken for the
            // end of the transaction.
            if (!skip())
                return false;
        }
        return false;
    }

    QIODevice& m_in;
    AttributeGuard m_guard;
    QXmlStreamReader m_xml;
    const std::function<bool(qint64)>& m_progress;
    XmlImportPlan m_plan;
    qint64 m_reported = 0;
    bool m_failed = false, m_stopped = false, m_haveRoot = false;
};

} // namespace

// Blanks are accepted in front but not behind: " +12" gives 12, "12 " is refused. On failure the
// number is left untouched.
bool XmlTransactionNumber(const QString& text, long& number)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    const qsizetype first = i;
    qint64 value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > kXmlImportMaxTransactions)
            return false;
    }
    if (i == first || i != text.size())
        return false;
    number = long(negative ? -value : value);
    return true;
}

// Parses without regard to the locale and takes a point or a comma. For "-12,5" the units are 12
// and the fraction 5000, which gives -125000 in the ten-thousandths that CY holds.
bool XmlSum(const QString& text, COleCurrency& sum)
{
    qsizetype i = 0, end = text.size();
    while (i < end && isBlank(text[i]))
        ++i;
    while (end > i && isBlank(text[end - 1]))
        --end;
    bool negative = false;
    if (i < end && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    constexpr qint64 kLimit = std::numeric_limits<qint64>::max() / 10000;
    qint64 units = 0;
    const qsizetype first = i;
    for (; i < end && isDigit(text[i]); ++i) {
        units = units * 10 + (text[i].unicode() - u'0');
        // The bound is 922337203685477, small enough that one more digit cannot overflow before
        // the next test.
        if (units > kLimit)
            return false;
    }
    if (i == first)
        return false;
    qint64 fraction = 0;
    if (i < end && (text[i] == QLatin1Char('.') || text[i] == QLatin1Char(','))) {
        ++i;
        int decimals = 0;
        for (; i < end && isDigit(text[i]); ++i) {
            if (++decimals > 4)
                return false; // money keeps four decimals: more would be rounded away
            fraction = fraction * 10 + (text[i].unicode() - u'0');
        }
        // A separator needs digits on both sides: "12." fails here and ".5" at the test for
        // leading digits.
        if (decimals == 0)
            return false;
        // Pads to four places: the 5 of "12,5" is multiplied by 10 three times.
        for (; decimals < 4; ++decimals)
            fraction *= 10;
    }
    // With the largest units, a fraction up to 5807 still fits into 64 bits and 5808 does not.
    // Leftover characters, as in "1 234", are refused too.
    if (i != end || units > (std::numeric_limits<qint64>::max() - fraction) / 10000)
        return false;
    CY cy;
    cy.int64 = (units * 10000 + fraction) * (negative ? -1 : 1);
    sum = COleCurrency(cy);
    return true;
}

XmlImportPlan ReadTransactionsPlan(QIODevice& in, const std::function<bool(qint64)>& progress)
{
    if (in.size() > kXmlImportMaxBytes) {
        XmlImportPlan plan;
        plan.fault = XmlImportFault{IDS_XML_TOO_LARGE, {QString::number(kXmlImportMaxBytes / (1024 * 1024))}, 0};
        return plan;
    }
    return PlanReader(in, progress).Read();
}
