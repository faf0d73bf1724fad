/*
 * Looks words up in the VBScript keyword lists and cuts text into coloured pieces, noting keywords
 * whose letter case differs from the lists. Scan runs once from left to right and picks a branch
 * by the first character of each token; words go to LookupKeyword, which reads a hash built on
 * first use. No state passes from one Scan call to the next, and strings and comments end at a
 * line break, so a single line can be scanned by itself. Either output may be null.
 */
#include "base/scripteditor/vbsyntax.h"

#include <QHash>

namespace vbsyntax {
namespace {

// The order of the lists matters: Table numbers them 1, 2 and 3, which are the entries Keyword,
// Constant and Function. Words must be parted by exactly one space, since split keeps empty parts
// and a double space would add an empty keyword.
const char* const kLists[3] = {
    "Call Const Dim Do Loop Erase Execute ExecuteGlobal Exit For To Step Next Class Property Let "
    "Get New Each In Function If Then Else ElseIf On Error Resume Option Explicit Private Public "
    "Randomize ReDim Rem Select Case Set Sub End While Wend With And Eqv Imp Is Mod Not Or Xor "
    "Preserve Until ByRef ByVal Default Me",

    "Empty False True Nothing Null vbBlack vbRed vbGreen vbYellow vbBlue vbMagenta vbCyan vbWhite "
    "vbBinaryCompare vbTextCompare vbDatabaseCompare vbGeneralDate vbLongDate vbShortDate "
    "vbLongTime vbShortTime vbSunday vbMonday vbTuesday vbWednesday vbThursday vbFriday "
    "vbSaturday vbFirstJan1 vbFirstFourDays vbFirstFullWeek vbUseSystem vbUseSystemDayOfWeek "
    "vbObjectError vbOKOnly vbOKCancel vbAbortRetryIgnore vbYesNoCancel vbYesNo vbOK vbCancel "
    "vbYes vbNo vbAbort vbRetry vbIgnore vbRetryCancel vbCritical vbQuestion vbExclamation "
    "vbInformation vbDefaultButton1 vbDefaultButton2 vbDefaultButton3 vbDefaultButton4 "
    "vbApplicationModal vbSystemModal vbCr vbCrLf vbFormFeed vbLf vbNewLine vbNullChar "
    "vbNullString vbTab vbVerticalTab vbEmpty vbNull vbInteger vbLong vbSingle vbDouble "
    "vbCurrency vbDate vbString vbObject vbError vbBoolean vbVariant vbDataObject vbDecimal "
    "vbByte vbArray vbTrue vbFalse vbUseDefault zmLeft zmCenter zmRight zmTop zmBottom zmBrdLeft "
    "zmBrdTop zmBrdRight zmBrdBottom zmBrdGrid zmBrdOutline zmBrdInsideHorz zmBrdInsideVert "
    "zmLineNone zmLineNormal zmLineMiddle zmLineBold zmLineDot zmLineDash zmLineDashDot "
    "zmLineDashDotDot zmLineDouble zmLabel zmEditor zmSelector zmDate zmButton zmCheck zmRadio "
    "zmCombo zmRows zmColumns zmFolder zmAccount zmAgent zmEntity zmMisc zmBinder zmTemplate "
    "zmForm zmDefault zmPortrait zmLandscape",

    "Abs Array Asc AscB AscW Atn CBool CByte CCur CDate CDbl Chr ChrB ChrW CInt CLng Cos "
    "CreateObject CSng CStr Date DateAdd DateDiff DatePart DateSerial DateValue Day Exp Eval "
    "Filter Fix FormatCurrency FormatDateTime FormatNumber FormatPercent GetObject GetRef Hex "
    "Hour InputBox InStr InStrB InStrRev Int IsArray IsDate IsEmpty IsNull IsNumeric IsObject "
    "Join LBound LCase Left LeftB Len LenB LoadPicture Log LTrim Mid MidB Minute Month MonthName "
    "MsgBox Now Oct Replace Right RightB RGB Rnd Round RTrim ScriptEngine "
    "ScriptEngineBuildVersion ScriptEngineMajorVersion ScriptEngineMinorVersion Second Sgn Sin "
    "Space Split Sqr StrComp StrReverse String Tan Time Timer TimeSerial TimeValid Trim TypeName "
    "UBound UCase VarType Weekday WeekdayName Year Escape Unescape GetLocale SetLocale",
};

// Indexed by Entry, with blue in the high byte: 0xFF0000 for Keyword is blue and 0x0000FF for
// OpenString is red.
const quint32 kColours[8] = {0x000000, 0xFF0000, 0x01000000, 0x808000, 0x800080, 0x800080, 0x008000, 0x0000FF};

const QHash<QString, KeywordInfo>& Table()
{
    static const QHash<QString, KeywordInfo> table = [] {
        QHash<QString, KeywordInfo> t;
        for (int list = 0; list < 3; ++list) {
            const QStringList words = QString::fromLatin1(kLists[list]).split(u' ');
            // The upper-case key makes the lookup ignore case while the value keeps the listed
            // spelling: "elseif" is found under "ELSEIF" and gives "ElseIf".
            for (const QString& w : words)
                t.insert(w.toUpper(), KeywordInfo{list + 1, w});
        }
        return t;
    }();
    return table;
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsBreak(QChar c)
{
    return c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

} // namespace

quint32 ColourValue(int entry)
{
    // An entry outside the table gets 0, which is black and not bold.
    return entry >= 0 && entry < 8 ? kColours[entry] : 0;
}

std::optional<KeywordInfo> LookupKeyword(QStringView word)
{
    const auto& table = Table();
    const auto it = table.constFind(word.toString().toUpper());
    if (it == table.constEnd())
        return std::nullopt;
    return *it;
}

void Scan(QStringView text, QVector<Piece>* pieces, QVector<CaseFix>* fixes)
{
    const int n = int(text.size());
    int plainStart = 0;
    // Adds the plain gap since the last piece, then the piece itself. For x = "a" the quote is at
    // 4, so this gives a plain piece of 4 characters and then a string piece of 3.
    auto put = [&](int start, int end, int entry) {
        if (pieces) {
            if (start > plainStart)
                pieces->append(Piece{plainStart, start - plainStart, Plain});
            pieces->append(Piece{start, end - start, entry});
        }
        plainStart = end;
    };
    // Takes everything up to the line break, which is left for the main loop and so stays plain.
    auto comment = [&](int start) {
        int end = start;
        while (end < n && !IsBreak(text[end]))
            ++end;
        put(start, end, Comment);
        return end;
    };

    int i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == u'\'') {
            i = comment(i);
        } else if (c == u'"') {
            int end = i + 1;
            // A doubled quote needs no case of its own: "a""b" comes out as two string pieces that
            // touch, 0 to 3 and 3 to 6.
            while (end < n && text[end] != u'"' && !IsBreak(text[end]))
                ++end;
            if (end < n && text[end] == u'"') {
                put(i, end + 1, String);
                i = end + 1;
            } else {
                put(i, end, OpenString);
                i = end;
            }
        } else if (IsDigit(c)) {
            int end = i;
            while (end < n && IsDigit(text[end]))
                ++end;
            // One decimal point is taken even when no digit follows it, so both 3.14 and 3. are a
            // single number.
            if (end < n && text[end] == u'.') {
                ++end;
                while (end < n && IsDigit(text[end]))
                    ++end;
            }
            put(i, end, Number);
            i = end;
        } else if (c.isLetter() || c == u'_' || c == u'.') {
            // A leading dot becomes part of the word, so in obj.Left the second word is ".Left",
            // which is in no list and is neither coloured nor changed in case.
            int end = i + 1;
            while (end < n && (text[end].isLetterOrNumber() || text[end] == u'_'))
                ++end;
            const QStringView word = text.mid(i, end - i);
            const auto kw = LookupKeyword(word);
            if (kw) {
                // This comes before the Rem branch so that a miswritten REM is also reported,
                // although it is coloured as a comment.
                if (fixes && word != kw->form)
                    fixes->append(CaseFix{i, kw->form});
                if (kw->form == u"Rem") {
                    i = comment(i);
                    continue;
                }
                put(i, end, kw->entry);
            }
            // A word in no list adds no piece; it stays in the plain gap that the next put or the
            // end of the scan writes out.
            i = end;
        } else {
            ++i;
        }
    }
    if (pieces && n > plainStart)
        pieces->append(Piece{plainStart, n - plainStart, Plain});
}

} // namespace vbsyntax
