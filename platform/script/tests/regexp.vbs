' The RegExp class.
Dim re, m, ms
Set re = New RegExp
re.Pattern = "(\d+)-(\d+)"
CheckT "Test", re.Test("ab 12-34 cd"), True, "Boolean"
CheckT "Test no match", re.Test("abc"), False, "Boolean"
Set ms = re.Execute("x 1-2 y 33-44")
CheckT "non-global finds one", ms.Count, 1, "Long"
re.Global = True
Set ms = re.Execute("x 1-2 y 33-44")
CheckT "global finds all", ms.Count, 2, "Long"
Set m = ms(1)
CheckT "Match value", m.Value, "33-44", "String"
CheckT "Match default", ms.Item(0) & "", "1-2", "String"
CheckT "FirstIndex", m.FirstIndex, 8, "Long"
CheckT "Length", m.Length, 5, "Long"
CheckT "SubMatches", m.SubMatches(1), "44", "String"
CheckT "SubMatches count", m.SubMatches.Count, 2, "Long"
Dim total
For Each m In ms
    total = total + CInt(m.SubMatches(0))
Next
CheckT "For Each over matches", total, 34, "Integer"
CheckT "Replace groups", re.Replace("1-2 and 3-4", "$2-$1"), "2-1 and 4-3", "String"
CheckT "Replace whole match", re.Replace("1-2", "[$&]"), "[1-2]", "String"
re.Pattern = "^b"
re.Multiline = True
CheckT "Multiline", re.Test("a" & vbLf & "b"), True, "Boolean"
re.Pattern = "HELLO"
re.IgnoreCase = True
CheckT "IgnoreCase", re.Test("say hello"), True, "Boolean"
Dim re2: Set re2 = CreateObject("VBScript.RegExp")
re2.Pattern = "a+"
re2.Global = True
CheckT "CreateObject RegExp", re2.Replace("caaat", "A"), "cAt", "String"
CheckT "TypeName RegExp", TypeName(re2), "IRegExp2", "String"
On Error Resume Next
re2.Pattern = "(unclosed"
x = re2.Test("a")
CheckErr "bad pattern", 5017
On Error GoTo 0

' A pattern that gives up (its backtracking limit) is an error, never a "no match".
Dim runaway
Set runaway = New RegExp
runaway.Pattern = "(x+x+)+y"
On Error Resume Next
found = runaway.Test(String(40, "x") & "!xxy")
CheckErr "backtracking limit", 28
CheckT "no answer given", IsEmpty(found), True, "Boolean"
On Error Goto 0
runaway.Pattern = "x+y"
CheckT "the same text otherwise", runaway.Test(String(40, "x") & "!xxy"), True, "Boolean"

' Global Replace and Execute over many matches (each match does not rescan the text).
Dim many
Set many = New RegExp
many.Pattern = "a"
many.Global = True
CheckT "Replace 200 000 matches", Len(many.Replace(String(200000, "a"), "bc")), 400000, "Long"
CheckT "Execute 200 000 matches", many.Execute(String(200000, "a")).Count, 200000, "Long"
' A lone surrogate in the text is matched around, at its own position.
many.Pattern = "b"
CheckT "lone surrogate", many.Execute(ChrW(&HD800) & "ab")(0).FirstIndex, 2, "Long"
CheckT "lone surrogate kept by Replace", AscW(many.Replace(ChrW(&HD800) & "b", "c")), AscW(ChrW(&HD800)), "Integer"
