' Eval, Execute, ExecuteGlobal and GetRef.
Dim g: g = 10
CheckT "Eval", Eval("g * 2"), 20, "Integer"
CheckT "Eval comparison", Eval("g = 10"), True, "Boolean"
ExecuteGlobal "Function Added(x): Added = x + g: End Function"
CheckT "ExecuteGlobal defines", Added(1), 11, "Integer"
Execute "g = g + 1"
CheckT "Execute at top level", g, 11, "Integer"
Function UsesLocals()
    Dim local_
    local_ = 5
    Execute "local_ = local_ * 3"
    UsesLocals = Eval("local_ + 1")
End Function
CheckT "Eval and Execute see locals", UsesLocals(), 16, "Integer"
' An object comes out of Eval as the object: one without a default member can be Set from it.
Class Plain
    Public Name
End Class
Class Counted
    Public Default Property Get Value
        Value = 7
    End Property
End Class
Dim plainObj: Set plainObj = New Plain
Dim viaEval: Set viaEval = Eval("plainObj")
CheckT "Eval hands over the object", viaEval Is plainObj, True, "Boolean"
Dim seven: Set seven = New Counted
CheckT "Eval's object in arithmetic is its default", Eval("seven") + 1, 8, "Integer"
Function Twice(x)
    Twice = x * 2
End Function
Dim f: Set f = GetRef("Twice")
CheckT "GetRef call", f(21), 42, "Integer"
CheckT "GetRef is object", IsObject(f), True, "Boolean"
Sub Handler()
    g = "handled"
End Sub
Set f = GetRef("Handler")
f
CheckT "GetRef Sub", g, "handled", "String"
