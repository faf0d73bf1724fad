' String functions.
SetLocale 1033
CheckT "Len", Len("hello"), 5, "Long"
CheckT "Len number", Len(123), 3, "Long"
CheckT "Len Null", IsNull(Len(Null)), True, "Boolean"
CheckT "Left", Left("hello", 2), "he", "String"
CheckT "Left past end", Left("hi", 10), "hi", "String"
CheckT "Right", Right("hello", 3), "llo", "String"
CheckT "Mid", Mid("hello", 2, 3), "ell", "String"
CheckT "Mid to end", Mid("hello", 3), "llo", "String"
CheckT "Mid past end", Mid("hello", 10), "", "String"
CheckT "InStr", InStr("hello", "l"), 3, "Long"
CheckT "InStr start", InStr(4, "hello", "l"), 4, "Long"
CheckT "InStr not found", InStr("hello", "z"), 0, "Long"
CheckT "InStr text compare", InStr(1, "HELLO", "l", vbTextCompare), 3, "Long"
CheckT "InStr empty", InStr("abc", ""), 1, "Long"
CheckT "InStrRev", InStrRev("hello", "l"), 4, "Long"
CheckT "InStrRev start", InStrRev("hello", "l", 3), 3, "Long"
CheckT "Replace", Replace("a-b-c", "-", "+"), "a+b+c", "String"
CheckT "Replace count", Replace("a-b-c", "-", "+", 1, 1), "a+b-c", "String"
CheckT "Replace start drops prefix", Replace("a-b-c", "-", "+", 3), "b+c", "String"
CheckT "Replace text compare", Replace("aXbx", "x", "-", 1, -1, vbTextCompare), "a-b-", "String"
CheckT "StrComp less", StrComp("a", "b"), -1, "Integer"
CheckT "StrComp text", StrComp("ABC", "abc", 1), 0, "Integer"
CheckT "StrComp binary", StrComp("ABC", "abc"), -1, "Integer"
CheckT "StrReverse", StrReverse("abc"), "cba", "String"
CheckT "Space", Space(3), "   ", "String"
CheckT "String char", String(3, "xy"), "xxx", "String"
CheckT "String code", String(2, 65), "AA", "String"
CheckT "Trim", Trim("  a b  "), "a b", "String"
CheckT "LTrim", LTrim("  a "), "a ", "String"
CheckT "RTrim", RTrim(" a  "), " a", "String"
CheckT "LCase", LCase("AbC"), "abc", "String"
CheckT "UCase", UCase("AbC"), "ABC", "String"
CheckT "UCase Cyrillic", UCase(ChrW(1072)), ChrW(1040), "String"
CheckT "Asc", Asc("A"), 65, "Integer"
CheckT "AscW", AscW(ChrW(1071)), 1071, "Integer"
CheckT "Chr", Chr(66), "B", "String"
CheckT "ChrW", ChrW(8364), ChrW(8364), "String"
CheckT "Escape", Escape("a b&c"), "a%20b%26c", "String"
CheckT "Escape wide", Escape(ChrW(1071)), "%u042F", "String"
CheckT "Unescape", Unescape("a%20b%u042F"), "a b" & ChrW(1071), "String"
Dim parts
parts = Split("a,b,,c", ",")
CheckT "Split count", UBound(parts), 3, "Long"
CheckT "Split empty item", parts(2), "", "String"
parts = Split("a b c")
CheckT "Split default delimiter", parts(1), "b", "String"
parts = Split("a,b,c", ",", 2)
CheckT "Split limit", parts(1), "b,c", "String"
parts = Split("")
CheckT "Split empty text", UBound(parts), -1, "Long"
CheckT "Join", Join(Array("a", "b", "c"), "-"), "a-b-c", "String"
CheckT "Join default", Join(Array(1, 2)), "1 2", "String"
parts = Filter(Array("apple", "banana", "cherry"), "an")
CheckT "Filter", Join(parts, ","), "banana", "String"
parts = Filter(Array("apple", "banana", "cherry"), "an", False)
CheckT "Filter exclude", Join(parts, ","), "apple,cherry", "String"

On Error Resume Next
x = Left("abc", -1)
CheckErr "Left negative", 5
x = Asc("")
CheckErr "Asc empty", 5
x = Chr(300)
CheckErr "Chr range", 5
On Error GoTo 0
