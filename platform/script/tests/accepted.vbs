Option Explicit
' Texts the classic engine accepts, some of which fail only when they run; literals and constants.
Dim hi, x, y, o, r

' "&h" before a letter that is no digit is the & operator and a name.
hi = "there"
CheckT "& before a name starting with h", "x" &hi, "xthere", "String"
CheckT "&o before a name", 1 &ok_, "1ok", "String"
Function ok_() : ok_ = "ok" : End Function
CheckT "><", 2 >< 1, True, "Boolean"
CheckT ">< equal", 1 >< 1, False, "Boolean"

' A procedure inside an If of the global code is defined whatever the condition.
If False Then
    Function DefinedInIf(n)
        DefinedInIf = n * 2
    End Function
End If
CheckT "Function inside If False", DefinedInIf(4), 8, "Integer"
For x = 1 To 0
    Sub DefinedInLoop() : r = "loop sub" : End Sub
Next
DefinedInLoop
CheckT "Sub inside a loop that never runs", r, "loop sub", "String"

' One-line procedures, and End right after a statement.
Sub OneLine() r = "one line" End Sub
OneLine
CheckT "one-line Sub", r, "one line", "String"
Function OneLineF(n) OneLineF = n + 1 End Function
CheckT "one-line Function", OneLineF(1), 2, "Integer"
Function EndAfterStatement(n)
    EndAfterStatement = n & "!" End Function
CheckT "End Function after a statement", EndAfterStatement("a"), "a!", "String"
Class OneLineMembers
    Public [rem]
    Public Property Get P() P = 5 End Property
    Sub M() : r = "m" : End Sub End Class
Set o = New OneLineMembers
CheckT "one-line Property Get", o.P, 5, "Integer"
o.M
CheckT "End Class after End Sub", r, "m", "String"

' A second procedure of the same name replaces the first.
Function Twice()
    Twice = 1
End Function
Function Twice()
    Twice = 2
End Function
CheckT "last of two Functions wins", Twice(), 2, "Integer"

' Me outside a class is the script's global object.
CheckT "TypeName(Me) at script level", TypeName(Me), "Object", "String"
CheckT "a procedure through Me", Me.OneLineF(2), 3, "Integer"

' rem after a dot names a member.
o.rem = 3
CheckT "obj.rem", o.rem, 3, "Integer"

' Calling through parentheses.
CheckT "(F)(x)", (OneLineF)(5), 6, "Integer"
y = Array(7, 8)
CheckT "(array)(i)", (y)(1), 8, "Integer"

' ReDim declares its array, under Option Explicit too.
ReDim declaredByReDim(3)
CheckT "ReDim declares a global", UBound(declaredByReDim), 3, "Long"
Sub ReDimInProcedure()
    ReDim localByReDim(2)
    localByReDim(2) = "l"
    r = UBound(localByReDim) & localByReDim(2)
End Sub
ReDimInProcedure
CheckT "ReDim declares a local", r, "2l", "String"

' Run-time errors where the text is accepted.
On Error Resume Next
x = Randomize(0)
CheckErr "Randomize used as a function", 13
Call LBound()
CheckErr "LBound without arguments", 450
x = Len("a", "b")
CheckErr "Len with two arguments", 450
Call CInt(1, 2)
CheckErr "Call CInt with two arguments", 450
Call CInt(1)
CheckErr "Call CInt(1) runs as a statement and fails", 458
x = .prop
CheckErr ".prop outside With", 505
.prop = 1
CheckErr ".prop assigned outside With", 505
On Error GoTo 0

' Literals: a trailing & reads 32 bits; the value takes the smallest type that holds it.
CheckT "&hffff&", &hffff&, 65535, "Long"
CheckT "&hffFFffFF&", &hffFFffFF&, -1, "Integer"
CheckT "&hffff", &hffff, -1, "Integer"
CheckT "&h7fff&", &h7fff&, 32767, "Integer"
CheckT "&h10000", &h10000, 65536, "Long"
CheckT "&o177777&", &o177777&, 65535, "Long"
CheckT "vbRed", vbRed, 255, "Long"
CheckT "vbBlack", vbBlack, 0, "Long"
CheckT "vbWhite", vbWhite, 16777215, "Long"
CheckT "vbMsgBoxHelpButton", vbMsgBoxHelpButton, 16384, "Long"
CheckT "vbOKCancel stays Integer", vbOKCancel, 1, "Integer"
