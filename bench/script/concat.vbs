' 200 000 concatenations, the text handed on every 500 as a report line would be.
Dim i, s, total
total = 0
For i = 1 To 200000
    s = s & "ab"
    If i Mod 500 = 0 Then
        total = total + Len(s)
        s = ""
    End If
Next
WScript.Echo total
