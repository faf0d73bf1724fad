' The engine's edges: long chains of objects, results too long for a text, numbers and dates at
' their limits, character codes in patterns, and texts grown in a loop.
Dim released_

Class Link
    Public NextLink
    Public Id
End Class

Class CountedLink
    Public NextLink
    Private Sub Class_Terminate()
        released_ = released_ + 1
    End Sub
End Class

' ---- a chain of 200 000 objects goes without exhausting the native stack ----
Dim head, node, i
Set head = Nothing
For i = 1 To 200000
    Set node = New Link
    node.Id = i
    Set node.NextLink = head
    Set head = node
Next
Set node = Nothing
CheckT "chain built", head.Id, 200000, "Long"
Set head = Nothing
CheckT "chain released", TypeName(head), "Nothing", "String"

' The same with a terminator in every link: each runs once, in order along the chain.
released_ = 0
For i = 1 To 200000
    Set node = New CountedLink
    Set node.NextLink = head
    Set head = node
Next
Set node = Nothing
Set head = Nothing
CheckT "every terminator ran", released_, 200000, "Long"

' A chain held by a local goes at the procedure's return.
Function BuildAndDrop(n)
    Dim h, k, x
    Set h = Nothing
    For k = 1 To n
        Set x = New CountedLink
        Set x.NextLink = h
        Set h = x
    Next
    BuildAndDrop = n
End Function
released_ = 0
CheckT "chain in a local", BuildAndDrop(200000), 200000, "Long"
CheckT "released at the return", released_, 200000, "Long"

' ---- Replace whose result would be too long: error 14, nothing assigned ----
Dim big, r
big = Space(1000000)
r = "kept"
On Error Resume Next
r = Replace(big, " ", Space(2000))
CheckErr "Replace too long for a text", 14
CheckT "the target kept its value", r, "kept", "String"
On Error GoTo 0
CheckT "Replace with count", Replace("a-b-c", "-", "+", 1, 1), "a+b-c", "String"
CheckT "Replace from start, text compare", Replace("abcABC", "b", "X", 2, -1, 1), "XcAXC", "String"
CheckT "Replace growing", Replace("aaa", "a", "bb"), "bbbbbb", "String"
CheckT "Replace shrinking", Replace("abab", "ab", ""), "", "String"

' ---- number literals past the largest Double ----
On Error Resume Next
Execute "x = 1E+309"
CheckErr "1E+309 is an overflow", 6
Execute "x = " & String(310, "9") & ".5"
CheckErr "a long literal past the largest Double", 6
On Error GoTo 0
CheckT "the largest Double", Eval("1.7976931348623157E+308") > 1E+308, True, "Boolean"
CheckT "a tiny literal is zero", 1E-400, CDbl(0), "Double"

' ---- the last day a Date can hold ----
CheckT "DateSerial of the last day", DateSerial(9999, 12, 31), #12/31/9999#, "Date"
CheckT "CDate of the last second", Second(CDate(2958465.99998)), 58, "Integer"
CheckT "last day's number", CDbl(#12/31/9999#), CDbl(2958465), "Double"
On Error Resume Next
Dim d: d = "none"
d = DateSerial(9999, 12, 32)
CheckErr "DateSerial past the last day", 5
d = DateSerial(10000, 1, 1)
CheckErr "DateSerial of the year 10000", 5
d = CDate(2958466)
CheckErr "CDate past the last day", 6
d = CDate("2958466")
CheckErr "CDate of a text past the last day", 6
d = #12/31/9999# + 1
CheckErr "a day past the last date", 6
d = 1 + #12/31/9999 12:00:00 PM#
CheckErr "half a day more from the left", 6
d = DateAdd("d", 1, #12/31/9999#)
CheckErr "DateAdd past the last day", 5
CheckT "nothing assigned", d, "none", "String"
On Error GoTo 0
CheckT "noon of the last day", #12/31/9999# + 0.5, #12/31/9999 12:00:00 PM#, "Date"

' ---- RegExp: \uXXXX is a character by its code ----
Dim re: Set re = New RegExp
re.Pattern = "\u0041+\u00E9"
CheckT "\u in a pattern", re.Test("xAA" & ChrW(233)), True, "Boolean"
re.Pattern = "[\u0041-\u0043]+"
re.Global = True
CheckT "\u in a class", re.Replace("xABCDx", "-"), "x-Dx", "String"
re.Pattern = "\u12"
CheckT "\u without four digits is the letter", re.Test("u12"), True, "Boolean"
re.Pattern = "\\u0041"
CheckT "an escaped backslash before u", re.Test("\u0041"), True, "Boolean"

' ---- a text grown by several parts at once stays one text, right in every shape ----
Dim s, a, b, t
a = "a": b = "b"
s = ""
For i = 1 To 3
    s = s & a & b
Next
CheckT "s = s & a & b", s, "ababab", "String"
s = Empty
s = s & Null & Null
CheckT "Empty & Null & Null", s, "", "String"
s = Null
s = s & Null & Null
CheckT "Null & Null & Null", s, Null, "Null"
s = Null
s = s & Null & 1
CheckT "Null & Null & 1", s, "1", "String"
s = 5
s = s & 1 & True
CheckT "numbers appended", s, "51True", "String"
s = "x"
s = s & s & s
CheckT "the variable in its own parts", s, "xxx", "String"

Function Bump()
    t = t & "!"
    Bump = "f"
End Function
t = "t"
t = t & Bump() & "-"
CheckT "a global changed by the first part", t, "tf-", "String"
t = "t"
t = t & "-" & Bump()
CheckT "a global changed by a later part", t, "t-f", "String"

Function Grow(n)
    Dim acc, k
    For k = 1 To n
        acc = acc & "<" & k & ">" & Bump()
    Next
    Grow = acc
End Function
CheckT "a local grown by calls", Grow(2), "<1>f<2>f", "String"

Function Twice(ByRef x)
    x = x & "+"
    Twice = "2"
End Function
Function WithRef(n)
    Dim acc
    acc = "a"
    acc = acc & "-" & Twice(acc) & n
    WithRef = acc
End Function
CheckT "a local passed by reference in its parts", WithRef(1), "a-21", "String"

Function Param(p)
    p = p & "-" & Twice(p)
    Param = p
End Function
CheckT "a parameter grown with a call", Param("q"), "q-2", "String"

On Error Resume Next
s = "keep"
s = s & "x" & (1 / 0)
CheckErr "a failing part", 11
CheckT "the text is kept whole", s, "keep", "String"
On Error GoTo 0

' Variables used without Dim: the same results.
undeclaredPart = "p"
For i = 1 To 3
    undeclaredText = undeclaredText & undeclaredPart & i
Next
CheckT "a text without Dim grown by parts", undeclaredText, "p1p2p3", "String"
undeclaredNumber = 1
undeclaredNumber = undeclaredNumber & 2 & 3
CheckT "a number without Dim joined", undeclaredNumber, "123", "String"
