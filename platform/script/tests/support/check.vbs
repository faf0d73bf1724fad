
' ---- checking procedures appended to every conformance program ----
Dim checkPassed_, checkFailed_

' The value and its subtype must both match the expected value's.
Sub Check(name, actual, expected)
    CheckT name, actual, expected, TypeName(expected)
End Sub

' The value must match and TypeName(actual) must be typeName.
Sub CheckT(name, actual, expected, typeName_)
    Dim same
    If IsObject(actual) Or IsObject(expected) Then
        same = False
        If IsObject(actual) And IsObject(expected) Then same = (actual Is expected)
    ElseIf IsNull(expected) Then
        same = IsNull(actual)
    ElseIf IsNull(actual) Then
        same = False
    ElseIf IsEmpty(expected) Then
        same = IsEmpty(actual)
    ElseIf IsArray(actual) Or IsArray(expected) Then
        same = False
    Else
        same = (TypeName(actual) = TypeName(expected) Or IsNumber_(actual) And IsNumber_(expected))
        If same Then same = (actual = expected)
    End If
    If same And TypeName(actual) <> typeName_ Then same = False
    If same Then
        checkPassed_ = checkPassed_ + 1
    Else
        checkFailed_ = checkFailed_ + 1
        WScript.Echo "FAIL " & name & ": got " & Describe_(actual) & ", expected " & Describe_(expected) & " (" & typeName_ & ")"
    End If
End Sub

' Err.Number must be the expected number; clears Err.
Sub CheckErr(name, expected)
    Dim n
    n = Err.Number
    Err.Clear
    If n = expected Then
        checkPassed_ = checkPassed_ + 1
    Else
        checkFailed_ = checkFailed_ + 1
        WScript.Echo "FAIL " & name & ": error " & n & ", expected " & expected
    End If
End Sub

Function IsNumber_(v)
    Dim t
    t = VarType(v)
    IsNumber_ = (t >= 2 And t <= 7) Or t = 17
End Function

Function Describe_(v)
    If IsObject(v) Then
        Describe_ = "object " & TypeName(v)
    ElseIf IsArray(v) Then
        Describe_ = "array"
    ElseIf IsNull(v) Then
        Describe_ = "Null"
    Else
        Describe_ = "[" & v & "] " & TypeName(v)
    End If
End Function

WScript.Echo (checkPassed_ + 0) & " passed, " & (checkFailed_ + 0) & " failed"
If checkFailed_ > 0 Then WScript.Quit 1
