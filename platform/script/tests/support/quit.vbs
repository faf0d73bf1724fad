On Error Resume Next
WScript.Echo "a", 1, True
WScript.Quit 3
WScript.Echo "not reached"
