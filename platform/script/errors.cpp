/*
 * Turns error numbers into localized text and into the exceptions that carry them through the
 * engine. The two throw functions build a ScriptError, take its description from a sorted table by
 * binary search, and throw it wrapped in a ScriptException. Whoever catches it can ask the
 * ScriptError for an HRESULT or for a text that includes the detail, such as the offending name.
 * The table is constant and the functions keep no state between calls, so the language is chosen
 * anew on each lookup.
 */
#include "platform/script/errors.h"

#include <algorithm>
#include <iterator>

namespace vbs {

namespace {

// One row per number: the classic engine's text in English, Russian and Ukrainian, as a user of
// that language knows it from the engine of their own system. Sorted by number.
struct ErrorText {
    // The search key. A new row must go in at its numeric place, because errorDescription finds
    // rows by binary search; the static_assert after the table stops the build if the order is
    // broken. That check accepts equal neighbours, though, and the search stops at the first of
    // them, so a second row with the same number would never be found.
    int number;
    // Also the fallback for every language without a column of its own, so it must be filled in
    // for each row. Like the other two texts it is a null-terminated UTF-16 literal, which
    // fromUtf16 reads up to the terminator.
    const char16_t* english;
    // Adding a language takes a further field like this one, a text in every row in the same
    // position, and a case in the switch of errorDescription. The rows are filled by position, so
    // the order of the fields must match the order of the texts.
    const char16_t* russian;
    const char16_t* ukrainian;
};

// clang-format off
constexpr ErrorText kErrorTexts[] = {
    {3, u"Return without GOSUB", u"Return без GOSUB", u"Return без GOSUB"},
    {5, u"Invalid procedure call or argument", u"Недопустимый вызов процедуры или аргумент", u"Неприпустимий виклик процедури або аргумент"},
    {6, u"Overflow", u"Переполнение", u"Переповнення"},
    {7, u"Out of memory", u"Недостаточно памяти", u"Недостатньо пам'яті"},
    {9, u"Subscript out of range", u"Индекс выходит за пределы диапазона", u"Індекс поза межами діапазону"},
    {10, u"This array is fixed or temporarily locked", u"Этот массив фиксирован или временно заблокирован", u"Цей масив фіксований або тимчасово заблокований"},
    {11, u"Division by zero", u"Деление на ноль", u"Ділення на нуль"},
    {13, u"Type mismatch", u"Несоответствие типа", u"Невідповідність типу"},
    {14, u"Out of string space", u"Недостаточно места для строки", u"Недостатньо місця для рядка"},
    {17, u"Can't perform requested operation", u"Невозможно выполнить требуемую операцию", u"Неможливо виконати потрібну операцію"},
    {18, u"User interrupt occurred", u"Прерывание пользователем", u"Переривання користувачем"},
    {28, u"Out of stack space", u"Недостаточно места в стеке", u"Недостатньо місця в стеку"},
    {35, u"Sub or Function not defined", u"Процедура Sub или Function не определена", u"Процедуру Sub або Function не визначено"},
    {48, u"Error in loading DLL", u"Ошибка при загрузке DLL", u"Помилка під час завантаження DLL"},
    {51, u"Internal error", u"Внутренняя ошибка", u"Внутрішня помилка"},
    {52, u"Bad file name or number", u"Неверное имя или номер файла", u"Неправильне ім'я або номер файлу"},
    {53, u"File not found", u"Файл не найден", u"Файл не знайдено"},
    {54, u"Bad file mode", u"Неверный режим файла", u"Неправильний режим файлу"},
    {55, u"File already open", u"Файл уже открыт", u"Файл уже відкрито"},
    {57, u"Device I/O error", u"Ошибка ввода/вывода устройства", u"Помилка введення/виведення пристрою"},
    {58, u"File already exists", u"Файл уже существует", u"Файл уже існує"},
    {61, u"Disk full", u"Диск заполнен", u"Диск заповнено"},
    {62, u"Input past end of file", u"Ввод за концом файла", u"Введення за кінцем файлу"},
    {67, u"Too many files", u"Слишком много файлов", u"Забагато файлів"},
    {68, u"Device unavailable", u"Устройство недоступно", u"Пристрій недоступний"},
    {70, u"Permission denied", u"Отказано в разрешении", u"Відмовлено в дозволі"},
    {71, u"Disk not ready", u"Диск не готов", u"Диск не готовий"},
    {74, u"Can't rename with different drive", u"Невозможно переименовать с другим диском", u"Неможливо перейменувати з іншим диском"},
    {75, u"Path/File access error", u"Ошибка доступа к пути/файлу", u"Помилка доступу до шляху/файлу"},
    {76, u"Path not found", u"Путь не найден", u"Шлях не знайдено"},
    {91, u"Object variable not set", u"Переменная объекта не задана", u"Змінну об'єкта не задано"},
    {92, u"For loop not initialized", u"Цикл For не инициализирован", u"Цикл For не ініціалізовано"},
    {94, u"Invalid use of Null", u"Недопустимое использование Null", u"Неприпустиме використання Null"},
    {322, u"Can't create necessary temporary file", u"Невозможно создать необходимый временный файл", u"Неможливо створити потрібний тимчасовий файл"},
    {424, u"Object required", u"Требуется объект", u"Потрібен об'єкт"},
    {429, u"ActiveX component can't create object", u"Невозможно создание объекта сервером программирования объектов", u"Сервер програмування об'єктів не може створити об'єкт"},
    {430, u"Class doesn't support Automation", u"Класс не поддерживает автоматизацию", u"Клас не підтримує автоматизацію"},
    {432, u"File name or class name not found during Automation operation", u"Имя файла или класса не найдено во время операции автоматизации", u"Ім'я файлу або класу не знайдено під час операції автоматизації"},
    {438, u"Object doesn't support this property or method", u"Объект не поддерживает это свойство или метод", u"Об'єкт не підтримує цю властивість або метод"},
    {440, u"Automation error", u"Ошибка автоматизации", u"Помилка автоматизації"},
    {445, u"Object doesn't support this action", u"Объект не поддерживает это действие", u"Об'єкт не підтримує цю дію"},
    {446, u"Object doesn't support named arguments", u"Объект не поддерживает именованные аргументы", u"Об'єкт не підтримує іменовані аргументи"},
    {447, u"Object doesn't support current locale setting", u"Объект не поддерживает текущие региональные параметры", u"Об'єкт не підтримує поточні регіональні параметри"},
    {448, u"Named argument not found", u"Именованный аргумент не найден", u"Іменований аргумент не знайдено"},
    {449, u"Argument not optional", u"Аргумент не является необязательным", u"Аргумент не є необов'язковим"},
    {450, u"Wrong number of arguments or invalid property assignment", u"Неправильное число аргументов или недопустимое присвоение значения свойству", u"Неправильна кількість аргументів або неприпустиме присвоєння значення властивості"},
    {451, u"Object not a collection", u"Объект не является коллекцией", u"Об'єкт не є колекцією"},
    {453, u"Specified DLL function not found", u"Указанная функция DLL не найдена", u"Указану функцію DLL не знайдено"},
    {455, u"Code resource lock error", u"Ошибка блокировки ресурса кода", u"Помилка блокування ресурсу коду"},
    {457, u"This key is already associated with an element of this collection", u"Этот ключ уже связан с элементом этой коллекции", u"Цей ключ уже пов'язано з елементом цієї колекції"},
    {458, u"Variable uses an Automation type not supported in VBScript", u"Переменная использует тип автоматизации, не поддерживаемый в VBScript", u"Змінна використовує тип автоматизації, який не підтримується у VBScript"},
    {462, u"The remote server machine does not exist or is unavailable", u"Удаленный сервер не существует или недоступен", u"Віддалений сервер не існує або недоступний"},
    {481, u"Invalid picture", u"Недопустимый рисунок", u"Неприпустимий малюнок"},
    {500, u"Variable is undefined", u"Переменная не определена", u"Змінну не визначено"},
    {501, u"Illegal assignment", u"Недопустимое присваивание", u"Неприпустиме присвоєння"},
    {502, u"Object not safe for scripting", u"Объект небезопасен для сценариев", u"Об'єкт небезпечний для сценаріїв"},
    {503, u"Object not safe for initializing", u"Объект небезопасен для инициализации", u"Об'єкт небезпечний для ініціалізації"},
    {504, u"Object not safe for creating", u"Объект небезопасен для создания", u"Об'єкт небезпечний для створення"},
    {505, u"Invalid or unqualified reference", u"Недопустимая или неполная ссылка", u"Неприпустиме або неповне посилання"},
    {506, u"Class not defined", u"Класс не определен", u"Клас не визначено"},
    {507, u"An exception occurred", u"Возникла исключительная ситуация", u"Виникла виняткова ситуація"},
    {1001, u"Out of memory", u"Недостаточно памяти", u"Недостатньо пам'яті"},
    {1002, u"Syntax error", u"Синтаксическая ошибка", u"Синтаксична помилка"},
    {1003, u"Expected ':'", u"Предполагается наличие ':'", u"Очікується ':'"},
    {1005, u"Expected '('", u"Предполагается наличие '('", u"Очікується '('"},
    {1006, u"Expected ')'", u"Предполагается наличие ')'", u"Очікується ')'"},
    {1007, u"Expected ']'", u"Предполагается наличие ']'", u"Очікується ']'"},
    {1010, u"Expected identifier", u"Предполагается наличие идентификатора", u"Очікується ідентифікатор"},
    {1011, u"Expected '='", u"Предполагается наличие '='", u"Очікується '='"},
    {1012, u"Expected 'If'", u"Предполагается наличие 'If'", u"Очікується 'If'"},
    {1013, u"Expected 'To'", u"Предполагается наличие 'To'", u"Очікується 'To'"},
    {1014, u"Expected 'End'", u"Предполагается наличие 'End'", u"Очікується 'End'"},
    {1015, u"Expected 'Function'", u"Предполагается наличие 'Function'", u"Очікується 'Function'"},
    {1016, u"Expected 'Sub'", u"Предполагается наличие 'Sub'", u"Очікується 'Sub'"},
    {1017, u"Expected 'Then'", u"Предполагается наличие 'Then'", u"Очікується 'Then'"},
    {1018, u"Expected 'Wend'", u"Предполагается наличие 'Wend'", u"Очікується 'Wend'"},
    {1019, u"Expected 'Loop'", u"Предполагается наличие 'Loop'", u"Очікується 'Loop'"},
    {1020, u"Expected 'Next'", u"Предполагается наличие 'Next'", u"Очікується 'Next'"},
    {1021, u"Expected 'Case'", u"Предполагается наличие 'Case'", u"Очікується 'Case'"},
    {1022, u"Expected 'Select'", u"Предполагается наличие 'Select'", u"Очікується 'Select'"},
    {1023, u"Expected expression", u"Предполагается наличие выражения", u"Очікується вираз"},
    {1024, u"Expected statement", u"Предполагается наличие инструкции", u"Очікується інструкція"},
    {1025, u"Expected end of statement", u"Предполагается наличие конца инструкции", u"Очікується кінець інструкції"},
    {1026, u"Expected integer constant", u"Предполагается наличие целочисленной константы", u"Очікується цілочислова константа"},
    {1027, u"Expected 'While', 'Until' or end of statement", u"Предполагается наличие 'While', 'Until' или конца инструкции", u"Очікується 'While', 'Until' або кінець інструкції"},
    {1028, u"Expected 'While', 'Until' or end of statement", u"Предполагается наличие 'While', 'Until' или конца инструкции", u"Очікується 'While', 'Until' або кінець інструкції"},
    {1029, u"Expected 'With'", u"Предполагается наличие 'With'", u"Очікується 'With'"},
    {1030, u"Identifier too long", u"Слишком длинный идентификатор", u"Задовгий ідентифікатор"},
    {1031, u"Invalid number", u"Недопустимое число", u"Неприпустиме число"},
    {1032, u"Invalid character", u"Недопустимый знак", u"Неприпустимий символ"},
    {1033, u"Unterminated string constant", u"Незавершенная строковая константа", u"Незавершена рядкова константа"},
    {1034, u"Unterminated comment", u"Незавершенный комментарий", u"Незавершений коментар"},
    {1037, u"Invalid use of 'Me' keyword", u"Недопустимое использование ключевого слова 'Me'", u"Неприпустиме використання ключового слова 'Me'"},
    {1038, u"'loop' without 'do'", u"'loop' без 'do'", u"'loop' без 'do'"},
    {1039, u"Invalid 'exit' statement", u"Недопустимая инструкция 'exit'", u"Неприпустима інструкція 'exit'"},
    {1040, u"Invalid 'for' loop control variable", u"Недопустимая управляющая переменная цикла 'for'", u"Неприпустима керівна змінна циклу 'for'"},
    {1041, u"Name redefined", u"Повторное определение имени", u"Повторне визначення імені"},
    {1042, u"Must be first statement on the line", u"Должна быть первой инструкцией в строке", u"Має бути першою інструкцією в рядку"},
    {1043, u"Cannot assign to non-ByVal argument", u"Невозможно присвоить значение аргументу, переданному не по значению (не ByVal)", u"Неможливо присвоїти значення аргументу, переданому не за значенням (не ByVal)"},
    {1044, u"Cannot use parentheses when calling a Sub", u"Нельзя использовать скобки при вызове процедуры Sub", u"Не можна використовувати дужки під час виклику процедури Sub"},
    {1045, u"Expected literal constant", u"Предполагается наличие литеральной константы", u"Очікується літеральна константа"},
    {1046, u"Expected 'In'", u"Предполагается наличие 'In'", u"Очікується 'In'"},
    {1047, u"Expected 'Class'", u"Предполагается наличие 'Class'", u"Очікується 'Class'"},
    {1048, u"Must be defined inside a Class", u"Должно быть определено внутри класса", u"Має бути визначено всередині класу"},
    {1049, u"Expected Let or Set or Get in property declaration", u"Предполагается наличие Let, Set или Get в объявлении свойства", u"Очікується Let, Set або Get в оголошенні властивості"},
    {1050, u"Expected 'Property'", u"Предполагается наличие 'Property'", u"Очікується 'Property'"},
    {1051, u"Number of arguments must be the same in every procedure of a property", u"Число аргументов должно быть одинаковым во всех процедурах свойства", u"Кількість аргументів має бути однаковою в усіх процедурах властивості"},
    {1052, u"Cannot have multiple default property/method in a Class", u"Класс не может иметь несколько свойств или методов по умолчанию", u"Клас не може мати кілька властивостей або методів за замовчуванням"},
    {1053, u"Class initialize or terminate do not have arguments", u"Процедуры инициализации и завершения класса не имеют аргументов", u"Процедури ініціалізації та завершення класу не мають аргументів"},
    {1054, u"Property Set or Let must have at least one argument", u"Процедура Property Set или Let должна иметь хотя бы один аргумент", u"Процедура Property Set або Let повинна мати принаймні один аргумент"},
    {1055, u"Unexpected 'Next'", u"Непредвиденное 'Next'", u"Неочікуване 'Next'"},
    {1057, u"A 'Default' member must also be 'Public'", u"Элемент 'Default' должен быть также 'Public'", u"Член 'Default' має бути також 'Public'"},
    {1058, u"'Default' can only be given to a Property Get", u"'Default' можно указать только для Property Get", u"'Default' можна вказати лише для Property Get"},
    {5016, u"Regular Expression object expected", u"Предполагается наличие объекта регулярного выражения", u"Очікується об'єкт регулярного виразу"},
    {5017, u"Syntax error in regular expression", u"Синтаксическая ошибка в регулярном выражении", u"Синтаксична помилка в регулярному виразі"},
    {5018, u"Unexpected quantifier", u"Непредвиденный квантификатор", u"Неочікуваний квантифікатор"},
    {5019, u"Expected ']' in regular expression", u"Предполагается наличие ']' в регулярном выражении", u"Очікується ']' у регулярному виразі"},
    {5020, u"Expected ')' in regular expression", u"Предполагается наличие ')' в регулярном выражении", u"Очікується ')' у регулярному виразі"},
    {5021, u"Invalid range in character set", u"Недопустимый диапазон в наборе символов", u"Неприпустимий діапазон у наборі символів"},
    {32811, u"Element not found", u"Элемент не найден", u"Елемент не знайдено"},
};
// clang-format on
static_assert(std::is_sorted(std::begin(kErrorTexts), std::end(kErrorTexts),
                             [](const ErrorText& a, const ErrorText& b) { return a.number < b.number; }));

} // namespace

// Gives the text for a number in the language lcid selects, or an empty string when the table has
// no row for it. An empty result is therefore the sign of an unknown number, not of a missing
// translation: a language without a column gets the English text. Both throw functions call this
// without an lcid and so use the default of the declaration.
QString errorDescription(int number, LCID lcid)
{
    const auto end = std::end(kErrorTexts);
    // lower_bound gives the first row whose number is not less than the one sought, which need not
    // be equal to it. For 11 it stops at the row of 11, "Division by zero"; for 12, which has no
    // row, it stops at 13. The comparison uses the same key and direction as the static_assert,
    // and the search depends on that.
    const auto it =
        std::lower_bound(std::begin(kErrorTexts), end, number, [](const ErrorText& t, int n) { return t.number < n; });
    // The end test must come first, since there is no row to read there: 40000 is above the last
    // number, 32811, and leaves it at end. The second test rejects a neighbour, as when 12 lands
    // on the row of 13 and would otherwise be described as "Type mismatch".
    if (it == end || it->number != number)
        return {};
    // For the user default the display language decides, not the regional format, because the two
    // can differ in Windows and these texts are read as part of the interface. Another lcid goes
    // through ResolveLCID first. The cases compare the whole identifier, not just its primary
    // language, so a regional variant with a different value falls to the default.
    switch (lcid == LOCALE_USER_DEFAULT ? GetUserDefaultUILanguage() : ResolveLCID(lcid)) {
    case LCID_RUSSIAN: return QString::fromUtf16(it->russian);
    case LCID_UKRAINIAN: return QString::fromUtf16(it->ukrainian);
    default: return QString::fromUtf16(it->english);
    }
}

// Maps the error number to the 32-bit code that COM callers expect. Numbers from 1 to 65535 are
// packed into an HRESULT, and the rest pass through with their bits unchanged, so an error that
// already holds an HRESULT is not wrapped a second time.
uint32_t ScriptError::hresult() const
{
    // 0x800A0000 is the failure bit plus the control facility, 10, and leaves the low 16 bits for
    // the number. Type mismatch, 13, becomes 0x800A000D, and 438 becomes 0x800A01B6. The upper
    // limit keeps the sum from carrying into the facility: 0xFFFF still gives 0x800AFFFF. All
    // numbers in the table fit this range.
    if (number > 0 && number <= 0xFFFF)
        return 0x800A0000u + static_cast<uint32_t>(number);
    // A failure HRESULT is negative when held in an int, and the cast restores its bits:
    // -2147352567 becomes 0x80020009. Zero also comes this way and stays 0, which COM reads as
    // success.
    return static_cast<uint32_t>(number);
}

// Joins description and detail only when asked, so the two fields stay separate and code that
// needs the bare table text can still read description. With number 500 and the name total,
// throwNamedError leads to "Variable is undefined: 'total'"; without a detail the description
// comes back as it is.
QString ScriptError::reportedDescription() const
{
    return detail.isEmpty() ? description : description + QStringLiteral(": ") + detail;
}

// Throws the error with its table text and keeps the name apart, in detail, so that the
// description stays the same whatever the name. It does not return on any path, so callers such as
// Engine::call can go on afterwards as if their check had passed.
void throwNamedError(int number, const QString& name)
{
    ScriptError e;
    e.number = number;
    e.description = errorDescription(number);
    // An empty name leaves detail empty, so reportedDescription adds neither a colon nor a pair of
    // empty quotes. The quotes belong to the stored detail and are not added later.
    if (!name.isEmpty())
        e.detail = u'\'' + name + u'\'';
    // The exception holds its own copy of the error, so it outlives the local e while the stack
    // unwinds to a handler such as those in Engine.
    throw ScriptException{e};
}

// For errors without a name to show: detail stays empty, and reportedDescription then equals
// description. It throws on every path, which is why expectArgs needs nothing after its call.
void throwError(int number, const QString& description)
{
    ScriptError e;
    e.number = number;
    // A given text replaces the table's wording entirely, while the number stays as passed, so
    // code that tests the number is unaffected. Passing an empty text is the same as passing none.
    // If the table has no row for the number either, the description stays empty.
    e.description = description.isEmpty() ? errorDescription(number) : description;
    throw ScriptException{e};
}

} // namespace vbs
