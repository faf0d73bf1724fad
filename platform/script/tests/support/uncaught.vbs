MsgBox "hello from MsgBox"
WScript.StdErr.WriteLine "to stderr"
x = 1 / 0
WScript.Echo "not reached"
