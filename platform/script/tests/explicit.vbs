Option Explicit
' Option Explicit: names must be declared.
Dim declared
declared = 1
On Error Resume Next
undeclared = 2
CheckErr "assignment to an undeclared name", 500
declared = undeclaredToo
CheckErr "reading an undeclared name", 500
On Error GoTo 0
CheckT "declared name", declared, 1, "Integer"
