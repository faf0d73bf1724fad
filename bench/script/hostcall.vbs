' 1 000 000 calls of a method of an object the host provides.
Dim args, i, n
Set args = WScript.Arguments
For i = 1 To 1000000
    n = args.Count
Next
WScript.Echo n
