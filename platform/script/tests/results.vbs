' Results a script relies on without a word: each as the standard language gives it.

' ---- an assignment with a space before the index ----
Dim a(3), m(2, 2)
a (0) = 5
CheckT "a (0) = 5 assigns", a(0), 5, "Integer"
a (1) = a (0) + 1
CheckT "both sides spaced", a(1), 6, "Integer"
m (1, 2) = "x"
CheckT "two indexes", m(1, 2), "x", "String"
a (2) = (a(0) = 5)
CheckT "a comparison as the value", a(2), True, "Boolean"

Class Box
    Public Items(1)
End Class
Dim bx: Set bx = New Box
bx.Items (1) = "y"
CheckT "a member's element", bx.Items(1), "y", "String"

Dim echoed_
Sub Show(v)
    echoed_ = v
End Sub
Show (7)
CheckT "a call with a parenthesised argument stays a call", echoed_, 7, "Integer"
Show (1) + 2
CheckT "a call with an expression starting in parentheses", echoed_, 3, "Integer"

' ---- Resume Next past a failed For and Select ----
' A For whose bound or step fails runs its body once, the error pending and the counter as it
' was; its Next then fails with 92. A For Each over a collection that fails ends with 451.
Dim i, turns, hit, seen
On Error Resume Next
turns = 0: i = "before"
For i = 1 To 2 Step 1 / 0
    turns = turns + 1
    seen = Err.Number
    CheckT "the counter as it was", i, "before", "String"
Next
CheckErr "Next of a loop that never started", 92
CheckT "the body ran once", turns, 1, "Integer"
CheckT "with the step's error pending", seen, 11, "Long"
turns = 0: i = 4
For i = 1 To "x"
    turns = turns + 1
    seen = Err.Number
Next
CheckErr "after a bound that is no number", 92
CheckT "once with a bad bound", turns, 1, "Integer"
CheckT "its error in the body", seen, 13, "Long"
CheckT "the counter unchanged", i, 4, "Integer"
turns = 0
For i = 1 / 0 To 2
    turns = turns + 1
Next
CheckT "once with a bad start", turns, 1, "Integer"
CheckT "the counter not assigned", i, 4, "Integer"
CheckErr "and Next failed", 92
turns = 0
For i = 1 To Null
    turns = turns + 1: seen = Err.Number
Next
CheckErr "a Null limit", 92
CheckT "the Null's error in the body", seen, 94, "Long"
' The same loop started soundly the next time runs as any other.
Dim pass, limits: limits = Array("x", 3)
For pass = 0 To 1
    turns = 0
    For i = 1 To limits(pass)
        turns = turns + 1
    Next
    CheckErr "the inner loop's end, pass " & pass, Array(92, 0)(pass)
    CheckT "the inner loop's turns, pass " & pass, turns, Array(1, 3)(pass), "Integer"
Next
Dim e
turns = 0: e = "before"
For Each e In 1 / 0
    turns = turns + 1
    seen = Err.Number
Next
CheckErr "For Each over a failed collection", 451
CheckT "its body ran once", turns, 1, "Integer"
CheckT "with the collection's error pending", seen, 11, "Long"
CheckT "its variable as it was", e, "before", "String"
turns = 0
For Each e In 5
    turns = turns + 1
    seen = Err.Number
Next
CheckErr "For Each over no collection", 451
CheckT "ran once too", turns, 1, "Integer"
CheckT "with its error pending", seen, 451, "Long"
Err.Clear

hit = "none"
Select Case 1 / 0
Case False
    hit = "False"
Case Empty
    hit = "Empty"
Case Else
    hit = "Else"
End Select
CheckErr "the Select's error", 11
CheckT "no case ran", hit, "none", "String"
On Error GoTo 0

Function LoopInProcedure()
    On Error Resume Next
    Dim k, n
    For k = 1 To 3 Step Sqr(-1)
        n = n + 1
    Next
    LoopInProcedure = "n=" & n & " err=" & Err.Number
End Function
CheckT "the same inside a procedure", LoopInProcedure(), "n=1 err=92", "String"

' A loop that runs, with a handler: unchanged.
On Error Resume Next
turns = 0
For i = 1 To 3
    turns = turns + 1
Next
CheckT "a sound loop under Resume Next", turns, 3, "Integer"
On Error GoTo 0

' ---- For Each ends with its variable Empty ----
Dim total
For Each e In Array(1, 2, 3)
    total = total + e
Next
CheckT "the loop ran", total, 6, "Integer"
CheckT "For Each variable after the loop", e, Empty, "Empty"
Dim d: Set d = New RegExp
d.Global = True
d.Pattern = "\d"
For Each e In d.Execute("a1b2")
    total = total + CInt(e.Value)
Next
CheckT "over a collection", total, 9, "Integer"
CheckT "its variable after the loop", e, Empty, "Empty"
For Each e In Array(1, 2, 3)
    If e = 2 Then Exit For
Next
CheckT "Exit For keeps the element", e, 2, "Integer"

' ---- RegExp takes a Boolean as the number it is ----
Dim re: Set re = New RegExp
re.Pattern = "b"
CheckT "Replace with True", re.Replace("abc", True), "a-1c", "String"
CheckT "Replace with False", re.Replace("abc", False), "a0c", "String"
CheckT "Replace with a number", re.Replace("abc", 12), "a12c", "String"

' ---- the run-time library ----
CheckT "InStrRev with a start past the end", InStrRev("", "", 3, 0), 0, "Long"
CheckT "InStrRev of the empty text", InStrRev("abc", "", 2), 2, "Long"
CheckT "InStrRev with a start past the end of a text", InStrRev("abc", "c", 4), 0, "Long"
CheckT "a Single against a Double literal", CSng(0.1) = 0.1, True, "Boolean"
CheckT "a Single below a Double", CSng(0.1) < 0.1, False, "Boolean"
CheckT "a Double against a Double", CDbl(CSng(0.1)) = 0.1, False, "Boolean"
CheckT "CByte(True)", CByte(True), CByte(255), "Byte"
CheckT "CByte(False)", CByte(False), CByte(0), "Byte"
CheckT "Not ""#FALSE#""", Not "#FALSE#", True, "Boolean"
CheckT "Not ""True""", Not "True", False, "Boolean"
CheckT "Not of a number in a text", Not "5", -6, "Long"
On Error Resume Next
Dim nx: nx = Not "abc"
CheckErr "Not of other text", 13
On Error GoTo 0
CheckT "-3^2", -3 ^ 2, 9, "Double"
CheckT "-2^2*3", -2 ^ 2 * 3, 12, "Double"
CheckT "2^-1", 2 ^ -1, 0.5, "Double"
CheckT "- before a parenthesis", -(3 ^ 2), -9, "Double"
CheckT "10 - 3^2", 10 - 3 ^ 2, 1, "Double"
CheckT "Round(True)", Round(True), True, "Boolean"
CheckT "Round(False)", Round(False), False, "Boolean"
' Fix and Int of a Boolean are Integers, unlike Round.
CheckT "Fix(True)", Fix(True), -1, "Integer"
CheckT "Fix(False)", Fix(False), 0, "Integer"
CheckT "Int(True)", Int(True), -1, "Integer"
CheckT "Int(False)", Int(False), 0, "Integer"

' ---- a class of the script named like a built-in ----
Class RegExp
    Public Marker
End Class
Dim builtIn: Set builtIn = New RegExp
CheckT "New RegExp is the built-in", TypeName(builtIn), "IRegExp2", "String"
builtIn.Pattern = "x+"
CheckT "and works", builtIn.Test("axxb"), True, "Boolean"
