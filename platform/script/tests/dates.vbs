' Dates and times.
SetLocale 1033
Dim d: d = DateSerial(2024, 2, 29)
CheckT "DateSerial", d, #2/29/2024#, "Date"
CheckT "DateSerial month overflow", DateSerial(2023, 13, 1), #1/1/2024#, "Date"
CheckT "DateSerial day zero", DateSerial(2024, 3, 0), #2/29/2024#, "Date"
CheckT "DateSerial two-digit year", Year(DateSerial(99, 1, 1)), 1999, "Integer"
CheckT "TimeSerial", TimeSerial(13, 30, 15), #1:30:15 PM#, "Date"
CheckT "TimeSerial overflow", TimeSerial(0, 90, 0), #1:30:00 AM#, "Date"
CheckT "Year", Year(d), 2024, "Integer"
CheckT "Month", Month(d), 2, "Integer"
CheckT "Day", Day(d), 29, "Integer"
CheckT "Hour", Hour(#3:04:05 PM#), 15, "Integer"
CheckT "Minute", Minute(#3:04:05 PM#), 4, "Integer"
CheckT "Second", Second(#3:04:05 PM#), 5, "Integer"
CheckT "Weekday", Weekday(#1/1/2024#), vbMonday, "Integer"
CheckT "Weekday first Monday", Weekday(#1/1/2024#, vbMonday), 1, "Integer"
CheckT "DateAdd month end", DateAdd("m", 1, #1/31/2024#), #2/29/2024#, "Date"
CheckT "DateAdd year", DateAdd("yyyy", -1, #2/29/2024#), #2/28/2023#, "Date"
CheckT "DateAdd days", DateAdd("d", 10, #12/25/2023#), #1/4/2024#, "Date"
CheckT "DateAdd hours", DateAdd("h", 25, #1/1/2024#), #1/2/2024 1:00:00 AM#, "Date"
CheckT "DateAdd quarter", DateAdd("q", 1, #11/30/2023#), #2/29/2024#, "Date"
CheckT "DateDiff days", DateDiff("d", #1/1/2024#, #3/1/2024#), 60, "Long"
CheckT "DateDiff months", DateDiff("m", #12/31/2023#, #1/1/2024#), 1, "Long"
CheckT "DateDiff years", DateDiff("yyyy", #12/31/2023#, #1/1/2024#), 1, "Long"
CheckT "DateDiff negative", DateDiff("d", #1/10/2024#, #1/1/2024#), -9, "Long"
CheckT "DateDiff minutes boundary", DateDiff("n", #10:00:59 AM#, #10:01:00 AM#), 1, "Long"
CheckT "DateDiff weeks", DateDiff("ww", #1/1/2024#, #1/15/2024#), 2, "Long"
CheckT "DatePart quarter", DatePart("q", #8/15/2024#), 3, "Integer"
CheckT "DatePart day of year", DatePart("y", #2/1/2024#), 32, "Integer"
CheckT "DatePart week", DatePart("ww", #1/7/2024#), 2, "Integer"
' Days before the first week are in the last week of the year before (2004 has 53 ISO weeks).
CheckT "DatePart week four days", DatePart("ww", #12/31/2004#, vbMonday, vbFirstFourDays), 53, "Integer"
CheckT "DatePart week of 1 January", DatePart("ww", #1/1/2005#, vbMonday, vbFirstFourDays), 53, "Integer"
CheckT "DatePart week full week", DatePart("ww", #1/2/2005#, vbMonday, vbFirstFullWeek), 52, "Integer"
CheckT "Weekday first day", Weekday(#1/1/2005#, vbMonday), 6, "Integer"
CheckT "MonthName", MonthName(2), "February", "String"
CheckT "MonthName short", MonthName(2, True), "Feb", "String"
CheckT "WeekdayName", WeekdayName(1), "Sunday", "String"
CheckT "WeekdayName first day", WeekdayName(1, False, vbMonday), "Monday", "String"
CheckT "DateValue", DateValue("2/29/2024 10:00:00 AM"), #2/29/2024#, "Date"
CheckT "TimeValue", TimeValue("2/29/2024 10:00:00 AM"), #10:00:00 AM#, "Date"
CheckT "CStr date", CStr(#2/29/2024#), "2/29/2024", "String"
CheckT "CStr date and time", CStr(#2/29/2024 1:05:00 PM#), "2/29/2024 1:05:00 PM", "String"
CheckT "FormatDateTime long", FormatDateTime(#2/29/2024#, vbLongDate), "Thursday, February 29, 2024", "String"
CheckT "FormatDateTime short", FormatDateTime(#2/29/2024#, vbShortDate), "2/29/2024", "String"
CheckT "FormatDateTime short time", FormatDateTime(#1:05:09 PM#, vbShortTime), "13:05", "String"
CheckT "FormatDateTime long time", FormatDateTime(#1:05:09 PM#, vbLongTime), "1:05:09 PM", "String"
CheckT "Date has no time", Date = Int(Now), True, "Boolean"
CheckT "Now is a Date", TypeName(Now), "Date", "String"
CheckT "Time below one day", CDbl(Time) < 1, True, "Boolean"
SetLocale 1049
CheckT "Russian short date", CStr(#2/29/2024#), "29.02.2024", "String"
CheckT "Russian month name", MonthName(1), ChrW(1103) & ChrW(1085) & ChrW(1074) & ChrW(1072) & ChrW(1088) & ChrW(1100), "String"
SetLocale 1033

On Error Resume Next
x = DateAdd("x", 1, Now)
CheckErr "bad interval", 5
x = MonthName(13)
CheckErr "MonthName range", 5
x = CDate("not a date")
CheckErr "CDate mismatch", 13
On Error GoTo 0

' Dates with the month as a word: English names always, the locale's own names besides.
Dim named
For Each named In Array("March 5, 2024", "5 Mar 2024", "5-Mar-2024", "Mar. 5 2024", "2024 March 5", "march 5, 24", "Sept 5, 2024")
    If InStr(named, "Sept") = 0 Then
        CheckT "DateValue " & named, DateValue(named), #3/5/2024#, "Date"
    Else
        CheckT "DateValue " & named, DateValue(named), #9/5/2024#, "Date"
    End If
Next
CheckT "CDate month name", CDate("5 Mar 2024"), #3/5/2024#, "Date"
CheckT "CDate month name and time", CDate("March 5, 2024 10:30 PM"), #3/5/2024 10:30:00 PM#, "Date"
CheckT "month and year", DateValue("March 2024"), #3/1/2024#, "Date"
CheckT "month and day", DateValue("December 25"), DateSerial(Year(Date), 12, 25), "Date"
CheckT "IsDate month name", IsDate("Mar 5, 2024"), True, "Boolean"
For Each named In Array("Marsh 5, 2024", "Ma 5 2024", "March", "5 March April 2024", "February 30, 2024", "5 Mar, , 2024", "5 марта 2024")
    CheckT "IsDate " & named, IsDate(named), False, "Boolean"
Next
SetLocale 1049
CheckT "Russian genitive", CDate("5 марта 2024"), #3/5/2024#, "Date"
CheckT "Russian nominative", DateValue("Март 2024"), #3/1/2024#, "Date"
CheckT "Russian short", DateValue("5 мар 2024"), #3/5/2024#, "Date"
CheckT "Russian short with a point", DateValue("5 сент. 2024"), #9/5/2024#, "Date"
CheckT "Russian May", DateValue("9 мая 2024"), #5/9/2024#, "Date"
CheckT "English under Russian", CDate("March 5, 2024"), #3/5/2024#, "Date"
CheckT "IsDate Russian", IsDate("5 марта 2024"), True, "Boolean"
SetLocale 1033

' A negative date counts its days back from the epoch and its time forward.
CheckT "negative date", CDate(-1.25), #12/29/1899 6:00:00 AM#, "Date"
CheckT "negative date's text", CStr(CDate(-1.25)), "12/29/1899 6:00:00 AM", "String"
CheckT "negative date's hour", Hour(CDate(-1.25)), 6, "Integer"
CheckT "negative date's day", Day(-1.25), 29, "Integer"
