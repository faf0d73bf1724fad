' Control flow, procedures and arguments.
Option Explicit
Dim i, j, total, s, arr

total = 0
For i = 1 To 10 Step 3: total = total + i: Next
CheckT "For Step", total, 22, "Integer"
CheckT "counter after loop", i, 13, "Integer"
total = 0
For i = 10 To 1 Step -2: total = total + i: Next
CheckT "For negative Step", total, 30, "Integer"
Dim limit: limit = 3: total = 0
For i = 1 To limit
    limit = 10          ' bounds are evaluated once
    total = total + 1
Next
CheckT "For bounds once", total, 3, "Integer"
For i = 1 To 0: total = 99: Next
CheckT "For no iteration", total, 3, "Integer"
total = 0
For i = 0.5 To 2 Step 0.5: total = total + i: Next
CheckT "For with Double step", total, 5, "Double"

total = 0
For i = 1 To 100
    If i > 5 Then Exit For
    total = total + i
Next
CheckT "Exit For", total, 15, "Integer"

' Next adds the step as + does: an Integer counter grows into a Long, a Long into a Double.
For i = 32766 To 32768: Next
CheckT "Integer counter grows to Long", i, 32769, "Long"
For i = 1 To 3 Step 70000: Next
CheckT "Integer counter with a Long step", i, 70001, "Long"
For i = -32767 To -32769 Step -1: Next
CheckT "negative step below Integer", i, -32770, "Long"
For i = 2147483646 To 2147483647: Next
CheckT "Long counter past its range", i, 2147483648, "Double"
total = 0
For i = 1 To 10
    If i = 2 Then i = 7.5       ' the body may change the counter and its subtype
    total = total + 1
Next
CheckT "counter changed in the body", total, 4, "Integer"
CheckT "changed counter's subtype", i, 10.5, "Double"
Function LocalCounter()
    Dim k, n
    For k = 1 To 40000 Step 2: n = n + 1: Next
    LocalCounter = Array(k, n)
End Function
CheckT "local counter", LocalCounter()(0), 40001, "Long"
CheckT "local counter's turns", LocalCounter()(1), 20000, "Integer"
' A Long counter's Next: the bounds' types are taken anew each time the loop starts, and a
' counter that the body turns into another subtype goes on by the rules of +.
Function LongTurns(limit)
    Dim k, t
    For k = 40000 To limit: t = t + 1: Next
    LongTurns = Array(k, t)
End Function
CheckT "Long counter, Integer limit", LongTurns(40002)(0), 40003, "Long"
CheckT "same loop, Double limit", LongTurns(40001.5)(1), 2, "Integer"
CheckT "same loop, Long limit", LongTurns(CLng(40003))(0), 40004, "Long"
For i = 40000 To 40003: If i = 40001 Then i = "40001"
Next
CheckT "Long counter made text", i, 40004, "Double"
For i = 40000 To 40004 Step 2: If i = 40002 Then i = 40002.5
Next
CheckT "Long counter made Double", i, 40004.5, "Double"
total = 0
For i = 40000 To 40003: total = total + 1: If total = 2 Then i = Empty
Next
CheckT "Long counter emptied", i, 40004, "Long"
For i = -40000 To -40003 Step -1: Next
CheckT "Long counter counting down", i, -40004, "Long"
Sub CountUp(ByRef k)
    For k = 2147483645 To 2147483647: Next
End Sub
total = 0: CountUp total
CheckT "ByRef counter past Long", total, 2147483648, "Double"
Class FieldCounter
    Public k
    Function Run()
        For k = 40000 To 40002: Next
        Run = k
    End Function
End Class
CheckT "field counter", (New FieldCounter).Run(), 40003, "Long"
' Next finds its counter where For found it, whoever changes it meanwhile.
total = 0
For i = 1 To 3 Step 0: total = total + 1: If total = 5 Then Exit For
Next
CheckT "Step 0 stays put", Array(i, total)(0) & "/" & total, "1/5", "String"
arr = Array(0, 2147483645, 0)
CountUp arr(1)
CheckT "element counter past Long", arr(1), 2147483648, "Double"
Sub SkipFive()
    i = i + 5
End Sub
total = 0
For i = 1 To 20: total = total + 1: SkipFive: Next
CheckT "counter moved by a call", Array(i, total)(0) & "/" & total, "25/4", "String"
Function ExecutedCounter()
    Dim k, n
    For k = 1 To 10
        n = n + 1
        If k = 2 Then Execute "k = 9"
    Next
    ExecutedCounter = k & "/" & n
End Function
CheckT "counter moved by Execute", ExecutedCounter(), "11/3", "String"
Function Tri(n)
    Dim k
    Tri = 0
    For k = 1 To n: Tri = Tri + k: Next
    If n > 1 Then Tri = Tri + Tri(n - 1)
    If k <> n + 1 Then Tri = -1   ' the callee's loop left this one's counter alone
End Function
CheckT "loops in recursive calls", Tri(4), 20, "Integer"
Function OverflowKeeps(x)
    Dim t
    t = x
    On Error Resume Next
    t = t + x * 1
    OverflowKeeps = Err.Number & "/" & (t = x)
End Function
CheckT "overflowing local keeps its value", OverflowKeeps(1.7E308), "6/True", "String"

i = 0
Do While i < 5: i = i + 1: Loop
CheckT "Do While", i, 5, "Integer"
Do Until i = 0: i = i - 1: Loop
CheckT "Do Until", i, 0, "Integer"
Do: i = i + 1: Loop While i < 3
CheckT "Loop While", i, 3, "Integer"
Do: i = i + 1: Loop Until True
CheckT "Loop Until runs once", i, 4, "Integer"
Do
    i = i + 1
    If i = 7 Then Exit Do
Loop
CheckT "Exit Do", i, 7, "Integer"
While i > 0: i = i - 2: Wend
CheckT "While Wend", i, -1, "Integer"

' Nested loops exit only the inner one.
total = 0
For i = 1 To 3
    For j = 1 To 3
        If j = 2 Then Exit For
        total = total + 1
    Next
Next
CheckT "nested Exit For", total, 3, "Integer"

Function Classify(x)
    If x < 0 Then
        Classify = "neg"
    ElseIf x = 0 Then
        Classify = "zero"
    ElseIf x < 10 Then Classify = "small"
    Else
        Classify = "big"
    End If
End Function
CheckT "If neg", Classify(-1), "neg", "String"
CheckT "If zero", Classify(0), "zero", "String"
CheckT "ElseIf one-line", Classify(5), "small", "String"
CheckT "Else", Classify(50), "big", "String"
If False Then s = "a" Else s = "b": s = s & "c"
CheckT "one-line If Else with colon", s, "bc", "String"

Function Grade(x)
    Select Case x
        Case 1, 2, 3
            Grade = "low"
        Case "a"
            Grade = "letter"
        Case 4: Grade = "four"
        Case Else
            Grade = "other"
    End Select
End Function
CheckT "Select list", Grade(2), "low", "String"
CheckT "Select string", Grade("a"), "letter", "String"
CheckT "Select colon", Grade(4), "four", "String"
CheckT "Select Else", Grade(9), "other", "String"

Sub Twice(ByRef x)
    x = x * 2
End Sub
Sub TwiceByVal(ByVal x)
    x = x * 2
End Sub
Dim v: v = 5
Twice v
CheckT "ByRef default", v, 10, "Integer"
TwiceByVal v
CheckT "ByVal", v, 10, "Integer"
Twice (v)
CheckT "parenthesised argument by value", v, 10, "Integer"
Call Twice(v)
CheckT "Call passes by reference", v, 20, "Integer"
' An array element goes by reference as well, in every kind of call.
arr = Array(1, 2, 3)
Twice arr(1)
CheckT "array element argument", arr(1), 4, "Integer"
Twice (arr(1))
CheckT "parenthesised element by value", arr(1), 4, "Integer"
TwiceByVal arr(1)
CheckT "element to ByVal", arr(1), 4, "Integer"
Dim elems: elems = Array(1, 2, 3)
Call Twice(elems(0))
CheckT "Call passes an element by reference", elems(0), 2, "Integer"
Function BumpElem(ByRef n)
    n = n + 1
    BumpElem = n * 10
End Function
CheckT "function result with element ByRef", BumpElem(elems(2)), 40, "Integer"
CheckT "element changed by a function", elems(2), 4, "Integer"
Dim grid(1, 2)
grid(1, 2) = 3
Twice grid(1, 2)
CheckT "two-dimensional element", grid(1, 2), 6, "Integer"
CheckT "other elements untouched", IsEmpty(grid(0, 2)), True, "Boolean"
Dim pick_: pick_ = 0
Function NextPick()
    pick_ = pick_ + 1
    NextPick = pick_
End Function
elems = Array(5, 6, 7)
Twice elems(NextPick())
CheckT "index evaluated once", pick_, 1, "Integer"
CheckT "element at that index", elems(1), 12, "Integer"
' The parameter is the element itself, not a copy written back after the call.
Sub SetAndLook(ByRef n)
    n = "seen"
    CheckT "callee sees its store in the array at once", elems(2), "seen", "String"
    elems(2) = "direct"
    CheckT "parameter sees a store into the array", n, "direct", "String"
End Sub
SetAndLook elems(2)
CheckT "element after the call", elems(2), "direct", "String"
Sub AddBoth(ByRef p, ByRef q)
    p = p + 1
    q = q + 10
End Sub
elems = Array(0, 0)
AddBoth elems(1), elems(1)
CheckT "one element given twice", elems(1), 11, "Integer"
' An element of an array held in an element goes by reference too.
Dim nest(1)
nest(0) = Array(1, 2, Array(5, 6))
Twice nest(0)(1)
CheckT "element of an inner array", nest(0)(1), 4, "Integer"
Call Twice(nest(0)(2)(0))
CheckT "three levels", nest(0)(2)(0), 10, "Integer"
Twice (nest(0)(1))
CheckT "parenthesised inner element by value", nest(0)(1), 4, "Integer"
Function MakeArr()
    MakeArr = Array(1, 2)
End Function
Twice MakeArr()(0)
CheckT "element of a function result is a value", MakeArr()(0), 1, "Integer"
' Through a ByRef array parameter, and with indexes held in variables.
Sub TwiceIn(ByRef arr, i, j)
    Twice arr(i, j)
End Sub
TwiceIn grid, 1, 2
CheckT "element of a ByRef array parameter", grid(1, 2), 12, "Integer"
Dim gi: gi = 1
CheckT "element as an index", Array(7, 8, 9)(nest(0)(0)), 8, "Integer"
grid(0, 0) = Array(3, 4)
Call Twice(grid(0, gi - 1)(gi))
CheckT "inner element of a two-dimensional array", grid(0, 0)(1), 8, "Integer"
Sub SwapFirst(ByRef a, ByRef b)
    Dim t: t = a: a = b: b = t
End Sub
Sub LocalSwap()
    Dim pair(1)
    pair(0) = "x": pair(1) = "y"
    SwapFirst pair(0), pair(1)
    CheckT "elements of a local array", pair(0) & pair(1), "yx", "String"
End Sub
LocalSwap
Class Holder
    Public Items, Prop
    Private Sub Class_Initialize()
        Items = Array(1, 2)
        Prop = 7
    End Sub
    Public Sub DoubleFirst()
        Twice Items(0)
    End Sub
End Class
Class Scaled
    Public Default Function Item(i)
        Item = i * 10
    End Function
End Class
Dim holder_: Set holder_ = New Holder
holder_.DoubleFirst
CheckT "element of a field", holder_.Items(0), 2, "Integer"
Twice holder_.Prop
CheckT "object property by value", holder_.Prop, 7, "Integer"
Twice holder_.Items(1)
CheckT "element of an object's array property by value", holder_.Items(1), 2, "Integer"
Dim scaled_: Set scaled_ = New Scaled
Twice scaled_(3)
CheckT "default member of an object by value", scaled_(3), 30, "Integer"

Function Fact(n)
    If n <= 1 Then
        Fact = 1
    Else
        Fact = n * Fact(n - 1)
    End If
End Function
CheckT "recursion", Fact(10), 3628800, "Long"

Function NoResult()
End Function
CheckT "function without assignment", IsEmpty(NoResult()), True, "Boolean"
Function EarlyExit(x)
    EarlyExit = 1
    If x Then Exit Function
    EarlyExit = 2
End Function
CheckT "Exit Function", EarlyExit(True), 1, "Integer"
CheckT "call without parentheses value", Fact(3) + Fact(3), 12, "Integer"

' With, nested.
Class Box
    Public Width, Inner
End Class
Dim b: Set b = New Box
Set b.Inner = New Box
With b
    .Width = 3
    With .Inner
        .Width = 4
    End With
    CheckT "With member", .Width, 3, "Integer"
End With
CheckT "nested With", b.Inner.Width, 4, "Integer"
Sub Store(target, value)
    target = value
End Sub
Dim got
With b
    Store got, .Width       ' a With member as an argument of a call statement
End With
CheckT "With member as argument", got, 3, "Integer"

' Arrays.
Dim fixed(2), grid(1, 2), dyn()
fixed(0) = "a": fixed(2) = "c"
CheckT "UBound", UBound(fixed), 2, "Long"
grid(1, 2) = 7
CheckT "2-d element", grid(1, 2), 7, "Integer"
CheckT "UBound dim 2", UBound(grid, 2), 2, "Long"
ReDim dyn(3)
dyn(3) = "x"
ReDim Preserve dyn(5)
CheckT "ReDim Preserve keeps", dyn(3), "x", "String"
CheckT "ReDim Preserve grows", UBound(dyn), 5, "Long"
' Grown one element at a time (the storage grows by half again, UBound stays exact), then shrunk
' and grown back: what the shrink dropped comes back Empty.
Dim grown(), g
For g = 0 To 99999
    ReDim Preserve grown(g)
    grown(g) = g * 2
Next
CheckT "ReDim Preserve one by one", UBound(grown), 99999, "Long"
CheckT "every element kept", grown(54321) + grown(99999), 308640, "Long"
ReDim Preserve grown(1)
ReDim Preserve grown(40)
CheckT "shrunk and grown back", IsEmpty(grown(2)) And IsEmpty(grown(40)) And grown(1) = 2, True, "Boolean"
Dim grid2: ReDim grid2(2, 1)
grid2(2, 1) = "c"
ReDim Preserve grid2(2, 3)
CheckT "ReDim Preserve of the last dimension", grid2(2, 1) & UBound(grid2, 2) & IsEmpty(grid2(2, 3)), "c3True", "String"
On Error Resume Next
ReDim Preserve fixed(5)
CheckErr "ReDim Preserve of a fixed array", 10
ReDim Preserve fixed(2)
CheckErr "ReDim Preserve of a fixed array to its size", 10
ReDim Preserve grid2(3, 3)
CheckErr "ReDim Preserve of a dimension but the last", 9
On Error GoTo 0
ReDim dyn(1)
CheckT "ReDim clears", IsEmpty(dyn(1)), True, "Boolean"
Erase fixed
CheckT "Erase fixed keeps size", UBound(fixed), 2, "Long"
CheckT "Erase fixed empties", IsEmpty(fixed(0)), True, "Boolean"
Dim copy: copy = arr
copy(0) = 100
CheckT "array assignment copies", arr(0), 1, "Integer"
total = 0
For Each v In Array(1, 2, 3, 4)
    total = total + v
Next
CheckT "For Each array", total, 10, "Integer"
total = 0
For Each v In grid
    If Not IsEmpty(v) Then total = total + v
Next
CheckT "For Each 2-d", total, 7, "Integer"

' Constants.
Const Pi2 = 6.28, Greeting = "hi", Neg = -5
CheckT "Const double", Pi2, 6.28, "Double"
CheckT "Const string", Greeting, "hi", "String"
CheckT "Const negative", Neg, -5, "Integer"
CheckT "vbCrLf", Len(vbCrLf), 2, "Long"
CheckT "vbObjectError", vbObjectError, -2147221504, "Long"

' Script arguments reach the program through WScript.Arguments.
CheckT "argument count", WScript.Arguments.Count, 2, "Long"
CheckT "argument item", WScript.Arguments(1), "second arg", "String"

' A host member read in a loop goes through its instruction's cache, which must follow the object
' the variable holds (WScript has no Count); a host member's error keeps its number every turn.
Dim hostObj, hostCount, seen, k
seen = ""
On Error Resume Next
For k = 1 To 4
    If k Mod 2 = 0 Then Set hostObj = WScript Else Set hostObj = WScript.Arguments
    hostCount = Empty
    hostCount = hostObj.Count
    seen = seen & hostCount & ":" & Err.Number & " "
    Err.Clear
    hostCount = WScript.Arguments.Item
    seen = seen & Err.Number & " "
    Err.Clear
Next
On Error GoTo 0
CheckT "cached host member follows the object", seen, "2:0 450 :438 450 2:0 450 :438 450 ", "String"

' A local compared with or added to an Integer literal, whatever the local holds.
Function LocalArith(n)
    LocalArith = Array(n + 1, n - 1)
End Function
Function LocalTest(n)
    If n < 2 Then LocalTest = "less" Else LocalTest = "not less"
End Function
Dim sums
sums = LocalArith(5)
CheckT "local + literal", sums(0), 6, "Integer"
CheckT "local - literal", sums(1), 4, "Integer"
sums = LocalArith(32767)
CheckT "Integer past its range", sums(0), 32768, "Long"
sums = LocalArith(2147483647)
CheckT "Long past its range", sums(0), 2147483648, "Double"
sums = LocalArith("5")
CheckT "text + literal", sums(0), 6, "Double"
sums = LocalArith(2.5)
CheckT "Double - literal", sums(1), 1.5, "Double"
sums = LocalArith(Empty)
CheckT "Empty + literal", sums(0), 1, "Integer"
CheckT "Null + literal", IsNull(LocalArith(Null)(0)), True, "Boolean"
CheckT "local < literal", LocalTest(1), "less", "String"
CheckT "local not < literal", LocalTest(2), "not less", "String"
CheckT "Long local < literal", LocalTest(-100000), "less", "String"
CheckT "text local < literal", LocalTest("1"), "less", "String"
CheckT "Null local < literal", LocalTest(Null), "not less", "String"
CheckT "Double local < literal", LocalTest(1.99), "less", "String"
On Error Resume Next
x = LocalTest(Array(1))
CheckErr "array local < literal", 13
x = LocalArith(Array(1))
CheckErr "array local + literal", 13
On Error Goto 0
