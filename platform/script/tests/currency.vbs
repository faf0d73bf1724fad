' Currency is a count of ten-thousandths: products and quotients are exact and rounded half to
' even, formatting shows the count's own digits, and a value past the range is error 6.
Check "product rounds half to even up", CCur("0.0003") * CCur("0.5"), CCur("0.0002")
Check "product rounds half to even down", CCur("0.0001") * CCur("0.5"), CCur("0")
Check "negative product tie", CCur("-0.0003") * CCur("0.5"), CCur("-0.0002")
Check "product by a Long", CCur("92233720368547.7") * 10, CCur("922337203685477")
Check "quotient by a Long", CCur("0.0005") / 2, CCur("0.0002")
Check "quotient of two amounts", CCur("10") / CCur("3"), CCur("3.3333")

' Price times quantity at 10^11 (the exact products, rounded half to even).
Dim cases, c
cases = Array( _
    Array("54452976302.8279", "8.532", "464592793815.7276"), _
    Array("18155304640.5072", "7.024", "127522859794.9226"), _
    Array("51172885418.1905", "7.6388", "390899437132.4736"), _
    Array("34172723380.6069", "0.4915", "16795893541.5683"), _
    Array("58823936644.7962", "5.4811", "322419879143.7925"), _
    Array("37096119679.6815", "1.189", "44107286299.1413"), _
    Array("57796780226.5294", "0.7748", "44780945319.515"), _
    Array("73664655358.8911", "1.6227", "119535636250.8726"))
For Each c In cases
    Check "price " & c(0) & " x " & c(1), CCur(c(0)) * CCur(c(1)), CCur(c(2))
Next

On Error Resume Next
Dim cy
cy = CCur("922337203685477") * 100
CheckErr "product past the range", 6
cy = CCur("-922337203685477.5808") * -1
CheckErr "minimum times -1", 6
cy = CCur(-922337203685477.6)
CheckErr "Double just below the range", 6
cy = CCur(922337203685477.6)
CheckErr "Double just above the range", 6
cy = CCur(-922337203685477.5)
CheckErr "Double inside the range", 0
On Error Goto 0
Check "Double near the end keeps its value", CCur(-922337203685477.5), CCur("-922337203685477.5")
Check "Double tie to even down", CCur(0.03125), CCur("0.0312")
Check "Double tie to even up", CCur(-0.09375), CCur("-0.0938")

Check "FormatNumber from the count", FormatNumber(CCur("176510951459.4945"), 2), "176,510,951,459.49"
Check "FormatNumber half away", FormatNumber(CCur("0.125"), 2), "0.13"
Check "FormatNumber past four places", FormatNumber(CCur("1.2345"), 6), "1.234500"
Check "FormatNumber whole", FormatNumber(CCur("-2.5"), 0), "-3"
Check "FormatCurrency of the minimum", FormatCurrency(CCur("-922337203685477.5808"), 4), "($922,337,203,685,477.5808)"
Check "FormatPercent of an amount", FormatPercent(CCur("0.1235"), 1), "12.4%"
