' Script code run from a release: Class_Terminate and default members called while a frame
' ends, a loop turns, a With block closes or an error unwinds. The caller's state (its loop,
' its result, its error handler) must come through whole.
Dim trace_

Class Tracked
    Public Tag
    Private Sub Class_Terminate()
        trace_ = trace_ & "~" & Tag
        Dim scratch
        scratch = Tag & Tag   ' the terminator's own locals and operand stack
    End Sub
End Class

' Its default member is script code too.
Class Valued
    Public Amount
    Public Default Property Get Value()
        Value = Amount * 10
    End Property
    Private Sub Class_Terminate()
        trace_ = trace_ & "~v" & Amount
    End Sub
End Class

' Raises inside its terminator: the error is dropped, the caller goes on.
Class Faulty
    Private Sub Class_Terminate()
        trace_ = trace_ & "~f"
        Err.Raise 5
    End Sub
End Class

Function NewTracked(tag)
    Set NewTracked = New Tracked
    NewTracked.Tag = tag
End Function

Function Work(n)
    Dim t
    Set t = NewTracked("w" & n)
    Work = n * 2
End Function

Sub WorkSub(n, ByRef total)
    Dim t
    Set t = NewTracked("s" & n)
    total = total + n
End Sub

Function Nested(n)
    Dim t
    Set t = NewTracked("n" & n)
    Nested = Work(n) + Work(n + 1)
End Function

Function Recurse(n)
    Dim t
    Set t = NewTracked("r" & n)
    If n = 0 Then
        Recurse = 0
    Else
        Recurse = n + Recurse(n - 1)
    End If
End Function

Function ExitEarly(n)
    Dim t
    Set t = NewTracked("e" & n)
    ExitEarly = "early"
    If n > 0 Then Exit Function
    ExitEarly = "late"
End Function

Function ReturnsText(n)
    Dim t
    Set t = NewTracked("t")
    ReturnsText = String(n, "x")
End Function

Function ReturnsObject()
    Dim t
    Set t = NewTracked("inner")
    Set ReturnsObject = NewTracked("outer")
End Function

Function ByDefault(n)
    Dim v
    Set v = New Valued
    v.Amount = n
    ByDefault = v          ' the default member runs in the assignment
End Function

Function Raises()
    Dim t
    Set t = NewTracked("x")
    Raises = 1
    Err.Raise 11
End Function

Function WithFaulty(n)
    Dim f
    Set f = New Faulty
    WithFaulty = n + 1
End Function

Class Account
    Private m_total
    Public Function Post(n)
        Dim t
        Set t = NewTracked("p" & n)
        m_total = m_total + n
        Post = m_total
    End Function
    Public Property Get Total()
        Dim t
        Set t = NewTracked("g")
        Total = m_total
    End Property
End Class

' ---- the issue's own case: the return of a function whose local has a terminator ----
Dim s, i
s = 0
For i = 1 To 3 : s = s + Work(i) : Next
CheckT "loop over calls whose locals terminate", s, 12, "Integer"
CheckT "each local terminated at its return", trace_, "~w1~w2~w3", "String"
CheckT "the loop counter came through", i, 4, "Integer"

' ---- calls ----
trace_ = ""
CheckT "a Sub's local", Empty, Empty, "Empty"
Dim total: total = 0
For i = 1 To 2 : WorkSub i, total : Next
CheckT "Sub called in a loop", total, 3, "Integer"
CheckT "Sub locals terminated", trace_, "~s1~s2", "String"

trace_ = ""
CheckT "nested calls", Nested(1), 6, "Integer"
CheckT "nested calls terminate inside out", trace_, "~w1~w2~n1", "String"

trace_ = ""
CheckT "recursion", Recurse(4), 10, "Integer"
CheckT "recursion terminates deepest first", trace_, "~r0~r1~r2~r3~r4", "String"

trace_ = ""
CheckT "Exit Function", ExitEarly(1), "early", "String"
CheckT "Exit Function terminated", trace_, "~e1", "String"

CheckT "text result", ReturnsText(3), "xxx", "String"
Dim o
Set o = ReturnsObject()
CheckT "object result survives", o.Tag, "outer", "String"
Set o = Nothing

trace_ = ""
CheckT "default member into the result", ByDefault(4), 40, "Integer"
CheckT "default-member object terminated", trace_, "~v4", "String"

trace_ = ""
Dim acct: Set acct = New Account
CheckT "method of a class", acct.Post(5) + acct.Post(7), 17, "Integer"
CheckT "property Get", acct.Total, 12, "Integer"
CheckT "method and property locals", trace_, "~p5~p7~g", "String"

' A call as an argument of a call, and in an expression with a pending operand.
trace_ = ""
CheckT "call inside a call's arguments", Work(Work(1)) + 1, 5, "Integer"
CheckT "call in a string expression", "a" & Work(2) & "b", "a4b", "String"

' ---- loops ----
trace_ = ""
Dim n: n = 0
Do While n < 3
    n = n + Work(1) \ 2
Loop
CheckT "Do While around calls", n, 3, "Integer"
n = 0
Do
    n = n + 1
Loop Until Work(n) >= 6
CheckT "Do ... Loop Until with a call in the test", n, 3, "Integer"
n = 0
While n < 2
    n = n + Work(0) + 1
Wend
CheckT "While ... Wend", n, 2, "Integer"

' For Each over objects: each element released as the variable moves on.
Dim items(2), it, tags
For i = 0 To 2 : Set items(i) = NewTracked("i" & i) : Next
tags = ""
For Each it In items
    tags = tags & it.Tag & Work(1)
Next
CheckT "For Each with calls", tags, "i02i12i22", "String"
trace_ = ""
Erase items
CheckT "Erase terminates the elements", trace_, "~i0~i1~i2", "String"

' An object replaced in a variable at every turn: the old one goes at the assignment.
trace_ = ""
Dim cur
For i = 1 To 3
    Set cur = NewTracked("c" & i)
Next
CheckT "replaced at each turn", trace_, "~c1~c2", "String"
Set cur = Nothing
CheckT "the last on Nothing", trace_, "~c1~c2~c3", "String"

' Nested For loops whose bodies release: the counters and limits of both loops come through.
Dim j, count: count = 0
For i = 1 To 3
    For j = i To 3
        count = count + Work(j) \ (2 * j)
    Next
Next
CheckT "nested For with releasing calls", count, 6, "Integer"
CheckT "outer counter", i, 4, "Integer"

' A For whose limit and step come from calls that release.
count = 0
For i = Work(0) To Work(2) Step Work(1) \ 2
    count = count + 1
Next
CheckT "For bounds from releasing calls", count, 5, "Integer"

' ---- With ----
trace_ = ""
With NewTracked("with")
    CheckT "With object alive in the block", .Tag, "with", "String"
    .Tag = "with2"
    CheckT "call inside With", Work(5), 10, "Integer"
End With
CheckT "With object released at End With", trace_, "~w5~with2", "String"

Function InWith(n)
    With NewTracked("fw")
        .Tag = .Tag & n
        InWith = Work(n) + 1
    End With
End Function
trace_ = ""
CheckT "With in a function", InWith(2), 5, "Integer"
CheckT "With in a function released", trace_, "~w2~fw2", "String"

' Leaving a With block by Exit For.
trace_ = ""
For i = 1 To 5
    With NewTracked("x" & i)
        If i = 2 Then Exit For
    End With
Next
CheckT "Exit For out of With", i, 2, "Integer"

' ---- error handlers ----
On Error Resume Next
trace_ = ""
Dim r: r = "before"
r = Raises()
CheckT "error unwinds a frame whose local terminates", Err.Number, 11, "Long"
CheckT "the failed assignment left the target", r, "before", "String"
CheckT "the local was terminated", trace_, "~x", "String"
Err.Clear
s = 0
For i = 1 To 3
    s = s + Raises()
    s = s + Work(i)
Next
CheckT "Resume Next through releasing calls in a loop", s, 12, "Integer"
CheckT "error still visible", Err.Number, 11, "Long"
Err.Clear
On Error GoTo 0

trace_ = ""
CheckT "an error in Class_Terminate is dropped", WithFaulty(1), 2, "Integer"
CheckT "the terminator ran", trace_, "~f", "String"
CheckT "Err untouched by the dropped error", Err.Number, 0, "Long"

Function HandlerInside(n)
    On Error Resume Next
    Dim t
    Set t = NewTracked("h")
    HandlerInside = Raises() + n
    HandlerInside = HandlerInside + 100 + Err.Number
End Function
trace_ = ""
CheckT "handler inside the function", HandlerInside(1), 111, "Long"
CheckT "both terminated", trace_, "~x~h", "String"

' A terminator that calls, loops and raises under its own handler.
Class Busy
    Private Sub Class_Terminate()
        Dim k, acc
        On Error Resume Next
        For k = 1 To 3
            acc = acc + Work(k)
        Next
        Err.Raise 9
        trace_ = trace_ & "busy" & acc & "," & Err.Number
    End Sub
End Class
Function WithBusy()
    Dim b
    Set b = New Busy
    WithBusy = "done"
End Function
trace_ = ""
CheckT "a busy terminator", WithBusy(), "done", "String"
CheckT "its work", trace_, "~w1~w2~w3busy12,9", "String"

' Script-level errors after all that are still reported where they happen.
On Error Resume Next
Dim z: z = 1 / 0
CheckErr "division by zero afterwards", 11
On Error GoTo 0

' ---- default members run from an expression ----
Dim v1, v2
Set v1 = New Valued: v1.Amount = 2
Set v2 = New Valued: v2.Amount = 3
s = 0
For i = 1 To 2
    s = s + v1 + v2
Next
CheckT "default members in a loop", s, 100, "Integer"
trace_ = ""
Set v1 = Nothing
Set v2 = Nothing
CheckT "default-member objects released", trace_, "~v2~v3", "String"

' ---- a terminator that replaces the array holding its own object ----
' The array is let go only once the variable no longer points at it, whatever the terminator
' then does to the variable.
Dim holder_, action_
Class Reentrant
    Private Sub Class_Terminate()
        trace_ = trace_ & "~r"
        ExecuteGlobal action_
    End Sub
End Class
Sub DropHolder(statement, action)
    ReDim holder_(10)
    Set holder_(7) = New Reentrant
    action_ = action
    trace_ = ""
    ExecuteGlobal statement
    CheckT statement & " / " & action, trace_, "~r", "String"
End Sub
Dim statement_, act_
For Each statement_ In Array("holder_ = 5", "holder_ = Empty", "holder_ = ""s""", "Erase holder_", _
                             "ReDim holder_(3)", "ReDim Preserve holder_(3)")
    For Each act_ In Array("holder_ = ""x""", "Erase holder_", "ReDim holder_(2)", "ReDim Preserve holder_(12)", _
                           "holder_ = 5", "holder_ = Empty", "Set holder_(7) = Nothing")
        DropHolder statement_, act_
    Next
Next
ReDim holder_(10)
Set holder_(7) = New Reentrant
action_ = "holder_ = ""x"""
holder_ = 5
CheckT "the terminator's assignment comes last", holder_, "x", "String"
