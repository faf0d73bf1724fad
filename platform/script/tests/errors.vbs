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
' While a call holds an element ByRef its array is locked: ReDim, Erase or replacing the array
' is error 10 and the array stays as it was.
Sub ShrinkArg(ByRef n)
    ReDim shrinking(0)
    n = 5
End Sub
shrinking = Array(1, 2, 3)
ShrinkArg shrinking(2)
CheckErr "ReDim of an array lent ByRef", 10
CheckT "array kept its size", UBound(shrinking), 2, "Long"
CheckT "callee stopped at the ReDim", shrinking(2), 3, "Integer"
ReDim Preserve shrinking(4)
CheckErr "unlocked when the failed call is left", 0
CheckT "ReDim after the call", UBound(shrinking), 4, "Long"
Sub GrowArg(ByRef n)
    ReDim Preserve shrinking(9)
End Sub
GrowArg shrinking(0)
CheckErr "ReDim Preserve of an array lent ByRef", 10
Sub EraseArg(ByRef n)
    Erase shrinking
    n = 5
End Sub
shrinking = Array(1, 2, 3)
EraseArg shrinking(0)
CheckErr "Erase of an array lent ByRef", 10
CheckT "elements kept", shrinking(0), 1, "Integer"
Dim fixedArr(2)
Sub EraseFixed(ByRef n)
    Erase fixedArr
End Sub
fixedArr(1) = "f"
EraseFixed fixedArr(1)
CheckErr "Erase of a fixed array lent ByRef", 10
CheckT "fixed element kept", fixedArr(1), "f", "String"
Sub ReplaceArg(ByRef n)
    shrinking = "text"
    n = 5
End Sub
shrinking = Array(1, 2, 3)
ReplaceArg shrinking(0)
CheckErr "array replaced by a value", 10
CheckT "the array stays", IsArray(shrinking), True, "Boolean"
Sub SetArrayToNothing(ByRef n)
    Set shrinking = Nothing
End Sub
SetArrayToNothing shrinking(0)
CheckErr "array replaced by Set", 10
Sub SetThenFail(ByRef n)
    n = "set"
    Err.Raise 5
End Sub
shrinking = Array(1, 2)
SetThenFail shrinking(1)
CheckErr "callee fails after setting the element", 5
CheckT "element set before the error kept", shrinking(1), "set", "String"
' The callee may go on after the refused ReDim: the element is still its parameter.
Sub TryShrink(ByRef n)
    On Error Resume Next
    ReDim shrinking(0)
    CheckErr "ReDim refused inside the callee", 10
    n = "after"
End Sub
TryShrink shrinking(0)
CheckErr "the callee handled its error", 0
CheckT "element written after the refused ReDim", shrinking(0), "after", "String"
' A frame left by an error lets go of the elements its calls held.
Sub FailInside(ByRef n)
    Err.Raise 7
End Sub
Sub HoldAndFail()
    FailInside shrinking(1)
End Sub
HoldAndFail
CheckErr "error through a frame holding an element", 7
ReDim shrinking(0)
CheckErr "unlocked when the frame is left", 0
' An inner array of an element is locked as well: its holder cannot be replaced.
nestedArr = Array(Array(1, 2), 3)
Sub ReplaceInner(ByRef n)
    nestedArr(0) = Empty
End Sub
ReplaceInner nestedArr(0)(1)
CheckErr "inner array lent ByRef replaced", 10
CheckT "inner array kept", nestedArr(0)(1), 2, "Integer"
nestedArr(0) = Empty
CheckErr "inner array free after the call", 0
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

' The standard engine's order: Mid reads its length first; ReDim Preserve of a fixed array
' converts its bound before it refuses.
On Error Resume Next
Dim midOrder
midOrder = Mid("test", "a", Null)
CheckErr "Mid with a bad start and a Null length", 94
midOrder = Mid("test", "a", 2)
CheckErr "Mid with a bad start", 13
Dim fixedForPreserve(3)
ReDim Preserve fixedForPreserve("x")
CheckErr "ReDim Preserve of a fixed array with a bound that is not a number", 13
ReDim Preserve fixedForPreserve(5)
CheckErr "ReDim Preserve of a fixed array", 10
ReDim fixedForPreserve("x")
CheckErr "ReDim of a fixed array refuses before its bounds", 10
Call CDate(1)
CheckErr "Call CDate", 458
On Error GoTo 0
