' Conversions, numbers and type tests.
SetLocale 1033
CheckT "CInt banker's 2.5", CInt(2.5), 2, "Integer"
CheckT "CInt banker's 3.5", CInt(3.5), 4, "Integer"
CheckT "CInt -2.5", CInt(-2.5), -2, "Integer"
CheckT "CInt string", CInt("12"), 12, "Integer"
CheckT "CLng", CLng(2147483647), 2147483647, "Long"
CheckT "CByte", CByte(255), 255, "Byte"
CheckT "CDbl string", CDbl("1.5"), 1.5, "Double"
CheckT "CSng", CSng(1.5), 1.5, "Single"
CheckT "CBool number", CBool(5), True, "Boolean"
CheckT "CBool string", CBool("False"), False, "Boolean"
CheckT "CStr Boolean", CStr(True), "True", "String"
CheckT "CStr Double", CStr(1.5), "1.5", "String"
CheckT "CStr small Double", CStr(0.1 + 0.2), "0.3", "String"
CheckT "CStr Empty", CStr(Empty), "", "String"
CheckT "CCur", CCur(1.23456), CCur("1.2346"), "Currency"
CheckT "Currency arithmetic", CCur(0.1) + CCur(0.2), CCur(0.3), "Currency"
CheckT "CDate", CDate("1/2/2003"), #1/2/2003#, "Date"
CheckT "Hex", Hex(255), "FF", "String"
CheckT "Hex negative Integer", Hex(-1), "FFFF", "String"
CheckT "Hex negative Long", Hex(-65536), "FFFF0000", "String"
CheckT "Oct", Oct(8), "10", "String"
CheckT "Fix", Fix(-2.7), -2, "Double"
CheckT "Int", Int(-2.7), -3, "Double"
CheckT "Int Integer", Int(5), 5, "Integer"
CheckT "Round banker's", Round(2.5), 2, "Double"
CheckT "Round 3.5", Round(3.5), 4, "Double"
CheckT "Round digits", Round(1.2345, 2), 1.23, "Double"
CheckT "Round tie digits", Round(0.125, 2), 0.12, "Double"
' Ties are judged on the number's exact binary value, whatever its size; Currency on its count.
CheckT "Round of an amount", Round(5285656.5874, 2), 5285656.59, "Double"
CheckT "Round of another amount", Round(395592.8052, 2), 395592.81, "Double"
CheckT "Round below a tie in binary", Round(2.675, 2), 2.67, "Double"
CheckT "Round of a large amount", Round(123456789012.3451, 3), 123456789012.345, "Double"
CheckT "Round of a Currency", Round(CCur("922337203685477.4")), CCur("922337203685477"), "Currency"
CheckT "Round of a Currency tie", Round(CCur("2.125"), 2), CCur("2.12"), "Currency"
CheckT "Round of a negative Currency", Round(CCur("-7.35"), 1), CCur("-7.4"), "Currency"
On Error Resume Next
Dim cyMin, cyOut
cyMin = CCur("-922337203685477.5808")
cyOut = Round(CCur("922337203685477.5807"))
CheckErr "Round of Currency past its end", 6
cyOut = -cyMin
CheckErr "negated Currency minimum", 6
cyOut = Abs(cyMin)
CheckErr "Abs of the Currency minimum", 6
cyOut = Int(CCur("-922337203685477.5"))
CheckErr "Int below the last whole Currency", 6
CheckT "nothing assigned on overflow", IsEmpty(cyOut), True, "Boolean"
On Error Goto 0
CheckT "Fix of a large negative Currency", Fix(CCur("-922337203685477.5")), CCur("-922337203685477"), "Currency"
CheckT "Int of a large negative Currency", Int(CCur("-922337203685476.5")), CCur("-922337203685477"), "Currency"
CheckT "Int of the Currency minimum's whole part", Int(CCur("-922337203685477")), CCur("-922337203685477"), "Currency"
CheckT "Abs", Abs(-3), 3, "Integer"
CheckT "Abs Double", Abs(-2.5), 2.5, "Double"
CheckT "Sgn", Sgn(-0.5), -1, "Integer"
CheckT "Sqr", Sqr(16), 4, "Double"
CheckT "Exp Log", Round(Log(Exp(2)), 10), 2, "Double"
CheckT "Atn", Round(4 * Atn(1), 5), 3.14159, "Double"
CheckT "RGB", RGB(1, 2, 3), 197121, "Long"
CheckT "VarType Integer", VarType(1), vbInteger, "Integer"
CheckT "VarType String", VarType("a"), vbString, "Integer"
CheckT "VarType array", VarType(Array()), vbArray + vbVariant, "Integer"
CheckT "VarType Null", VarType(Null), vbNull, "Integer"
CheckT "VarType Date", VarType(Now), vbDate, "Integer"
CheckT "TypeName Empty", TypeName(Empty), "Empty", "String"
CheckT "TypeName Nothing", TypeName(Nothing), "Nothing", "String"
CheckT "TypeName array", TypeName(Array(1)), "Variant()", "String"
CheckT "TypeName Currency", TypeName(CCur(1)), "Currency", "String"
CheckT "IsNumeric text", IsNumeric("12.5"), True, "Boolean"
CheckT "IsNumeric hex text", IsNumeric("&H10"), True, "Boolean"
CheckT "IsNumeric word", IsNumeric("abc"), False, "Boolean"
CheckT "IsNumeric Empty", IsNumeric(Empty), True, "Boolean"
CheckT "IsDate", IsDate("1/2/2003"), True, "Boolean"
CheckT "IsDate no", IsDate("nope"), False, "Boolean"
CheckT "IsEmpty", IsEmpty(notAssigned), True, "Boolean"
CheckT "IsNull", IsNull(Null), True, "Boolean"
CheckT "IsArray", IsArray(Array()), True, "Boolean"
CheckT "IsObject", IsObject(Nothing), True, "Boolean"
CheckT "LBound", LBound(Array(1, 2)), 0, "Long"
CheckT "Rnd range", Rnd() < 1, True, "Boolean"
CheckT "Rnd type", TypeName(Rnd), "Single", "String"
CheckT "Timer type", TypeName(Timer), "Single", "String"
CheckT "ScriptEngine", ScriptEngine, "VBScript", "String"
CheckT "major version", ScriptEngineMajorVersion, 5, "Long"
CheckT "GetLocale", GetLocale, 1033, "Long"
CheckT "SetLocale returns old", SetLocale(1049), 1033, "Long"
CheckT "Russian decimal comma", CStr(1.5), "1,5", "String"
SetLocale "en-us"
CheckT "FormatNumber", FormatNumber(1234.567), "1,234.57", "String"
CheckT "FormatNumber digits", FormatNumber(1234.5, 0), "1,235", "String"
CheckT "FormatNumber no group", FormatNumber(1234.5, 1, , , 0), "1234.5", "String"
CheckT "FormatNumber leading", FormatNumber(0.5, 2, 0), ".50", "String"
CheckT "FormatNumber negative parens", FormatNumber(-1, 0, , -1), "(1)", "String"
' Halves round away from zero on the decimal digits, not on the binary value.
CheckT "FormatNumber half of 2.675", FormatNumber(2.675, 2), "2.68", "String"
CheckT "FormatNumber just below a half", FormatNumber(0.4999999999, 0), "0", "String"
CheckT "FormatNumber carries", FormatNumber(999.995, 2), "1,000.00", "String"
CheckT "FormatNumber negative half", FormatNumber(-2.5, 0), "-3", "String"
CheckT "FormatNumber negative to zero", FormatNumber(-0.001, 2), "0.00", "String"
CheckT "FormatCurrency negative", FormatCurrency(-1234.565), "($1,234.57)", "String"
CheckT "FormatPercent", FormatPercent(0.125), "12.50%", "String"
CheckT "FormatCurrency", FormatCurrency(1234.5), "$1,234.50", "String"

On Error Resume Next
x = CInt(32768)
CheckErr "CInt overflow", 6
x = CByte(-1)
CheckErr "CByte overflow", 6
x = CLng("x")
CheckErr "CLng mismatch", 13
x = Sqr(-1)
CheckErr "Sqr negative", 5
x = Log(0)
CheckErr "Log zero", 5
x = CStr(Null)
CheckErr "CStr Null", 94
x = UBound(5)
CheckErr "UBound of non-array", 13
x = UBound(Array(1), 2)
CheckErr "UBound dimension", 9
On Error GoTo 0

' A conversion called as a statement: the conversion's own error, and when it succeeds, a
' numeric or date one fails with 458 for the value nobody takes; CBool and CStr do not.
Dim convArgs, convName, convErrs, ci, cj
On Error Resume Next
convArgs = Array("", "-1", "258", 32767.5, 1E+40, Null, Empty, True, Nothing)
convErrs = Array( _
    Array("CByte", Array(13, 6, 6, 6, 6, 94, 458, 458, 91)), _
    Array("CInt", Array(13, 458, 458, 6, 6, 94, 458, 458, 91)), _
    Array("CLng", Array(13, 458, 458, 458, 6, 94, 458, 458, 91)), _
    Array("CSng", Array(13, 458, 458, 458, 6, 94, 458, 458, 91)), _
    Array("CDbl", Array(13, 458, 458, 458, 458, 94, 458, 458, 91)), _
    Array("CCur", Array(13, 458, 458, 458, 6, 94, 458, 458, 91)), _
    Array("CBool", Array(13, 0, 0, 0, 0, 94, 0, 0, 91)), _
    Array("CDate", Array(13, 458, 458, 458, 6, 94, 458, 458, 91)), _
    Array("CStr", Array(0, 0, 0, 0, 0, 94, 0, 0, 91)))
For ci = 0 To UBound(convErrs)
    convName = convErrs(ci)(0)
    For cj = 0 To UBound(convArgs)
        If IsObject(convArgs(cj)) Then Set x = convArgs(cj) Else x = convArgs(cj)
        Execute "Call " & convName & "(x)"
        CheckErr "Call " & convName & " of argument " & cj, convErrs(ci)(1)(cj)
        Execute convName & " x"
        CheckErr convName & " x of argument " & cj, convErrs(ci)(1)(cj)
    Next
Next
CByte 7
CheckErr "CByte 7", 458
Call CLng("12")
CheckErr "Call CLng of a number's text", 458
x = CLng("12")
CheckErr "a conversion that is used", 0
On Error GoTo 0

' Trigonometry and the byte forms of the text functions.
CheckT "Sin", Round(Sin(0), 6), 0, "Double"
CheckT "Cos", Cos(0), 1, "Double"
CheckT "Tan", Round(Tan(Atn(1)), 6), 1, "Double"
CheckT "LenB", LenB("abc"), 6, "Long"
CheckT "LeftB", LeftB("abc", 2), "a", "String"
CheckT "RightB", RightB("abc", 4), "bc", "String"
CheckT "MidB", MidB("abc", 3, 2), "b", "String"
CheckT "AscB", AscB("A"), 65, "Integer"
CheckT "ChrB", ChrB(65), "A", "String"

' Rnd with a negative argument right before Randomize repeats a sequence.
Dim r1, r2
Rnd -1
Randomize 7
r1 = Rnd
Rnd -1
Randomize 7
r2 = Rnd
CheckT "repeatable sequence", r1 = r2, True, "Boolean"
CheckT "Rnd(0) repeats the last", Rnd(0) = r2, True, "Boolean"
Stop

On Error Resume Next
Set x = GetObject("", "No.Such.Class")
CheckErr "GetObject of an unknown class", 429
On Error GoTo 0
