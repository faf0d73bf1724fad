' On Error flow and the numbers of the engine's errors.
On Error Resume Next
x = 1 / 0
CheckErr "division by zero", 11
x = CInt("abc")
CheckErr "type mismatch", 13
x = CInt(40000)
CheckErr "overflow", 6
Dim a(2)
x = a(5)
CheckErr "subscript", 9
' An element given ByRef whose place the callee took away cannot be written back.
Sub ShrinkArg(ByRef n)
    ReDim shrinking(0)
    n = 5
End Sub
shrinking = Array(1, 2, 3)
ShrinkArg shrinking(2)
CheckErr "element gone after ReDim", 9
CheckT "array as the callee left it", UBound(shrinking), 0, "Long"
Sub EraseArg(ByRef n)
    Erase shrinking
    n = 5
End Sub
shrinking = Array(1, 2, 3)
EraseArg shrinking(0)
CheckErr "element gone after Erase", 9
Sub ReplaceArg(ByRef n)
    shrinking = "text"
    n = 5
End Sub
shrinking = Array(1, 2, 3)
ReplaceArg shrinking(0)
CheckErr "array replaced by a value", 9
CheckT "the value stays", shrinking, "text", "String"
Sub SetThenFail(ByRef n)
    n = "set"
    Err.Raise 5
End Sub
shrinking = Array(1, 2)
SetThenFail shrinking(1)
CheckErr "callee fails after setting the element", 5
CheckT "element set before the error kept", shrinking(1), "set", "String"
x = Mid("abc", 0)
CheckErr "invalid call", 5
Set o = Nothing
o.Foo
CheckErr "method of Nothing", 424
Set o = Nothing
o.Foo = 1
CheckErr "property of Nothing", 424
x = Len(Null) + CStr(Null)
CheckErr "invalid use of Null", 94
UndefinedSub 1
CheckErr "undefined procedure", 13
Function TwoArgs(p, q): End Function
x = TwoArgs(1)
CheckErr "wrong number of arguments", 450
Err.Raise 1234, "mysrc", "my text"
CheckT "Err.Number", Err.Number, 1234, "Long"
CheckT "Err.Source", Err.Source, "mysrc", "String"
CheckT "Err.Description", Err.Description, "my text", "String"
Err.Clear
CheckT "Err.Clear", Err.Number, 0, "Long"
Err.Raise vbObjectError + 7
CheckErr "user error number", vbObjectError + 7
Err.Raise 11
CheckT "default description", Err.Description, "Division by zero", "String"
Err.Clear

' An error in a procedure without a handler returns to the caller's handler.
Dim trace
Sub Inner()
    trace = trace & "a"
    x = 1 / 0
    trace = trace & "b"
End Sub
Sub Outer()
    On Error Resume Next
    Inner
    trace = trace & "c" & Err.Number
End Sub
Outer
CheckT "unwinds to caller", trace, "ac11", "String"

' Resume Next continues with the next statement, also inside loops.
Dim count_
For i = 1 To 3
    count_ = count_ + 1
    x = 1 / 0
Next
CheckT "loop goes on", count_, 3, "Integer"
If 1 / 0 = 1 Then trace = "then" Else trace = "else"
Err.Clear

' On Error GoTo 0 turns handling off again (checked by Eval of a failing expression).
On Error GoTo 0
On Error Resume Next
x = Eval("1 +")
CheckErr "syntax error at run time", 1023
Execute "y = 1 / 0"
CheckErr "Execute raises", 11
On Error GoTo 0
CheckT "handler cleared Err", Err.Number, 0, "Long"
