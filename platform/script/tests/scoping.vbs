' Names a procedure assigns without declaring them (no Option Explicit).

Sub MakeLocal()
    fresh = 5                   ' no global "fresh": a local of this call
    CheckT "implicit local inside", fresh, 5, "Integer"
End Sub
MakeLocal
CheckT "implicit local gone after the call", IsEmpty(fresh), True, "Boolean"

shared = 1                      ' a global made by assignment before the call
Sub Bump()
    shared = shared + 1
End Sub
Bump
CheckT "existing implicit global updated", shared, 2, "Integer"

Sub Counter()
    For k = 1 To 3: Next        ' a loop counter is assigned as well
    hits = hits + 1             ' a new local each call: always 1
    CheckT "fresh local each call", hits, 1, "Integer"
End Sub
Counter
Counter
CheckT "loop counter stayed local", IsEmpty(k), True, "Boolean"

Dim declaredLater
Sub SetDeclared()
    declaredLater = "set"
End Sub
SetDeclared
CheckT "Dim anywhere in the text is global", declaredLater, "set", "String"

Sub Recurse(n)
    depth = n
    If n > 0 Then Recurse n - 1
    CheckT "each frame keeps its own local", depth, n, "Integer"
End Sub
Recurse 3

Sub UseLater()
    madeLater = "inner"
End Sub
UseLater
CheckT "no global before the call", IsEmpty(madeLater), True, "Boolean"
ExecuteGlobal "madeLater = ""outer"""
UseLater
CheckT "a global made later is the one assigned", madeLater, "inner", "String"

Class Holder
    Public Sub Work()
        tmp = 7
        CheckT "implicit local in a method", tmp, 7, "Integer"
    End Sub
End Class
Dim h: Set h = New Holder
h.Work
CheckT "method local gone", IsEmpty(tmp), True, "Boolean"
