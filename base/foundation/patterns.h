#pragma once
// The three number patterns of the system, each one 32-bit word:
//   CCrcPattern  money amounts, quantities and prices (the application's sum, quantity and
//                price options);
//   CNumPattern  numbers of grid columns and user-dialog fields, from a short text form;
//   CPattern     spreadsheet cells: a number pattern or a date pattern.
// Texts are built from exact digit strings with every field of the format given here: the
// thousands separator is one blank, decimals and separator come from the pattern, halves are
// rounded away from zero.

#include "platform/core/currency.h"
#include "platform/core/datetime.h"
#include "platform/core/types.h"

#include <QString>

class QComboBox;

class CCrcPattern {
public:
    enum : DWORD {
        PrecisionMask = 0x07,
        DelimiterMask = 0x18,
        DelimiterShift = 3,
        Grouping = 0x20,
        ZeroEmpty = 0x40,
    };
    static constexpr DWORD DefaultCode = 98; // 2 decimals, ".", grouping, zero shown empty

    explicit CCrcPattern(DWORD code = DefaultCode) : m_code(code) {}
    CCrcPattern(int precision, int delimiter, bool grouping);

    DWORD GetCode() const { return m_code; }
    void SetCode(DWORD code) { m_code = code; }

    int GetPrecision() const { return static_cast<int>(m_code & PrecisionMask); }
    void SetPrecision(int precision); // outside 0..7 becomes 2
    int GetDelimiter() const { return static_cast<int>((m_code & DelimiterMask) >> DelimiterShift); }
    void SetDelimiter(int delimiter); // clamped to 0..3
    QChar GetDivider() const; // ".", ",", "-" or "="
    bool IsGrouping() const { return (m_code & Grouping) != 0; }
    void SetGrouping(bool on);
    bool IsZeroEmpty() const { return (m_code & ZeroEmpty) != 0; }
    void SetZeroEmpty(bool on);

    QString Format(const COleCurrency& amount) const;
    static QString FormatForEditor(const COleCurrency& amount);
    // Blanks are dropped and "," read as "."; a text that is not an amount gives an amount
    // whose status is invalid. An empty text is a valid 0 (an edit box left empty).
    static COleCurrency ParseCurrency(const QString& text);

private:
    DWORD m_code;
};

// The plain text of an amount: no grouping, no trailing zero decimals ("3", "1.05", "-0.5").
QString extFormatCurrencyPlain(const COleCurrency& amount);

// Where the application's sum, quantity and price patterns come from: the application state
// registers itself at start-up. Without a source the patterns have the default code.
enum class AppPatternKind { Sum, Quantity, Price };
class CAppPatternSource {
public:
    virtual ~CAppPatternSource() = default;
    virtual CCrcPattern GetAppPattern(AppPatternKind kind) const = 0;
};
void extSetAppPatternSource(const CAppPatternSource* source);
CCrcPattern extGetAppPattern(AppPatternKind kind);

class CNumPattern {
public:
    enum : DWORD {
        DecimalsMask = 0xFF,
        SeparatorMask = 0xFF00,
        SeparatorShift = 8,
        NegativeRed = 0x10000,
        Grouping = 0x20000,
        ZeroEmpty = 0x40000,
        Absolute = 0x80000,
        Invalid = 0x10000000,
    };
    static constexpr DWORD DefaultCode = 0x2E02; // ".", 2 decimals

    explicit CNumPattern(const QString& textForm = QString());

    DWORD GetCode() const { return m_code; }
    bool IsNegativeRed() const { return (m_code & NegativeRed) != 0; }

    QString Format(double value) const;
    QString Format(const COleCurrency& amount) const;

private:
    QString FormatDigits(const QString& digits) const;
    DWORD m_code;
};

class CPattern {
public:
    enum : DWORD {
        DateFormatMask = 0x1F,
        DateLanguageMask = 0x60,
        DateLanguageShift = 5,
        DateFlag = 0x80,
        PrecisionMask = 0xF00,
        PrecisionShift = 8,
        DelimiterMask = 0x7000,
        DelimiterShift = 12,
        Grouping = 0x8000,
        Parentheses = 0x10000,
        NumberFlag = 0x80000,
    };
    static constexpr DWORD NewDatePattern = 0x82;
    static constexpr DWORD NewNumberPattern = 0x88200;
    static constexpr int DateFormatCount = 10;

    explicit CPattern(DWORD code = NewNumberPattern) : m_code(code) {}
    DWORD GetCode() const { return m_code; }
    void SetCode(DWORD code) { m_code = code; }
    bool IsDate() const { return (m_code & DateFlag) != 0; }
    bool IsNumber() const { return (m_code & NumberFlag) != 0; }

    int GetPrecision() const { return static_cast<int>((m_code & PrecisionMask) >> PrecisionShift); }
    void SetPrecision(int precision); // above 7 becomes 8, below 0 becomes 0
    void IncPrecision();
    void DecPrecision();
    void SetDateFormat(int format); // clamped to 0..31
    int GetDateFormatW() const; // 2 unless the word holds a date pattern
    void SetDateLanguage(int language); // outside 0..2 becomes 0
    int GetDateLanguage() const; // 0 unless the word holds a date pattern

    QString Format(const COleCurrency& amount) const;
    QString Format(double value) const;
    QString Format(const COleDateTime& date) const;

    // The format text of a date pattern in the tokens of extFormatDateTimeFormat.
    QString DateFormatText() const;

    // Fills the combo box with the ten date formats, each shown as the date given (the current
    // date and time when none is) in the pattern's language, and selects the pattern's format.
    void FillDateCombo(QComboBox* combo, const COleDateTime& sample = COleDateTime::GetCurrentTime()) const;

private:
    QChar Separator() const;
    DWORD m_code;
};
