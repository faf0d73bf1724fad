' Null and bad arguments of the run-time library: which give Null and which are errors.
On Error Resume Next
Dim d
d = DateSerial(2024, 3, 15)

' Null where a function needs a value is error 94 (the result stays unset).
Sub Expect(name, number)
    CheckErr name, number
    CheckT name & " (no result)", IsEmpty(x), True, "Boolean"
    x = Empty
End Sub
x = DateSerial(Null, 1, 1) : Expect "DateSerial year", 94
x = DateSerial(2024, Null, 1) : Expect "DateSerial month", 94
x = TimeSerial(1, Null, 1) : Expect "TimeSerial", 94
x = DateAdd("d", Null, d) : Expect "DateAdd count", 94
x = Weekday(d, Null) : Expect "Weekday first day", 94
x = Weekday(Null, Null) : Expect "Weekday first day before a Null date", 94
x = MonthName(1, Null) : Expect "MonthName abbreviate", 94
x = InStrRev(Null, "a") : Expect "InStrRev text", 94
x = InStrRev("abc", Null) : Expect "InStrRev find", 94
x = InStrRev("abc", "a", Null) : Expect "InStrRev start", 94
x = Replace(Null, "a", "b") : Expect "Replace text", 94
x = Replace("abc", Null, "b") : Expect "Replace find", 94
x = Replace("abc", "a", Null) : Expect "Replace with", 94
x = Sgn(Null) : Expect "Sgn", 94
x = FormatNumber(Null) : Expect "FormatNumber of Null", 13
x = FormatNumber(1, Null) : Expect "FormatNumber digits", 94
x = FormatNumber(Null, Null) : Expect "FormatNumber digits before the value", 94
x = FormatNumber(1, 2, Null) : Expect "FormatNumber leading digit", 94
x = FormatNumber(1, 2, 0, Null) : Expect "FormatNumber parentheses", 94
x = FormatNumber(1, 2, 0, 0, Null) : Expect "FormatNumber grouping", 94
x = FormatCurrency(1, Null) : Expect "FormatCurrency digits", 94
x = FormatCurrency(Null, Null) : Expect "FormatCurrency digits before the value", 94
x = FormatPercent(1, 2, Null) : Expect "FormatPercent leading digit", 94
x = FormatPercent(Null, Null) : Expect "FormatPercent digits before the value", 94
x = FormatDateTime(d, Null) : Expect "FormatDateTime kind", 94
x = FormatDateTime(Null, Null) : Expect "FormatDateTime kind before the value", 94
' A Null value the other formats refuse as FormatNumber does.
x = FormatCurrency(Null) : Expect "FormatCurrency of Null", 13
x = FormatCurrency(Null, 2, 0, 0, 0) : Expect "FormatCurrency of Null with every argument", 13
x = FormatPercent(Null) : Expect "FormatPercent of Null", 13
x = FormatPercent(Null, 1, 0, 0, Null) : Expect "FormatPercent grouping before the value", 94
x = FormatDateTime(Null) : Expect "FormatDateTime of Null", 13
x = FormatDateTime(Null, 1) : Expect "FormatDateTime of Null with a kind", 13
x = MonthName("a", Null) : Expect "MonthName abbreviate before the month", 94
x = MonthName("a", False) : Expect "MonthName of text", 13
x = Mid("test", "a", 1) : Expect "Mid start of text", 13

' Where a Null value itself gives Null.
CheckT "DateAdd of a Null date", IsNull(DateAdd("d", 1, Null)), True, "Boolean"
CheckT "Weekday of a Null date", IsNull(Weekday(Null)), True, "Boolean"
CheckT "Mid of Null", IsNull(Mid(Null, 1, 1)), True, "Boolean"
CheckT "Right of Null", IsNull(Right(Null, 1)), True, "Boolean"
CheckErr "no error for those", 0

' Bad counts are error 5 before a Null text gives Null; Mid reads both numbers, then checks.
x = Mid(Null, -1, -1) : Expect "Mid(Null, -1, -1)", 5
x = Mid(Null, 1, -1) : Expect "Mid(Null, 1, -1)", 5
x = Right(Null, -1) : Expect "Right(Null, -1)", 5
x = Left(Null, -1) : Expect "Left(Null, -1)", 5
x = Mid("abc", 0, "x") : Expect "Mid: a bad length type before a bad start", 13
x = Mid("abc", "x", -1) : Expect "Mid: a bad start type", 13
x = Mid("abc", 0) : Expect "Mid start 0", 5
CheckT "Mid without length", Mid("abcd", 2), "bcd", "String"
CheckT "Mid with length", Mid("abcd", 2, 2), "bc", "String"
CheckT "Mid length 0", Mid("abcd", 2, 0), "", "String"
x = Split("a-b", "-", -1, 2) : Expect "Split with database compare", 5
CheckT "Split with text compare", UBound(Split("aXb", "x", -1, 1)), 1, "Long"
CheckT "Split with binary compare", UBound(Split("aXb", "x", -1, 0)), 0, "Long"
