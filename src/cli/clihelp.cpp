/*
 * Holds the help texts of the tool: one text per command, kept under the command's word, and the
 * text of the whole tool built from them. Each command's text opens with one or more usage lines
 * beginning "kkt-cli ", then its description. ToolHelp walks CommandNames in order and lifts only
 * those usage lines into its command list. That list's order is therefore the order shown, and a
 * command missing from it appears in no overview, even when it has a text. Both tables are built
 * once, on first use, and handed out by reference.
 */
#include "cli/clihelp.h"

#include <QHash>

namespace {

// The map is a function-local static, so it is built on the first call and every later call
// returns the same object. Keys are the command words exactly as typed, with no case folding, so
// "Read" finds nothing.
const QHash<QString, QString>& Helps()
{
    // ToolHelp takes any line of a value that starts with "kkt-cli " as a usage line, so a
    // description line must never begin with those eight characters. A command with several forms
    // writes each form as its own "kkt-cli " line: module has two and history three.
    static const QHash<QString, QString> helps{
        {QStringLiteral("ports"), QStringLiteral("kkt-cli ports\n"
                                                 "Печатает список портов (как в окне настроек связи), по одному в строке.\n")},
        {QStringLiteral("status"), QStringLiteral("kkt-cli status\n"
                                                  "Проверка связи с ККТ.\n")},
        {QStringLiteral("find"),
         QStringLiteral("kkt-cli find [--ports LIST] [--speeds LIST] [--save]\n"
                        "Ищет ККТ: каждый порт (по умолчанию - все из kkt-cli ports) на каждой скорости\n"
                        "(по умолчанию - все восемь: 115200, 19200, затем от высокой к низкой) запросом\n"
                        "состояния с номером ККМ из настроек или --number. LIST - через запятую или @ФАЙЛ;\n"
                        "сетевые порты (rfc2217://ХОСТ:ПОРТ - на каждой скорости, tcp://ХОСТ:ПОРТ - один\n"
                        "запрос на скорости сервера портов, в выводе вместо скорости \"-\").\n"
                        "Печатает \"ПОРТ СКОРОСТЬ\" для каждой ответившей ККТ; если никто не ответил -\n"
                        "причину по каждому порту и код 1. --save записывает первую найденную в файл\n"
                        "настроек, как \"Применить\" в окне настроек связи.\n")},
        {QStringLiteral("read"),
         QStringLiteral("kkt-cli read TABLE [--range A-B] [--output FILE] [--spreadsheet-csv]\n"
                        "Читает таблицу из ККТ и пишет строки диапазона в FILE (CSV; без FILE - на стандартный\n"
                        "вывод). FILE .xlsx - книга с листом таблицы, как у backup. Для товаров FILE может быть\n"
                        "и .dbVaro или .1cdb.\n"
                        "--spreadsheet-csv: CSV для Excel и LibreOffice с русскими региональными настройками\n"
                        "(UTF-8 с меткой порядка байтов, разделитель \";\", строки CR LF).\n"
                        "TABLE: operators, goods, sections, cliche, agents, enterprises, stations.\n"
                        "Диапазон по умолчанию - вся таблица.\n")},
        {QStringLiteral("write"),
         QStringLiteral("kkt-cli write TABLE --input FILE [--range A-B] [--changed-from OLD] [--dry-run]\n"
                        "Загружает FILE в таблицу в исходном состоянии и записывает диапазон в ККТ.\n"
                        "FILE - CSV: строка заголовков таблицы, затем строки со столбцом 0 как в таблице\n"
                        "(номер или подпись); строки, которых нет в файле, остаются пустыми. Кодировка\n"
                        "(UTF-8 или Windows-1251) и разделитель (\",\", \";\" или табуляция) определяются\n"
                        "по строке заголовков, как CSV сохраняют Excel и LibreOffice. FILE .xlsx с листом\n"
                        "таблицы (как у backup) читается по тем же правилам. Для товаров FILE может быть и\n"
                        ".dbVaro, .1cdb, .xls или .xlsx из 1С.\n"
                        "С --changed-from OLD (обычно файл прежнего read) записываются только записи\n"
                        "диапазона, которые в FILE не такие, как в OLD; оба файла проверяются до записи.\n"
                        "--dry-run печатает записи, которые были бы записаны, и ничего не отправляет.\n"
                        "С несколькими портами (--ports) те же записи уходят во все ККТ сразу.\n")},
        {QStringLiteral("clear-goods"), QStringLiteral("kkt-cli clear-goods --yes [--read-first]\n"
                                                       "Очищает базу товаров в ККТ (без вопроса: нужен --yes).\n"
                                                       "Товары, которых история не знает, отменой (undo) не вернуть:\n"
                                                       "их число печатается. --read-first сначала читает их из ККТ\n"
                                                       "(около 0,1 с на товар при 19200), и тогда очистку можно\n"
                                                       "отменить целиком.\n")},
        {QStringLiteral("module"),
         QStringLiteral("kkt-cli module read [--output FILE] [--spreadsheet-csv]\n"
                        "kkt-cli module write --input FILE [--changed-from OLD] [--dry-run]\n"
                        "Параметры модуля связи (GSM/Wi-Fi): семь строк, CSV как у таблиц (и --spreadsheet-csv\n"
                        "как у read). --changed-from и --dry-run - как у write.\n")},
        {QStringLiteral("regdata"),
         QStringLiteral("kkt-cli regdata [--output FILE]\n"
                        "Запрос регистрационных данных: строки KEY=VALUE (UTF-8).\n")},
        {QStringLiteral("register"),
         QStringLiteral("kkt-cli register --input FILE\n"
                        "Регистрация ККТ по файлу KEY=VALUE (как выдаёт regdata).\n")},
        {QStringLiteral("reregister"),
         QStringLiteral("kkt-cli reregister --input FILE [--reasons LIST]\n"
                        "Перерегистрация по файлу KEY=VALUE; LIST - номера причин через запятую:\n"
                        "1 Замена ФН, 2 Смена ОФД, 3 Смена реквизитов пользователя, 4 Смена настроек ККТ.\n")},
        {QStringLiteral("convert"),
         QStringLiteral("kkt-cli convert INPUT OUTPUT [--spreadsheet-csv]\n"
                        "Преобразует файл через таблицы программы, формат - по расширению:\n"
                        "товары .csv, .dbVaro, .1cdb (и .xls, .xlsx на входе); вся конфигурация .conf.\n"
                        "CSV на входе - как у write; --spreadsheet-csv пишет CSV как read с этим параметром.\n")},
        {QStringLiteral("backup"),
         QStringLiteral("kkt-cli backup FILE.xlsx\n"
                        "Читает из ККТ все таблицы, параметры модуля связи и регистрационные данные и пишет\n"
                        "книгу: по листу на таблицу, \"Параметры GSM\", \"Регистрация\" (только для чтения) и\n"
                        "\"Копия\" (номер ККТ, дата, порт). Если чтение не удалось, файл не пишется.\n"
                        "С несколькими портами (--ports) - книга на каждую ККТ; в имени FILE {serial}\n"
                        "заменяется заводским номером ККТ, {port} - именем порта, {name} - названием ККТ из\n"
                        "списка --ports @ФАЙЛ (у ККТ без названия - именем порта): shop-{serial}.xlsx.\n")},
        {QStringLiteral("restore"),
         QStringLiteral("kkt-cli restore FILE.xlsx [--tables LIST] [--dry-run]\n"
                        "Проверяет все листы книги, затем записывает в ККТ таблицы, листы которых в ней есть\n"
                        "(или только LIST: имена таблиц и module через запятую). Регистрацию не выполняет.\n"
                        "--dry-run: ничего не записывает, читает ККТ и печатает по таблицам, какие записи\n"
                        "изменились бы.\n"
                        "С несколькими портами (--ports) книга записывается во все ККТ сразу, и в ККТ с\n"
                        "другим заводским номером тоже (так копируют одну ККТ на весь магазин).\n")},
        {QStringLiteral("history"),
         QStringLiteral("kkt-cli history [--serial N] [--since DATE] [--port P] [--limit N]\n"
                        "kkt-cli history show RUN\n"
                        "kkt-cli history export RUN|--as-of TIME --serial N [--partial] BOOK.xlsx\n"
                        "История: каждый прогон с ККТ (чтение, запись, восстановление, модуль, регистрация) и\n"
                        "каждая отправленная или изменившаяся при чтении запись - что было и что стало.\n"
                        "Без слов - прогоны, новые сверху (по умолчанию 50; --limit 0 - все), строка\n"
                        "начинается с номера прогона RUN. RUN \"last\" - последний прогон на порту --port.\n"
                        "show - записи прогона: таблица, запись, было → стало. export - книга .xlsx, как у\n"
                        "backup, с тем, что было в ККТ после прогона RUN или на время TIME (ГГГГ-ММ-ДД\n"
                        "[ЧЧ:ММ[:СС]], местное время); в книгу идут таблицы, все записи которых известны;\n"
                        "--partial добавляет и известные строки остальных (неизвестные пустые, их номера\n"
                        "печатаются).\n"
                        "Файл истории - --history FILE, без истории - --no-history.\n")},
        {QStringLiteral("undo"),
         QStringLiteral("kkt-cli undo RUN [--to-serial N] [--dry-run] [--force] [--quick]\n"
                        "Возвращает в ККТ то, что было в ней до прогона RUN: записи, которые ККТ подтвердила\n"
                        "и прежнее значение которых известно (остальные перечисляются). ККТ на порту должна\n"
                        "быть той же (заводской номер прогона) или названной --to-serial (её копия).\n"
                        "Сначала каждая такая запись читается из ККТ: записи, в которых уже не то, что записал\n"
                        "прогон (их изменили позже - другим прогоном или кассовой программой), печатаются с\n"
                        "тремя значениями (до прогона, записано прогоном, сейчас) и не трогаются; --force\n"
                        "возвращает и их. --quick сверяет не с ККТ, а только с историей: быстрее, но\n"
                        "изменений, сделанных не этой программой, не видит.\n"
                        "--dry-run печатает записи (сейчас → будет) и ничего не записывает. Регистрация не\n"
                        "отменяется.\n")},
    };
    return helps;
}

}  // namespace

// Sets the order in which the tool's help lists the commands. It names the same fifteen words as
// the keys of Helps(), so ToolHelp finds a text for each. A name added here without a text in
// Helps() adds nothing to the list.
const QStringList& CommandNames()
{
    // A function-local static like the map, built once and shared by reference.
    static const QStringList names{QStringLiteral("ports"),   QStringLiteral("status"),   QStringLiteral("find"),
                                   QStringLiteral("read"),    QStringLiteral("write"),
                                   QStringLiteral("clear-goods"), QStringLiteral("module"),
                                   QStringLiteral("regdata"), QStringLiteral("register"),
                                   QStringLiteral("reregister"), QStringLiteral("convert"),
                                   QStringLiteral("backup"),  QStringLiteral("restore"),
                                   QStringLiteral("history"), QStringLiteral("undo")};
    return names;
}

// For an unknown command QHash::value gives an empty string, so a caller can test isEmpty() to
// tell a known command from an unknown one.
QString CommandHelp(const QString& command)
{
    // A lookup only: the whole text comes back, usage lines included, unlike the trimmed lines
    // ToolHelp shows.
    return Helps().value(command);
}

QString ToolHelp()
{
    // The general part covers the global options that come before COMMAND, and how ports, network
    // addresses, TLS files and the history file are chosen. It ends with the heading that the
    // command lines below follow.
    QString text = QStringLiteral(
        "kkt-cli [--settings FILE] [--port NAME] [--speed BAUD] [--timeout MS] [--number N]\n"
        "        [--jobs N] [--history FILE | --no-history]\n"
        "        [--tls-cert FILE --tls-key FILE --tls-ca FILE] COMMAND ...\n"
        "\n"
        "Параметры связи по умолчанию берутся из ProgSett.ini (--settings задаёт другой файл).\n"
        "Несколько ККТ сразу: --port или --ports со списком портов через запятую (по одной ККТ на\n"
        "порт) для status, write, module write, backup и restore. Каждая ККТ работает в своём\n"
        "потоке; в конце - таблица: порт, заводской номер, результат, записей, время.\n"
        "--ports @ФАЙЛ - список из файла (UTF-8): в строке порт, за ним через пробел можно дать\n"
        "название ККТ (rfc2217://10.8.0.12:7002  Магазин 12, касса 1) - оно стоит в строках хода\n"
        "работы, в таблице и в имени книги ({name}); \"#\" в начале строки или после пробела -\n"
        "комментарий. --jobs N - сколько ККТ работают одновременно (по умолчанию 64), остальные\n"
        "ждут очереди.\n"
        "ККТ в сети: порт tcp://ХОСТ:ПОРТ (байты как есть, скорость задаёт сервер портов) или\n"
        "rfc2217://ХОСТ:ПОРТ (скорость --speed передаётся серверу); ХОСТ - имя, IPv4 или [IPv6].\n"
        "tcp+tls:// и rfc2217+tls:// - то же внутри TLS с сертификатом инженера: по умолчанию\n"
        "client.crt, client.key и ca.crt в папке tls рядом с ProgSett.ini (или выбранные в окне\n"
        "\"Сетевой порт\"), другие - --tls-cert, --tls-key, --tls-ca. Пароль ключа спрашивается\n"
        "в терминале.\n"
        "Каждый прогон с ККТ записывается в историю (kkt-cli history): по умолчанию\n"
        "~/.local/share/kkt-config/history.sqlite, в Windows - рядом с ProgSett.ini.\n"
        "\n"
        "Команды:\n");
    // Every line of each command's help is checked. A usage line loses its first eight characters,
    // the length of "kkt-cli ", and is indented by two spaces. For example "kkt-cli backup
    // FILE.xlsx" becomes "  backup FILE.xlsx". Description lines are dropped.
    for (const QString& name : CommandNames())
        for (const QString& line : Helps().value(name).split(u'\n'))
            if (line.startsWith(QLatin1String("kkt-cli ")))
                text += QStringLiteral("  ") + line.mid(8) + u'\n';
    // The usage lines only say TABLE, so the table names from the read help are repeated once
    // here.
    text += QStringLiteral("\nTABLE: ") + QStringLiteral("operators, goods, sections, cliche, agents, enterprises, stations.\n");
    // The four codes listed are the values of CliExit: 0 kExitOk, 1 kExitKkt, 2 kExitUsage, 3
    // kExitSomeFailed.
    text += QStringLiteral(
        "kkt-cli COMMAND --help - описание команды.\n"
        "Коды завершения: 0 - успех, 1 - ошибка команды ККТ, 2 - ошибка в командной строке или в файле,\n"
        "3 - несколько ККТ: хотя бы одна не справилась (какая - в таблице), остальные выполнили всё.\n");
    return text;
}
