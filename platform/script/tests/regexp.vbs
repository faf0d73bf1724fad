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

' A repetition over a long text is no runaway: matched or not, it answers.
Dim longList, numbers: Set numbers = New RegExp
numbers.Pattern = "^(\d+,)*\d+$"
longList = Replace(String(50000, "x"), "x", "12,") & "3"
CheckT "a list of 50 001 numbers", numbers.Test(longList), True, "Boolean"
CheckT "the same list ending badly", numbers.Test(longList & "x"), False, "Boolean"
CheckT "the same list broken in the middle", numbers.Test(longList & ",," & longList), False, "Boolean"
numbers.Pattern = "(a|b)*c"
CheckT "100 000 choices before the end", numbers.Test(String(100000, "a") & "c"), True, "Boolean"
CheckT "100 000 choices and no end", numbers.Test(String(100000, "b") & "d"), False, "Boolean"
numbers.Pattern = "(\d+,)*(\d+)"
numbers.Global = True
Set found = numbers.Execute(longList & " 7")
CheckT "Execute over the long list", found.Count, 2, "Long"
CheckT "its first match whole", Len(found(0).Value), Len(longList), "Long"
CheckT "its last group", found(0).SubMatches(1), "3", "String"
CheckT "Replace over the long list", numbers.Replace(longList & "x" & longList, "n"), "nxn", "String"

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
