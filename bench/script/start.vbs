' Nothing but the interpreter's own start and end: the part of every other figure that is not
' the program's.
