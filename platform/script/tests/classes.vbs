' Classes: fields, properties, default members, Me, Initialize and Terminate.
Dim log_

Class Counter
    Private m_count
    Public Name
    Private Sub Class_Initialize()
        m_count = 0
        Name = "c"
        log_ = log_ & "init;"
    End Sub
    Private Sub Class_Terminate()
        log_ = log_ & "term " & Name & ";"
    End Sub
    Public Default Property Get Count()
        Count = m_count
    End Property
    Public Property Let Count(v)
        If v < 0 Then Err.Raise 5
        m_count = v
    End Property
    Public Function Add(n)
        m_count = m_count + n
        Set Add = Me
    End Function
    Public Sub Reset()
        Count = 0
    End Sub
    Private Function Secret()
        Secret = 42
    End Function
    Public Function CallSecret()
        CallSecret = Secret() + Me.Count
    End Function
End Class

Class Holder
    Private m_item
    Public Property Set Item(o)
        Set m_item = o
    End Property
    Public Property Get Item()
        Set Item = m_item
    End Property
    Public Items(2)
End Class

Dim c, d
Set c = New Counter
CheckT "Initialize ran", log_, "init;", "String"
c.Count = 5
CheckT "Property Let and Get", c.Count, 5, "Integer"
Dim byDefault: byDefault = c
CheckT "default property", byDefault, 5, "Integer"
CheckT "default property in arithmetic", c + 1, 6, "Integer"
c.Add(2).Add 3
CheckT "method chain through Me", c.Count, 10, "Integer"
CheckT "private call inside class", c.CallSecret(), 52, "Integer"
c.Reset
CheckT "property assigned inside class", c.Count, 0, "Integer"
CheckT "public field", c.Name, "c", "String"
CheckT "TypeName of instance", TypeName(c), "Counter", "String"
CheckT "VarType of instance with default", VarType(c), vbInteger, "Integer"
CheckT "IsObject", IsObject(c), True, "Boolean"
Set d = c
CheckT "Is same", d Is c, True, "Boolean"
CheckT "Is Nothing", c Is Nothing, False, "Boolean"
Set d = Nothing
CheckT "still alive", log_, "init;", "String"
c.Name = "x"
Set c = Nothing
CheckT "Terminate on last release", log_, "init;term x;", "String"

On Error Resume Next
Set c = New Counter
x = c.Secret()
CheckErr "private member from outside", 438
x = c.NoSuchThing
CheckErr "missing member", 438
c.Count = -1
CheckErr "Err.Raise inside property", 5
Set y = New Undefined
CheckErr "class not defined", 506
n = Nothing.Count
CheckErr "Nothing member", 424
Dim plain: plain = 3
n = plain.Count
CheckErr "member of non-object", 424
On Error GoTo 0

Dim h: Set h = New Holder
Set h.Item = New Counter
h.Item.Count = 7
CheckT "Property Set and Get object", h.Item.Count, 7, "Integer"
h.Items(1) = "one"
CheckT "array field element", h.Items(1), "one", "String"
CheckT "UBound of array field", UBound(h.Items), 2, "Long"

' Objects given ByRef to a procedure may be replaced.
Sub Replace(o)
    Set o = New Counter
    o.Count = 99
End Sub
Dim r: Set r = New Counter
Replace r
CheckT "object ByRef", r.Count, 99, "Integer"

' A property without parameters, indexed through its value.
Class Table
    Private m_rows
    Private Sub Class_Initialize()
        m_rows = Array("r0", "r1", "r2")
    End Sub
    Public Property Get Rows()
        Rows = m_rows
    End Property
    Public Function Pick(i)
        Pick = m_rows(i)
    End Function
End Class
Dim t: Set t = New Table
CheckT "property value indexed", t.Rows(2), "r2", "String"
CheckT "UBound of property value", UBound(t.Rows), 2, "Long"
CheckT "method with argument", t.Pick(1), "r1", "String"

Class Guarded
    Private m_v
    Public Property Get V()
        V = "none"
        If IsEmpty(m_v) Then Exit Property
        V = m_v
    End Property
    Public Property Let V(x)
        m_v = x
    End Property
End Class
Dim gd: Set gd = New Guarded
CheckT "Exit Property", gd.V, "none", "String"
gd.V = "set"
CheckT "after Let", gd.V, "set", "String"

' The type tests judge an object with a default property by that property's value, as scripts
' that ask IsNull(rs("Name")) of a field object expect; an object without one stays an object.
Class Cell
    Public Content
    Public Default Property Get Value()
        Value = Content
    End Property
End Class
Dim box: Set box = New Cell
box.Content = Null
CheckT "IsNull of a default Null", IsNull(box), True, "Boolean"
CheckT "VarType of a default Null", VarType(box), vbNull, "Integer"
box.Content = Empty
CheckT "IsEmpty of a default Empty", IsEmpty(box), True, "Boolean"
box.Content = "12,5"
CheckT "IsNumeric of a default text", IsNumeric(box), True, "Boolean"
box.Content = DateSerial(2026, 12, 14)
CheckT "IsDate of a default date", IsDate(box), True, "Boolean"
CheckT "IsNumeric of a default date", IsNumeric(box), False, "Boolean"
CheckT "IsObject stays true", IsObject(box), True, "Boolean"
CheckT "IsNull of an object without default", IsNull(gd), False, "Boolean"
CheckT "VarType of an object without default", VarType(gd), vbObject, "Integer"
Function LetOfLocalObject()
    Dim o, v
    Set o = New Cell
    o.Content = 42
    v = o
    LetOfLocalObject = v
End Function
CheckT "Let of a local object takes its default", LetOfLocalObject(), 42, "Integer"
