' Hostile input: results too long, expressions nested past any need and runaway patterns give
' an error or the right answer, never a crash or a wrong answer.
On Error Resume Next
Dim s
s = String(2147483647, "a")
CheckErr "String too long", 14
CheckT "nothing assigned", IsEmpty(s), True, "Boolean"
s = Space(2147483647)
CheckErr "Space too long", 14
CheckT "String of a character code", String(3, 65), "AAA", "String"
CheckT "String of the first character", String(2, "xy"), "xx", "String"
CheckT "Space", Space(3), "   ", "String"
On Error Goto 0

' Rounding to more places than a Double holds leaves the number as it is.
CheckT "Round to 309 places", Round(1.5, 309), 1.5, "Double"
CheckT "Round to 400 places", Round(0.5, 400), 0.5, "Double"
CheckT "Round of a huge number", Round(1E+300, 20), 1E+300, "Double"
CheckT "Round still rounds", Round(2.375, 2), 2.38, "Double"

' A flat chain of 70 000 operators compiles; so does a constant built of one.
Dim chain, chained
chain = "1" & Replace(Space(70000), " ", " + 1")
CheckT "long chain by Eval", Eval(chain), 70001, "Long"
Execute "chained = " & chain
CheckT "long chain by Execute", chained, 70001, "Long"
ExecuteGlobal "Const kChained = " & Replace(chain, "+", "-")
CheckT "long chain in a constant", kChained, -69999, "Long"
CheckT "long chain of comparisons", Eval("1 = 1" & Replace(Space(5000), " ", " = True")), True, "Boolean"
CheckT "long chain of concatenations", Len(Eval("""a""" & Replace(Space(50000), " ", " & ""b"""))), 50001, "Long"
' A chain of members nested that deep is refused with an error rather than a crash.
On Error Resume Next
Execute "x = a" & Replace(Space(100000), " ", ".b")
CheckErr "member chain too deep", 28
On Error Goto 0

' Past 65 536 member references in one module each still reads its own member.
Class MemberPair
    Public A, B
End Class
Dim pairObject, pairFirst, pairSecond
Set pairObject = New MemberPair
pairObject.A = "A"
pairObject.B = "B"
ExecuteGlobal Replace(Space(65540), " ", "pairFirst = pairObject.A" & vbLf) & "pairSecond = pairObject.B"
CheckT "member past 65 536 references", pairSecond, "B", "String"
