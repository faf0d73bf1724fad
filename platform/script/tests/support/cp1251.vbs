' Жёлтый: a windows-1251 file without a mark.
WScript.Echo AscW("Ж") & " " & Len("Жёлтый")
