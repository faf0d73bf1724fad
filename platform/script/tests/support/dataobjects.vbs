' The data objects load with their first use: every name, the versioned ones too, makes an
' object, and their errors reach the script with their texts.
Set c = CreateObject("ADODB.Connection")
Set r = CreateObject("ADODB.Recordset.6.0")
Set m = CreateObject("adodb.command")
WScript.Echo TypeName(c), TypeName(r), TypeName(m), c.State
On Error Resume Next
c.Open "Provider=Nope"
WScript.Echo Hex(Err.Number), Err.Description
