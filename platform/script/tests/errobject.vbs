' Err.Raise and the errors of statements, with the texts Err shows.
On Error Resume Next

' Raise keeps the help file and context; what a later Raise leaves out comes from Err.
Err.Raise 1, "s", "d", "hf", 7
CheckT "Raise number", Err.Number, 1, "Long"
CheckT "Raise help file", Err.HelpFile, "hf", "String"
CheckT "Raise help context", Err.HelpContext, 7, "Long"
Err.Raise 5
CheckT "second Raise keeps the source", Err.Source, "s", "String"
CheckT "second Raise keeps the description", Err.Description, "d", "String"
CheckT "second Raise keeps the help file", Err.HelpFile, "hf", "String"
CheckErr "second Raise number", 5
Err.Raise 5
CheckT "after Clear the standard text", Err.Description, "Invalid procedure call or argument", "String"
Err.Clear

' Numbers: an HRESULT the engine knows becomes its number; others out of range are error 5.
Err.Raise &h8007000E&
CheckT "E_OUTOFMEMORY description", Err.Description, "Out of memory", "String"
CheckErr "E_OUTOFMEMORY is 7", 7
Err.Raise &h800A000B&
CheckErr "a script HRESULT is its number", 11
Err.Raise 70000
CheckT "number too large", Err.Description, "Invalid procedure call or argument", "String"
CheckErr "number too large is 5", 5
Err.Raise 0
CheckErr "number 0 is 5", 5
Err.Raise vbObjectError + 1
CheckErr "vbObjectError numbers stay", vbObjectError + 1

' The standard texts, without the name (the host's report adds it).
x = undefinedFunction(1)
CheckT "no name in Type mismatch", Err.Description, "Type mismatch", "String"
CheckErr "undefined function", 13
Set o = New RegExp
o.NoSuchMember
CheckT "no name in 438", Err.Description, "Object doesn't support this property or method", "String"
CheckErr "no such member", 438
Class Plain
End Class
Set o = New Plain
o.Missing = 1
CheckT "no name for a script class", Err.Description, "Object doesn't support this property or method", "String"
Err.Clear

' With needs an object.
With 42
End With
CheckErr "With 42", 424
With "text"
End With
CheckErr "With a string", 424
With New RegExp
    .Pattern = "a"
    CheckT "With an object", .Pattern, "a", "String"
End With
CheckErr "With an object is no error", 0

' Arrays: Dim a() has no bounds yet; a fixed array refuses ReDim whatever the bounds.
Dim never()
x = Empty
x = UBound(never)
CheckErr "UBound of Dim a()", 9
CheckT "no value", IsEmpty(x), True, "Boolean"
x = LBound(never)
CheckErr "LBound of Dim a()", 9
CheckT "still an array", VarType(never), 8204, "Integer"
ReDim Preserve never(2)
CheckT "ReDim Preserve gives it bounds", UBound(never), 2, "Long"
noBounds = Array()
CheckT "Array() has bounds", UBound(noBounds), -1, "Long"
Dim fixedA(3)
ReDim fixedA(3)
CheckErr "ReDim of a fixed array, same bounds", 10
ReDim fixedA(-5)
CheckErr "ReDim of a fixed array, bad bounds", 10
ReDim Preserve fixedA(5)
CheckErr "ReDim Preserve of a fixed array", 10
CheckT "fixed array kept", UBound(fixedA), 3, "Long"
Class WithArrays
    Public fixedField(2), dynField()
    Function Tries()
        On Error Resume Next
        ReDim fixedField(4)
        Tries = Err.Number
        Err.Clear
        x = UBound(dynField)
        Tries = Tries & " " & Err.Number
    End Function
End Class
Set o = New WithArrays
CheckT "array fields", o.Tries(), "10 9", "String"
