#include "program/admin/rightstables.h"

#include "program/shell/node.h"

namespace {

constexpr RIGHT_DESCR kFolder[] = {{u"Видимость", 0x1},
                                   {u"Создание дочерних", 0x2},
                                   {u"Изменение свойств", 0x4},
                                   {u"Удаление", 0x8},
                                   {u"Перемещение", 0x40},
                                   {u"Страница параметров", 0x10},
                                   {u"Стандартные отчеты", 0x80},
                                   {u"Создание операций", 0x1000},
                                   {u"Изменение операций", 0x2000},
                                   {u"Удаление операций", 0x4000},
                                   {u"Видимость проводок", 0x20},
                                   {u"Изменение проводок", 0x800},
                                   {u"Перемещение операций", 0x8000},
                                   // The root only.
                                   {u"Папка \"Удаленные\"", 0x100},
                                   {u"Папка \"Незавершенные\"", 0x200},
                                   {u"Папка \"Все в текущем периоде\"", 0x400}};

constexpr RIGHT_DESCR kAccount[] = {{u"Видимость", 0x1},           {u"Создание субсчетов", 0x2},
                                    {u"Изменение свойств", 0x4},   {u"Удаление", 0x8},
                                    {u"Перемещение", 0x40},        {u"Страница параметров", 0x10},
                                    {u"Стандартные отчеты", 0x80}, {u"Мастер отчетов", 0x8000}};

constexpr RIGHT_DESCR kChart[] = {{u"Видимость", 0x1},
                                  {u"Просмотр всех счетов", 0x100},
                                  {u"Создание счетов", 0x2},
                                  {u"Изменение свойств", 0x4},
                                  {u"Удаление", 0x8},
                                  {u"Перемещение", 0x40},
                                  {u"Страница параметров", 0x10},
                                  {u"Стандартные отчеты", 0x80},
                                  {u"Мастер отчетов", 0x8000}};

constexpr RIGHT_DESCR kAgent[] = {{u"Видимость", 0x1},
                                  {u"Создание дочерних", 0x2},
                                  {u"Изменение свойств", 0x4},
                                  {u"Удаление", 0x8},
                                  {u"Перемещение", 0x40},
                                  {u"Страница параметров", 0x10},
                                  {u"Страница фактов", 0x20},
                                  {u"Стандартные отчеты", 0x80},
                                  {u"Мастер отчетов", 0x8000},
                                  // Agents of type 5 only.
                                  {u"Разрешить выбор", 0x100}};

constexpr RIGHT_DESCR kEntity[] = {
    {u"Видимость", 0x1},          {u"Создание дочерних", 0x2},    {u"Изменение свойств", 0x4},
    {u"Удаление", 0x8},           {u"Перемещение", 0x40},         {u"Единицы измерения", 0x800},
    {u"Страница счетов", 0x1000}, {u"Страница партий", 0x200},    {u"Страница параметров", 0x10},
    {u"Страница фактов", 0x20},   {u"Работа с составами", 0x400}, {u"Стандартные отчеты", 0x80},
    {u"Мастер отчетов", 0x8000}};

constexpr RIGHT_DESCR kMisc[] = {{u"Видимость", 0x1},
                                 {u"Создание дочерних", 0x2},
                                 {u"Изменение свойств", 0x4},
                                 {u"Удаление", 0x8},
                                 {u"Перемещение", 0x40},
                                 {u"Страница атрибутов", 0x100},
                                 {u"Страница параметров", 0x10},
                                 {u"Страница фактов", 0x20},
                                 {u"Стандартные отчеты", 0x80},
                                 {u"Мастер отчетов", 0x8000}};

constexpr RIGHT_DESCR kBinder[] = {{u"Видимость", 0x1},
                                   {u"Создание дочерних", 0x2},
                                   {u"Изменение свойств", 0x4},
                                   {u"Удаление", 0x8},
                                   {u"Перемещение", 0x40},
                                   {u"Страница параметров", 0x10},
                                   {u"Стандартные отчеты", 0x80},
                                   {u"Мастер отчетов", 0x8000},
                                   {u"Включение операций", 0x100},
                                   {u"Исключение операций", 0x200}};

constexpr RIGHT_DESCR kTemplateRoot[] = {{u"Видимость", 0x1},           {u"Создание дочерних", 0x2},
                                         {u"Изменение свойств", 0x4},   {u"Удаление", 0x8},
                                         {u"Перемещение", 0x40},        {u"Страница параметров", 0x10},
                                         {u"Стандартные отчеты", 0x80}, {u"Папка \"Операции без шаблонов\"", 0x100},
                                         {u"Создание операций", 0x1000}};

constexpr RIGHT_DESCR kTemplate[] = {{u"Видимость", 0x1},
                                     {u"Создание дочерних", 0x2},
                                     {u"Изменение свойств", 0x4},
                                     {u"Удаление", 0x8},
                                     {u"Перемещение", 0x40},
                                     {u"Установка связей", 0x200},
                                     {u"Страница параметров", 0x10},
                                     {u"Стандартные отчеты", 0x80},
                                     {u"Создание операций", 0x1000}};

constexpr RIGHT_DESCR kReport[] = {{u"Видимость", 0x1}, {u"Изменение", 0x2},    {u"Изменение свойств", 0x4},
                                   {u"Удаление", 0x8},  {u"Перемещение", 0x40}, {u"Размножить для всех", 0x100}};

constexpr RIGHT_DESCR kPriceList[] = {{u"Видимость", 0x1},
                                      {u"Изменение свойств", 0x4},
                                      {u"Удаление", 0x8},
                                      {u"Изменение цен", 0x2}};

constexpr RIGHT_DESCR kArea1[] = {{u"Папки документов", 0x1}, {u"Счета", 0x2},   {u"Корреспонденты", 0x4},
                                  {u"Объекты учета", 0x8},    {u"Разное", 0x10}, {u"Подшивки", 0x20},
                                  {u"Шаблоны", 0x40}};

constexpr RIGHT_DESCR kArea2[] = {
    {u"Валюта и курсы", 0x1}, {u"Единицы измерения", 0x2}, {u"Прайс-листы", 0x4},       {u"Виды цен", 0x8},
    {u"Банки", 0x10},         {u"Перечисления", 0x20},     {u"Налоговые отчеты", 0x40}, {u"Автонумерация", 0x80}};

constexpr RIGHT_DESCR kArea3[] = {
    {u"Документы", 0x1}, {u"Журнал", 0x2}, {u"Отчеты", 0x4}, {u"Прочее", 0x8}, {u"Цены", 0x10}};

constexpr RIGHT_DESCR kArea4[] = {{u"Разрешенный период", 0x1},
                                  {u"Конструктор", 0x2},
                                  {u"Параметры базы данных", 0x4},
                                  {u"Факты базы данных", 0x8},
                                  {u"Подключение внешних файлов", 0x10},
                                  {u"Кнопка \"Действия\"", 0x20},
                                  {u"Копирование/вставка документов", 0x40}};

template <size_t N>
std::span<const RIGHT_DESCR> first(const RIGHT_DESCR (&table)[N], size_t count = N)
{
    return std::span<const RIGHT_DESCR>(table, count);
}

} // namespace

std::span<const RIGHT_DESCR> GetRightsTable(long id, long kind, bool root, RIGHTS_ELEMENT_FACTS facts)
{
    switch (kind) {
    case 0: return root ? first(kFolder) : first(kFolder, 13);
    case 1: return !root && facts.isChart ? first(kChart) : first(kAccount);
    case 2: return !root && facts.isAgentType5 ? first(kAgent) : first(kAgent, 9);
    case 3: return first(kEntity);
    case 4: return first(kMisc);
    case 5: return first(kBinder);
    case 6: return root ? first(kTemplateRoot) : first(kTemplate);
    case 10: return first(kReport);
    case 11:
        switch (id) {
        case 1: return first(kArea1);
        case 2: return first(kArea2);
        case 3: return first(kArea3);
        case 4: return first(kArea4);
        default: return {};
        }
    case 13: return first(kPriceList);
    default: return {};
    }
}

std::span<const RIGHT_DESCR> GetRightsTable(long id, long kind, bool root)
{
    RIGHTS_ELEMENT_FACTS facts;
    if (!root && id != 0 && (kind == 1 || kind == 2)) {
        if (CNode* node = CElementRegistry::GetNode(id, kind)) {
            facts.isChart = kind == 1 && node->m_type == -1;
            facts.isAgentType5 = kind == 2 && node->m_type == 5;
        }
    }
    return GetRightsTable(id, kind, root, facts);
}
