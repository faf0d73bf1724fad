# Nothing but the interpreter's own start and end.
