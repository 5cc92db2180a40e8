// Starting, stopping and showing a sort job from the main window: whole job runs on real files,
// the stop button, a second start while a job runs, closing during a job, the progress display
// and the size text.

#include <QAction>
#include <QDirIterator>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <cstdio>
#include <optional>
#include <thread>

#include "FormTestSupport.h"
#include "forms/Forms.h"
#include "forms/SourceListModel.h"
#include "platform/FileSystem.h"
#include "platform/JobLock.h"

namespace tessavo::test {

using Paths = std::vector<std::string>;

class JobControlTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void FormatFileSize_data();
    void FormatFileSize();
    void ProgressShowsTheLatestReportOfEachPhase();
    void WholeJobFromProcessClick();
    void StopBringsBackTheWholeList();
    void UndoPutsBackTheLastSortAfterSayingHowMuch();
    void TheFinalMessageListsWhatFailed();
    void ProcessDuringAJobAsksToWait();
    void StartChecks();
    void ClosingDuringAJobStopsItWithoutWaitingForTheInterface();
};

namespace {

/// A small camera folder: four photos and a video, one photo twice under other names.
Paths CameraFolder(TempTree& tree) {
    return {tree.Write("Camera/IMG_0001.JPG", "2012:05:04 21:49:19 first"),
            tree.Write("Camera/IMG_0002.JPG", "2012:05:05 10:00:00 second"),
            tree.Write("Camera/copy/IMG_0001.JPG", "2012:05:04 21:49:19 first"),
            tree.Write("Camera/copy/again.jpg", "2012:05:04 21:49:19 first"),
            tree.Write("Camera/MVI_0003.MOV", "movie")};
}

void Click(TMainForm& form, const char* button) {
    QTest::mouseClick(form.findChild<QPushButton*>(button), Qt::LeftButton);
}

}  // namespace

void JobControlTest::FormatFileSize_data() {
    // clang-format off
    QTest::addColumn<qulonglong>("bytes");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addRow("nothing") << 0ull << "C" << "";
    QTest::addRow("bytes") << 512ull << "C" << "512 Bytes";
    QTest::addRow("no group separator") << 1023ull << "de_DE" << "1023 Bytes";
    QTest::addRow("one kilobyte") << 1024ull << "C" << "1 Kb";
    QTest::addRow("half") << 1536ull << "C" << "1.5 Kb";
    QTest::addRow("decimal comma") << 1536ull << "de_DE" << "1,5 Kb";
    QTest::addRow("two decimals") << 3500000ull << "C" << "3.34 Mb";
    QTest::addRow("3 GB") << 3ull * 1024 * 1024 * 1024 << "C" << "3 Gb";
    QTest::addRow("5 TB") << 5ull * 1024 * 1024 * 1024 * 1024 << "C" << "5 Tb";
    QTest::addRow("beyond the last unit") << (3ull << 50) << "C" << "3072 Tb";
    // clang-format on
}

void JobControlTest::FormatFileSize() {
    QFETCH(qulonglong, bytes);
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QCOMPARE(TMainForm::FormatFileSize(bytes, QLocale(locale)), text);
}

void JobControlTest::ProgressShowsTheLatestReportOfEachPhase() {
    Forms forms;
    TMainForm& form = forms.MainForm;
    auto* progress = form.findChild<QProgressBar*>("Progress");
    const std::string path = "/photos/IMG_0001.JPG";

    // Collection: several reports between two ticks show as the latest.
    form.Host().ShowProgress(10, 4, "/photos/earlier.jpg", 0, "обработано");
    form.Host().ShowProgress(10, 5, path, 0, "обработано");
    form.ShowSortTimerTimer();
    QCOMPARE(progress->maximum(), 10);
    QCOMPARE(progress->value(), 5);
    QCOMPARE(PanelText(form, "StatusBar", 1), QStringLiteral("обработано 5 файлов."));
    QCOMPARE(PanelText(form, "InfoBar", 0), QStringLiteral("Текущий файл: /photos/IMG_0001.JPG "));

    // Duplicate search: the collection text stays, the indicator follows the position.
    form.Host().ShowProgress(100, 7, {}, 0, {});
    form.ShowSortTimerTimer();
    QCOMPARE(PanelText(form, "StatusBar", 1), QStringLiteral("обработано 5 файлов."));
    QCOMPARE(PanelText(form, "InfoBar", 0), QStringLiteral("Поиск дубликатов ..."));
    form.Host().ShowProgress(100, 10, {}, 0, {});
    form.ShowSortTimerTimer();
    QCOMPARE(PanelText(form, "InfoBar", 0), QStringLiteral("Поиск дубликатов ."));

    // Copying a 3 GB file shows its size; the last report of a phase resets the display.
    form.Host().ShowProgress(3, 2, path, 3ull << 30, "скопировано");
    form.ShowSortTimerTimer();
    QCOMPARE(PanelText(form, "InfoBar", 0),
             QStringLiteral("Текущий файл: /photos/IMG_0001.JPG 3 Gb"));
    form.Host().ShowProgress(3, 3, path, 10, "скопировано");
    form.ShowSortTimerTimer();
    QCOMPARE(PanelText(form, "StatusBar", 1), QStringLiteral("скопировано 3 файлов."));
    QCOMPARE(progress->value(), 0);
    QCOMPARE(PanelText(form, "InfoBar", 0), QString());
}

void JobControlTest::WholeJobFromProcessClick() {
    TempTree tree;
    const Paths photos = CameraFolder(tree);
    Forms forms;
    TMainForm& form = forms.MainForm;
    form.SetResultDirectory(tree.Path("Sorted"));
    QVERIFY(DropOnSourceList(form, {tree.Path("Camera")}));
    const Paths listed = Entries(form);
    QCOMPARE(listed.size(), photos.size());
    ModalAnswerer answerer;
    OpenedUrls opened;

    Click(form, "Process");
    QTRY_VERIFY_WITH_TIMEOUT(!answerer.Messages.isEmpty(), PatienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(!form.JobActive(), PatienceMs);

    QCOMPARE(answerer.Messages, QStringList{"Обработка завершена, найдено 2 дубликатов."});
    QVERIFY(Entries(form).empty());
    QCOMPARE(form.Job().JobRecordCount(), photos.size());
    QVERIFY(!form.Job().JobRunning);
    QCOMPARE(PanelText(form, "StatusBar", 1), QStringLiteral("скопировано 3 файлов."));
    QTRY_COMPARE_WITH_TIMEOUT(opened.Urls.size(), 1, PatienceMs);
    QCOMPARE(opened.Urls[0].toLocalFile(), QString::fromStdString(tree.Path("Sorted")));

    // Stop after a finished job brings back that job's list.
    Click(form, "StopProcessButton");
    QCOMPARE(Entries(form), listed);

    // Started again on the same list; the earlier worker has returned, so it starts at once.
    // The three distinct files are already in place this time: duplicates too.
    Click(form, "Process");
    QTRY_COMPARE_WITH_TIMEOUT(answerer.Messages.size(), 2, PatienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(!form.JobActive(), PatienceMs);
    QCOMPARE(answerer.Messages[1], QStringLiteral("Обработка завершена, найдено 5 дубликатов."));
}

void JobControlTest::UndoPutsBackTheLastSortAfterSayingHowMuch() {
    TempTree tree;
    CameraFolder(tree);
    Forms forms;
    TMainForm& form = forms.MainForm;
    UseStateFilesIn(form, tree);
    ModalAnswerer answerer;
    OpenedUrls opened;
    form.findChild<QAction*>("UndoLastSort")->trigger();
    QCOMPARE(answerer.Messages, QStringList{"Нет сортировки, которую можно отменить."});

    form.SetResultDirectory(tree.Path("Sorted"));
    QVERIFY(DropOnSourceList(form, {tree.Path("Camera")}));
    Click(form, "Process");
    QTRY_COMPARE_WITH_TIMEOUT(answerer.Messages.size(), 2, PatienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(!form.JobActive(), PatienceMs);
    const auto filesIn = [](const std::string& folder) {
        int count = 0;
        for (QDirIterator it(QString::fromStdString(folder), QDir::Files | QDir::Hidden,
                             QDirIterator::Subdirectories);
             it.hasNext(); it.next()) {
            ++count;
        }
        return count;
    };
    const int sorted = filesIn(tree.Path("Sorted"));
    QVERIFY(sorted >= 3);

    // While another job holds the result folder, the undo does not start.
    {
        platform::ResultFolderLock other;
        QCOMPARE(other.TryTake(tree.Path("Sorted")), platform::ResultFolderLock::State::Held);
        form.findChild<QAction*>("UndoLastSort")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(answerer.Messages.size(), 3, PatienceMs);
        QCOMPARE(answerer.Messages[2],
                 QStringLiteral("Папка результата занята другой сортировкой: ") +
                     QString::fromStdString(tree.Path("Sorted")));
    }
    QCOMPARE(filesIn(tree.Path("Sorted")), sorted);  // its lock file gone with it

    form.findChild<QAction*>("UndoLastSort")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(answerer.Messages.size(), 5, PatienceMs);
    QCOMPARE(answerer.Messages[3], QStringLiteral("Отменить последнюю сортировку? Файлов будет "
                                                  "возвращено на место: 3"));
    QCOMPARE(answerer.Messages[4], QStringLiteral("Отмена завершена. Возвращено на место файлов: "
                                                  "3\nОставлено без изменений: 0"));
    QCOMPARE(filesIn(tree.Path("Sorted")), sorted - 3);
    // The undo's progress does not stay on show once it is over.
    QVERIFY(!form.findChild<QProgressBar*>("Progress")->isTextVisible());
    QCOMPARE(PanelText(form, "InfoBar", 0), QString());
    QCOMPARE(FileContent(tree.Path("Camera/IMG_0002.JPG")),
             std::string("2012:05:05 10:00:00 second"));
}

void JobControlTest::TheFinalMessageListsWhatFailed() {
    TempTree tree;
    CameraFolder(tree);
    const std::string vanishing = tree.Write("Camera/IMG_0009.JPG", "2012:05:06 10:00:00 gone");
    Forms forms;
    TMainForm& form = forms.MainForm;
    UseStateFilesIn(form, tree);
    form.SetResultDirectory(tree.Path("Sorted"));
    QVERIFY(DropOnSourceList(form, {tree.Path("Camera")}));
    QVERIFY(std::remove(vanishing.c_str()) == 0);  // listed, then gone before the job
    ModalAnswerer answerer;
    OpenedUrls opened;
    Click(form, "Process");
    QTRY_COMPARE_WITH_TIMEOUT(answerer.Messages.size(), 1, PatienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(!form.JobActive(), PatienceMs);
    QVERIFY(answerer.Messages[0].contains(QStringLiteral("Не удалось прочитать: 1")));
    QVERIFY2(answerer.Details[0].startsWith(QString::fromStdString(vanishing) + ": "),
             qPrintable(answerer.Details[0]));
}

void JobControlTest::StopBringsBackTheWholeList() {
    TempTree tree;
    Paths photos;
    for (int i = 0; i < 200; ++i) {
        photos.push_back(tree.Write("p" + std::to_string(1000 + i) + ".jpg", std::to_string(i)));
    }
    Forms forms;
    TMainForm& form = forms.MainForm;
    form.SetResultDirectory(tree.Path("Sorted"));
    QVERIFY(DropOnSourceList(form, photos));
    ModalAnswerer answerer;
    OpenedUrls opened;

    // Once the job has emptied the list for copying (or finished), Stop brings back all of it.
    Click(form, "Process");
    QTRY_VERIFY_WITH_TIMEOUT(Entries(form).empty(), PatienceMs);
    Click(form, "StopProcessButton");
    QCOMPARE(Entries(form), photos);
    QTRY_VERIFY_WITH_TIMEOUT(!form.JobActive(), PatienceMs);
    QCOMPARE(Entries(form), photos);
    QVERIFY(!form.Job().JobRunning);

    // Stop right after the start: the job ends without emptying the list or a summary.
    answerer.Messages.clear();
    Click(form, "Process");
    Click(form, "StopProcessButton");
    QTRY_VERIFY_WITH_TIMEOUT(!form.JobActive(), PatienceMs);
    QTest::qWait(0);
    QCOMPARE(Entries(form), photos);
    QCOMPARE(answerer.Messages, QStringList());

    // A stop without any job does nothing.
    forms.MainForm.ClearListClick();
    Click(form, "StopProcessButton");
    QVERIFY(Entries(form).empty());
}

void JobControlTest::ProcessDuringAJobAsksToWait() {
    TempTree tree;
    const Paths photos = CameraFolder(tree);
    Forms forms;
    TMainForm& form = forms.MainForm;
    form.SetResultDirectory(tree.Path("Sorted"));
    QVERIFY(DropOnSourceList(form, {tree.Path("Camera")}));
    ModalAnswerer answerer;
    OpenedUrls opened;

    // The job cannot end before the interface has shown its summary, so the second press
    // always meets a running job. (The summary may come while the first box is still open.)
    Click(form, "Process");
    Click(form, "Process");
    QTRY_COMPARE_WITH_TIMEOUT(answerer.Messages.size(), 2, PatienceMs);
    QVERIFY(answerer.Messages.contains("Необходимо дождаться окончания выполнения"));
    QVERIFY(answerer.Messages.contains("Обработка завершена, найдено 2 дубликатов."));
    QTRY_VERIFY_WITH_TIMEOUT(!form.JobActive(), PatienceMs);
}

void JobControlTest::StartChecks() {
    TempTree tree;
    Forms forms;
    TMainForm& form = forms.MainForm;
    ModalAnswerer answerer;

    // In placeholder mode: the placeholder goes, and an empty list is refused at once.
    Click(form, "Process");
    QVERIFY(!form.PlaceholderMode());
    QVERIFY(Entries(form).empty());
    QCOMPARE(answerer.Messages, QStringList{"Необходимо добавить файлы для обработки"});
    QVERIFY(!form.JobActive());

    // A blank result directory is refused by the job.
    QVERIFY(DropOnSourceList(form, {tree.Write("a.jpg")}));
    form.SetResultDirectory("   ");
    Click(form, "Process");
    QTRY_COMPARE_WITH_TIMEOUT(answerer.Messages.size(), 2, PatienceMs);
    QCOMPARE(
        answerer.Messages[1],
        QStringLiteral("Выберите директорию, в которой будет расположена структура фотографий."));
    QTRY_VERIFY_WITH_TIMEOUT(!form.JobActive(), PatienceMs);
    QCOMPARE(Entries(form).size(), 1u);

    // A result folder another job holds is refused, and the list stays for later.
    const std::string busy = tree.Path("Busy");
    platform::CreateDirectories(busy);
    platform::ResultFolderLock other;
    QCOMPARE(other.TryTake(busy), platform::ResultFolderLock::State::Held);
    form.SetResultDirectory(busy);
    Click(form, "Process");
    QTRY_COMPARE_WITH_TIMEOUT(answerer.Messages.size(), 3, PatienceMs);
    QCOMPARE(answerer.Messages[2],
             QString::fromStdString("Папка результата занята другой сортировкой: " + busy));
    QTRY_VERIFY_WITH_TIMEOUT(!form.JobActive(), PatienceMs);
    QCOMPARE(Entries(form).size(), 1u);

    // A folder dropped that could not be listed is counted when the job ends.
    other.Release();
    QVERIFY(DropOnSourceList(form, {tree.Path("gone")}));
    Click(form, "Process");
    QTRY_COMPARE_WITH_TIMEOUT(answerer.Messages.size(), 4, PatienceMs);
    QCOMPARE(answerer.Messages[3],
             QStringLiteral("Обработка завершена, найдено 0 дубликатов.\nНе удалось прочитать: 1"));
    QTRY_VERIFY_WITH_TIMEOUT(!form.JobActive(), PatienceMs);
}

void JobControlTest::ClosingDuringAJobStopsItWithoutWaitingForTheInterface() {
    TempTree tree;
    Paths photos;
    for (int i = 0; i < 50; ++i) {
        photos.push_back(tree.Write("p" + std::to_string(i) + ".jpg", std::to_string(i)));
    }
    ModalAnswerer answerer;
    OpenedUrls opened;
    {
        Forms forms;
        TMainForm& form = forms.MainForm;
        UseStateFilesIn(form, tree);
        form.show();
        form.SetResultDirectory(tree.Path("Sorted"));
        QVERIFY(DropOnSourceList(form, photos));
        Click(form, "Process");
        // Without the interface thread the job gets as far as its first request to it (emptying
        // the list) and waits there; the window closes under it.
        while (form.Job().JobRecordCount() < photos.size()) {
            std::this_thread::yield();
        }
        form.close();
        QVERIFY(form.Job().StopRequested);
        // Leaving the scope destroys the forms, after the job's thread has returned.
    }
    {
        // Without a close (the application quitting), destroying the forms stops the job and
        // waits for it the same way.
        Forms forms;
        forms.MainForm.SetResultDirectory(tree.Path("Sorted"));
        QVERIFY(DropOnSourceList(forms.MainForm, photos));
        Click(forms.MainForm, "Process");
    }
    QTest::qWait(0);
    QCOMPARE(answerer.Messages, QStringList());
    QVERIFY(opened.Urls.isEmpty());
}

}  // namespace tessavo::test

QTEST_MAIN(tessavo::test::JobControlTest)
#include "JobControlTest.moc"
