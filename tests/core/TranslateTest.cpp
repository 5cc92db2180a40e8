/*
 * Tests of Translate, a table from a Russian key to its wordings in the other languages, read from
 * langs.ini, and of the two lookups built on it: TranslateMessage for composed messages and
 * TranslateText for interface texts. Most tests write a small file into the test tree through
 * LoadedFrom, then switch CurrentLang and compare results. The last test loads the shipped file
 * and checks every text of ShippedTexts in every language.
 */
#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QString>

#include "core/TestTree.h"
#include "language/Translate.h"
#include "platform/WholeFile.h"
#include "settings/QuotedList.h"

namespace tessavo {
namespace {

// Windows-1251 forms of the Russian words the tests look up.
const std::string ProcessedCp1251 = "\xEE\xE1\xF0\xE0\xE1\xEE\xF2\xE0\xED\xEE";  // обработано
const std::string ExitCp1251 = "\xC2\xFB\xF5\xEE\xE4";                           // Выход

/// One langs.ini line of the given fields.
std::string Line(const std::vector<std::string>& fields) {
    // Each field is quoted and the fields are separated by one space, so {"a", "b"} gives the two
    // fields each in double quotes. Nothing is escaped, so a field holding a double quote would
    // give a different line.
    std::string line;
    for (const std::string& field : fields) {
        line += (line.empty() ? "\"" : " \"") + field + "\"";
    }
    return line;
}

class TranslateTest : public test::TestTree {
protected:
    Translate LoadedFrom(const std::string& content, Translate::LANG language) {
        Translate table;
        // Load's result is only an expectation, so a failed load still returns the table and the
        // lookups that follow report the mismatch.
        EXPECT_TRUE(table.Load(Write("langs.ini", content)));
        table.CurrentLang = language;
        return table;
    }
};

TEST_F(TranslateTest, LoadTakesLinesOfExactlyFiveQuotedTexts) {
    const Translate table = LoadedFrom(
        "\xEF\xBB\xBF" + Line({"Выход", "Exit", "Quitter", "Salir", "Beenden"}) + "\r\n" +
            "; a comment without quotes\r\n"
            "\r\n" +
            Line({"Меню", "Menu", "Menu", "Menú"}) + "\r\n" +                  // four
            Line({"Год", "Year", "Année", "Año", "Jahr", "extra"}) + "\r\n" +  // six
            Line({"День", "Day", "Jour", "Día", "Tag"}) + "\n" +
            Line({"День", "Day (later)", "", "Día", "Tag"}) + "\n" +  // replaces
            "12 (" + Line({"Месяц", "Month", "Mois", "", "Monat"}) + ") ; note \"x\n" +
            Line({"Видео", "", "Vidéos", "Vídeos", "Videos"}),  // no end
        Translate::EN);

    // Of the seven quoted lines, four keys remain. The four-field and six-field lines are skipped,
    // and the second "День" line replaces the first.
    EXPECT_EQ(table.Table.size(), 4u);
    const struct {
        const char* key;
        Translate::LANG language;
        const char* expected;
    } cases[] = {
        {"Выход", Translate::EN, "Exit"},  // after a byte-order mark, CR LF end
        {"Выход", Translate::DE, "Beenden"},
        {"Меню", Translate::EN, "Меню"},         // four fields: skipped
        {"Год", Translate::EN, "Год"},           // six fields: skipped
        {"День", Translate::EN, "Day (later)"},  // the later line wins whole...
        {"День", Translate::FR, "День"},         // ...its empty wording included
        {"Месяц", Translate::FR, "Mois"},        // text outside the quotes ignored
        {"Месяц", Translate::ES, "Месяц"},       // empty wording: stays Russian
        {"Видео", Translate::DE, "Videos"},      // last line without a line end
        {"Видео", Translate::EN, "Видео"},
        {"Неизвестно", Translate::EN, "Неизвестно"},
    };
    // The table is const, so the lookups go through a copy whose CurrentLang can change.
    Translate lookup = table;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.language));
        lookup.CurrentLang = c.language;
        EXPECT_EQ(lookup.Get(c.key), c.expected);
    }
}

TEST_F(TranslateTest, WithRussianCurrentEveryLookupGivesItsKeyAndNoLookupChangesTheTable) {
    Translate table = LoadedFrom(Line({"Выход", "Exit", "Quitter", "Salir", "Beenden"}) + "\n" +
                                     Line({"Год", "", "", "", ""}) + "\n",
                                 Translate::RU);
    // A snapshot taken to prove at the end that no lookup added or changed an entry.
    const auto before = table.Table;
    // With RU current, every key comes back as it is, the empty key and an absent key included.
    for (const std::string key : {"Выход", "Год", "Неизвестно", ""}) {
        EXPECT_EQ(table.Get(key), key);
    }
    table.CurrentLang = Translate::EN;
    // With EN current, an empty wording or a missing key also gives back the key.
    EXPECT_EQ(table.Get("Год"), "Год");
    EXPECT_EQ(table.Get("Неизвестно"), "Неизвестно");
    // An index with no language behind it gives RU, as the next check requires.
    table.CurrentLang = Translate::LangFromIndex(7);
    EXPECT_EQ(table.CurrentLang, Translate::RU);
    EXPECT_EQ(table.Table, before);

    // Lookups from two threads at once read the same table.
    table.CurrentLang = Translate::DE;
    std::string first;
    std::string second;
    // Both threads read the one table at once with no lock in the test, so a lookup must not write
    // to anything the two threads share.
    std::thread other([&] { first = TranslateMessage(&table, "Выход"); });
    second = TranslateMessage(&table, "Выход");
    other.join();
    EXPECT_EQ(first, "Beenden");
    EXPECT_EQ(second, "Beenden");
}

TEST_F(TranslateTest, AMissingOrUnreadableFileGivesAnEmptyTable) {
    Translate table;
    // A missing path and a folder both make Load return false, and the table stays empty.
    EXPECT_FALSE(table.Load(Path("missing.ini")));
    EXPECT_FALSE(table.Load(MakeFolder("folder.ini")));
    EXPECT_TRUE(table.Table.empty());

    // Garbage and a 10 MB line load without harm.
    EXPECT_TRUE(table.Load(Write(
        "garbage.ini", std::string("\x00\"\xFF\"\n\"", 6) + std::string(10 << 20, 'x') + "\n")));
    EXPECT_TRUE(table.Table.empty());
}

// The rows trace TranslateMessage's order. It first looks up the key's Windows-1251 form and
// decodes that wording from Windows-1251. When that line is missing, or its wording for the
// current language is empty, it tries the UTF-8 key. When that fails too, it returns the key. With
// RU current it returns the key even though a line exists.
TEST_F(TranslateTest, ComposedMessagesAreFoundUnderWindows1251FirstThenUtf8) {
    const struct {
        const char* name;
        std::string file;
        Translate::LANG language;
        const char* expected;
    } cases[] = {
        {"Windows-1251 line, wording decoded",
         Line({ProcessedCp1251,
               "\xAB"
               "Processed\xBB",
               "", "", ""}),
         Translate::EN, "«Processed»"},
        {"UTF-8 line", Line({"обработано", "Processed", "Traitement :", "", ""}), Translate::FR,
         "Traitement :"},
        {"both lines: Windows-1251 first",
         Line({"обработано", "utf-8", "", "", ""}) + "\n" +
             Line({ProcessedCp1251, "cp1251", "", "", ""}),
         Translate::EN, "cp1251"},
        {"Windows-1251 line without this wording: the UTF-8 line",
         Line({ProcessedCp1251, "cp1251", "", "", ""}) + "\n" +
             Line({"обработано", "", "", "Procesados:", ""}),
         Translate::ES, "Procesados:"},
        {"no wording anywhere", Line({ProcessedCp1251, "Processed", "", "", ""}), Translate::DE,
         "обработано"},
        {"undefined Windows-1251 byte", Line({ProcessedCp1251, "a\x98z", "", "", ""}),
         Translate::EN, "a\xEF\xBF\xBDz"},
        {"Russian current", Line({"обработано", "Processed", "", "", ""}), Translate::RU,
         "обработано"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row loads its own table, so no line carries over from one row to the next.
        const Translate table = LoadedFrom(c.file, c.language);
        EXPECT_EQ(TranslateMessage(&table, "обработано"), c.expected);
    }
    // With no table the key comes back unchanged.
    EXPECT_EQ(TranslateMessage(nullptr, "обработано"), "обработано");
}

// TranslateText looks up only the UTF-8 form of the key, so the German wording stored under the
// Windows-1251 key is never reached, as the last check shows. A wording that is not valid UTF-8 is
// decoded with U+FFFD in place of the bad byte.
TEST_F(TranslateTest, InterfaceTextsAreFoundUnderUtf8Only) {
    const Translate table = LoadedFrom(Line({"Выход", "Exit", "", "", ""}) + "\n" +
                                           Line({ExitCp1251, "", "", "", "Beenden"}) + "\n" +
                                           Line({"Год", "bad \xFF utf-8", "", "", ""}) + "\n",
                                       Translate::EN);
    EXPECT_EQ(TranslateText(&table, QStringLiteral("Выход")), QStringLiteral("Exit"));
    EXPECT_EQ(TranslateText(&table, QStringLiteral("Год")), QString::fromUtf8("bad \uFFFD utf-8"));
    EXPECT_EQ(TranslateText(&table, QStringLiteral("Месяц")), QStringLiteral("Месяц"));
    // An empty text gives an empty text.
    EXPECT_EQ(TranslateText(&table, QString()), QString());
    EXPECT_EQ(TranslateText(nullptr, QStringLiteral("Выход")), QStringLiteral("Выход"));

    Translate german = table;
    german.CurrentLang = Translate::DE;
    EXPECT_EQ(TranslateText(&german, QStringLiteral("Выход")), QStringLiteral("Выход"));
}

// Every text the program can show in another language, as the program writes it.
const char* const ShippedTexts[] = {
    // Main window
    "Tessavo",
    "Очистить список",
    "Добавить особую дату",
    "Меню",
    "Добавить папку",
    "Добавить файл",
    "О программе",
    "Отменить последнюю сортировку",
    "Настройки",
    "Выход",
    "Начать сортировку по дате",
    "Директория с результатом работы",
    "Фильтр типов файлов, выберите фото елси видео не нужно. Или наоборот.",
    "События для выделения особых дат, таких как день рождения, новый год и пр.",
    "Все типы файлов",
    "Фотографии",
    "Видео",
    "Остановить",
    "Перетащите файлы фотографий и видео в это окно",
    "Можно перетаскивать несколько папок и файлов",
    "одновременно",
    "Текущий файл: ",
    // Special-date dialog
    "Добавление даты",
    "День",
    "Месяц",
    "Год",
    "Периодическая",
    "Необходимо заполнить все поля",
    // Settings dialog
    "Язык интерфейса",
    "Видео файлы в отдельной папке",
    "Иерархия фотографий",
    "$YYYY - плейсхолдер года, возможен также $YY",
    "$MM - плейсхолдер месяца, возможен также $M",
    "$Month - плейсхолдер названия месяца",
    "$MONTH - плейсхолдер названия месяца",
    "$DD - плейсхолдер дня, возможен $D",
    "$NAME - старое имя файла",
    "Язык названия месяца",
    "Примерный результат",
    "Сохранить",
    "Обновить значение",
    "Добавить значение",
    "Умная сортировка при отсутствии EXIF",
    "Дата видео из его заголовка (MP4, MOV, 3GP, AVI)",
    "Дата съёмки из метаданных (EXIF, XMP)",
    "Дата из имени файла (IMG_20180725_163423, WhatsApp ...)",
    "Современные форматы (HEIC, AVIF, WebP, TIFF, RAW, MTS, MKV)",
    "Переносить файлы правок (XMP, AAE) вместе с фото",
    "Удалить оригинальный файл при копировании",
    "Переименовать файл, по правилам именования (ниже)",
    "Задать новое имя файла (по выражениям выше)",
    "папка:",
    "Укажите название папки с файлами",
    "Укажите выражение для нового имени файла",
    "Этот текст не сохранится в настройках как есть: уберите двойные кавычки, обратную косую "
    "черту в конце уровня и пробелы по краям выражения",
    "Русский",
    "Английский",
    "Французский",
    "Испанский",
    "Немецкий",
    // About box
    "Tessavo 1.0.1",
    "OK",
    "Руководство пользователя",
    // Composed messages
    "файлов.",
    "Поиск дубликатов ",
    "Необходимо дождаться окончания выполнения",
    "Необходимо добавить файлы для обработки",
    "Корректировка события",
    "Добавление события",
    "Выберите директорию, в которой будет расположена структура фотографий.",
    "обработано",
    "скопировано",
    "Обработка завершена, найдено",
    "дубликатов.",
    "Не удалось скопировать файлов:",
    "Не удалось прочитать:",
    "Не удалось удалить исходных файлов:",
    "Папка результата занята другой сортировкой:",
    "Ожидание другой сортировки в папке",
    "Сортировка прервана из-за ошибки:",
    "Журнал сортировки не записан:",
    // Undo
    "Нет сортировки, которую можно отменить.",
    "Отмена невозможна:",
    "Отменить последнюю сортировку? Файлов будет возвращено на место:",
    "Отмена завершена. Возвращено на место файлов:",
    "Оставлено без изменений:",
    // Keyboard, job state, confirmation, special dates, folder picker
    "Особые даты…",
    "Особые даты",
    "Добавить",
    "Изменить",
    "Удалить",
    "Закрыть",
    "Остановлено",
    "%1 из %2, %3%",
    ", осталось ~%1",
    "Оригинальные файлы будут удалены после проверенного копирования. Начать сортировку?",
    "Больше не спрашивать",
    "Папки нет. Создать её?",
    "Не удалось создать папку",
    // Preview
    "Предпросмотр",
    "Назад",
    "Файл",
    "Дата",
    "Примечание",
    "Источник",
    "Дубликаты",
    "дубликат",
    "без даты",
    "уже на месте",
    "оставлен на месте",
    "ошибка",
};

TEST(ShippedLangsTest, TranslatesEveryTextIntoEveryLanguage) {
    Translate table;
    // TESSAVO_LANGS_INI is the path of the shipped file, given by the build. After Load, the file
    // is read again raw so that lines Load would quietly skip are caught.
    ASSERT_TRUE(table.Load(TESSAVO_LANGS_INI));

    // No line of the file is lost to a wrong number of fields or a repeated key.
    std::string content;
    ASSERT_EQ(platform::ReadWholeFile(TESSAVO_LANGS_INI, content), platform::ReadResult::Read);
    std::set<std::string> keys;
    std::size_t start = 0;
    while (start < content.size()) {
        // find gives npos for a last line without '\n', and min turns that into the end of the
        // content, so that line is still checked. start then passes the end and the loop stops.
        const std::size_t end = std::min(content.find('\n', start), content.size());
        const std::string line = content.substr(start, end - start);
        start = end + 1;
        // Lines without a quote, such as blanks and comments, are skipped, as Load skips them in
        // the first test.
        if (line.find('"') == std::string::npos) {
            continue;
        }
        const std::vector<std::string> fields = ParseQuotedList(line);
        EXPECT_EQ(fields.size(), 5u) << line;
        // A repeated key would let a later line replace an earlier one whole, so repeats fail
        // here. at(0) throws on a quoted line that yields no field, which also fails the test.
        EXPECT_TRUE(keys.insert(fields.at(0)).second) << "repeated: " << fields.at(0);
        for (const std::string& field : fields) {
            // fromUtf8 replaces bytes that are not valid UTF-8, so the round trip changes any such
            // field.
            EXPECT_EQ(QString::fromUtf8(field).toStdString(), field) << "not UTF-8: " << line;
        }
    }

    for (const char* text : ShippedTexts) {
        SCOPED_TRACE(text);
        // ASSERT leaves the whole test at the first text the table lacks.
        ASSERT_TRUE(table.Table.contains(text));
        const std::string russian = text;
        for (const auto language : {Translate::EN, Translate::FR, Translate::ES, Translate::DE}) {
            table.CurrentLang = language;
            const std::string wording = TranslateMessage(&table, russian);
            // An empty stored wording would make TranslateMessage fall back to the Russian key, so
            // it is caught here directly.
            EXPECT_FALSE(table.Table.at(russian).at(language).empty()) << language;
            // The product's name and the button OK read the same in several languages.
            if (russian != "Tessavo" && russian != "Tessavo 1.0.1" && russian != "OK") {
                // A wording equal to its Russian key means the text was left untranslated.
                EXPECT_NE(wording, russian) << language;
            }
            // Texts joined with others keep their trailing blank.
            EXPECT_EQ(wording.ends_with(' '), russian.ends_with(' ')) << language;
        }
    }
    // Every shipped text was found and every key in the file is distinct. So, given the list holds
    // no repeats, equal counts mean the file has no line beyond the list.
    EXPECT_EQ(keys.size(), std::size(ShippedTexts));
}

}  // namespace
}  // namespace tessavo
