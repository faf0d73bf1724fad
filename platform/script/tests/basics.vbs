' Literals, subtypes and operators.
Check "Integer literal", 5, 5
CheckT "Long literal", 32768, 32768, "Long"
CheckT "hex Integer", &HFF, 255, "Integer"
CheckT "hex -1", &HFFFF, -1, "Integer"
CheckT "hex Long", &H10000, 65536, "Long"
CheckT "octal", &O17, 15, "Integer"
CheckT "double literal", 1.5, 1.5, "Double"
CheckT "string with quote", "a""b", "a" & Chr(34) & "b", "String"
CheckT "Integer overflow to Long", 32767 + 1, 32768, "Long"
CheckT "Long overflow to Double", 2147483647 + 1, 2147483648, "Double"
CheckT "Integer times", 200 * 200, 40000, "Long"
CheckT "division is Double", 6 / 3, 2, "Double"
CheckT "integer division rounds operands", 7.5 \ 2, 4, "Long"
CheckT "integer division Integer", 7 \ 2, 3, "Integer"
CheckT "Mod rounds operands", 8.5 Mod 3, 2, "Long"
CheckT "Mod sign of dividend", -7 Mod 3, -1, "Integer"
CheckT "power", 2 ^ 10, 1024, "Double"
CheckT "negation binds tighter than power", -2 ^ 2, 4, "Double"
CheckT "concat numbers", 1 & 2, "12", "String"
CheckT "plus strings", "1" + "2", "12", "String"
CheckT "plus string number", "1" + 2, 3, "Double"
CheckT "Empty plus Empty", Empty + Empty, 0, "Integer"
CheckT "Null propagates", IsNull(Null + 1), True, "Boolean"
CheckT "Null concat", "a" & Null, "a", "String"
CheckT "Boolean plus", True + True, -2, "Integer"
CheckT "And of Integers", 6 And 3, 2, "Integer"
CheckT "Or of Booleans", True Or False, True, "Boolean"
CheckT "Xor", 5 Xor 3, 6, "Integer"
CheckT "Eqv", True Eqv False, False, "Boolean"
CheckT "Imp", False Imp False, True, "Boolean"
CheckT "Not Integer", Not 0, -1, "Integer"
CheckT "Null And False", Null And False, False, "Boolean"
CheckT "Null Or True", Null Or True, True, "Boolean"
CheckT "Not binds looser than =", Not 1 = 2, True, "Boolean"
CheckT "compare Null", IsNull(1 = Null), True, "Boolean"
CheckT "Empty equals 0", Empty = 0, True, "Boolean"
CheckT "Empty equals empty string", Empty = "", True, "Boolean"
CheckT "number literal vs string", 1 = "1", True, "Boolean"
Dim n, s
n = 1
s = "1"
CheckT "number variable vs string variable", n = s, False, "Boolean"
CheckT "number less than string", n < s, True, "Boolean"
CheckT "string compare binary", "a" < "B", False, "Boolean"
CheckT "date literal", #1/2/2003#, DateSerial(2003, 1, 2), "Date"
CheckT "date plus number", #1/2/2003# + 1, DateSerial(2003, 1, 3), "Date"
CheckT "date minus date", #1/3/2003# - #1/1/2003#, 2, "Double"
CheckT "line continuation", 1 + _
    2, 3, "Integer"
Dim a: a = 3: CheckT "colon separators", a, 3, "Integer"
' Accumulation in place keeps the rules of +.
Dim acc
acc = 32767: acc = acc + 1
CheckT "accumulate overflows to Long", acc, 32768, "Long"
acc = 2147483647: acc = acc + 1
CheckT "accumulate overflows to Double", acc, 2147483648, "Double"
acc = "a": acc = acc + "b"
CheckT "accumulate strings", acc, "ab", "String"
acc = Null: acc = acc + 1
CheckT "accumulate Null", IsNull(acc), True, "Boolean"
acc = 1.5: acc = acc + 1
CheckT "accumulate Double", acc, 2.5, "Double"
' A Double total takes numbers straight; anything else keeps the general rules.
Dim total_, addend_
For Each addend_ In Array(Array("2", 3.5, "Double"), Array(Empty, 1.5, "Double"), Array(True, 0.5, "Double"), _
                          Array(#1/1/2000#, #1/2/2000 12:00:00 PM#, "Date"), Array(CCur(2), 3.5, "Double"), _
                          Array(70000, 70001.5, "Double"), Array(CByte(2), 3.5, "Double"))
    total_ = 1.5: total_ = total_ + addend_(0)
    CheckT "Double total + " & TypeName(addend_(0)), total_, addend_(1), addend_(2)
Next
total_ = 1.5: total_ = total_ + Null
CheckT "Double total + Null", IsNull(total_), True, "Boolean"
On Error Resume Next
total_ = 1.7E308: total_ = total_ + 1.7E308
CheckT "Double total overflows", Err.Number, 6, "Long"
Err.Clear
On Error GoTo 0
Sub AddTo(ByRef target, amount)
    target = target + amount
End Sub
acc = 1: AddTo acc, 2
CheckT "accumulate through ByRef", acc, 3, "Integer"

' Accumulations done on the variable in place keep the rules of the general operators.
Dim acc, part, big, neg
acc = "ab": acc = acc & "cd": acc = acc & 5
CheckT "append a literal and a number", acc, "abcd5", "String"
acc = acc & Null
CheckT "append Null", acc, "abcd5", "String"
part = Null: part = part & Null
CheckT "Null & Null", IsNull(part), True, "Boolean"
part = 1: part = part & part
CheckT "append itself", part, "11", "String"
part = "1": part = part + part
CheckT "add strings in place", part, "11", "String"
acc = 32767: part = 1: acc = acc + part
CheckT "in-place add widens", acc, 32768, "Long"
acc = 2147483647: acc = acc + part
CheckT "in-place add to Double", acc, 2147483648, "Double"
acc = Empty: acc = acc + vbTab
CheckT "Empty + constant string", acc, vbTab, "String"
' Text appended to a variable's own text leaves every copy of it as it was.
acc = "ab": part = acc: acc = acc & "cd": acc = acc & acc
CheckT "append to itself", acc, "abcdabcd", "String"
CheckT "a copy keeps the text", part, "ab", "String"
Sub AppendTo(ByRef target, tail)
    target = target & tail
End Sub
acc = "": AppendTo acc, "x": AppendTo acc, part & part
CheckT "append through ByRef", acc, "xabab", "String"
Function Grown(n)
    Dim t, k, piece
    piece = "yz"
    For k = 1 To n: t = t & piece: t = t & Chr(48 + k Mod 10): Next
    Grown = t
End Function
CheckT "local text grown", Grown(300), Grown(299) & "yz0", "String"
CheckT "local text length", Len(Grown(300)), 900, "Long"
big = 100000: neg = -7
CheckT "Long Mod Integer", big Mod 7, 5, "Long"
CheckT "negative Mod", neg Mod 3, -1, "Integer"
CheckT "negative integer division", neg \ 2, -3, "Integer"
neg = -32768: part = -1
CheckT "Integer division overflow widens", neg \ part, 32768, "Long"
On Error Resume Next
part = 0: acc = big Mod part
CheckT "Mod by zero", Err.Number, 11, "Long"
Err.Clear
On Error GoTo 0
' Assignments between a procedure's own variables keep the rules of Let and of +.
Function LocalSum(x, y)
    Dim r
    r = "old text"
    r = x + y
    LocalSum = r
End Function
For Each addend_ In Array(Array(1, 2, 3, "Integer"), Array(32767, 1, 32768, "Long"), _
                          Array(2147483647, 1, 2147483648, "Double"), Array(1.5, 2, 3.5, "Double"), _
                          Array("1", "2", "12", "String"), Array("1", 2, 3, "Double"), Array(Empty, 2, 2, "Integer"))
    CheckT "local sum of " & TypeName(addend_(0)) & " and " & TypeName(addend_(1)), _
           LocalSum(addend_(0), addend_(1)), addend_(2), addend_(3)
Next
CheckT "local sum with Null", IsNull(LocalSum(Null, 1)), True, "Boolean"
Function SumOverflow(x)
    Dim r
    r = 7
    On Error Resume Next
    r = x + x
    SumOverflow = Err.Number & "/" & r
End Function
CheckT "overflowing local sum keeps the old value", SumOverflow(1.7E308), "6/7", "String"
Sub SumInto(ByRef target, x, y)
    target = x + y
End Sub
acc = 0: SumInto acc, 2, 3
CheckT "sum into a ByRef argument", acc, 5, "Integer"
Function LocalCopies(s)
    Dim a, b
    a = s
    b = a
    a = a & "!"
    LocalCopies = a & "/" & b
End Function
CheckT "local copies of text", LocalCopies("ab"), "ab!/ab", "String"
