// The window's preview of a sort: the tree it plans is the plan tessavo-cli --dry-run prints for
// the same library and options, it writes nothing and keeps the list, and the real sort starts
// from it.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>

#include <algorithm>
#include <sstream>

#include "FormTestSupport.h"
#include "forms/Forms.h"
#include "forms/Preview.h"
#include "platform/FileSystem.h"

namespace tessavo::test {

using Lines = std::vector<std::string>;

class PreviewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void PlansWhatTheCommandLineDryRunPlansAndWritesNothing();
    void StartsTheSortFromThePlan();
    void TellsWhyNothingIsPlannedAndGoesBackWhileRunning();
};

namespace {

/// A camera folder with a duplicate, an undated photo, a video with its ".THM" and a photo
/// with its edit file; the options put undated files into a folder of their own.
struct Library {
    explicit Library(TempTree& tree) {
        tree.Write("Camera/IMG_0001.JPG", "2012:05:04 21:49:19 first");
        tree.Write("Camera/IMG_0002.JPG", "2012:05:05 10:00:00 second");
        tree.Write("Camera/IMG_0002.xmp", "edits");
        tree.Write("Camera/copy/again.jpg", "2012:05:04 21:49:19 first");
        tree.Write("Camera/scan.jpg", "no date here");
        tree.Write("Camera/MVI_0003.MOV", "movie");
        tree.Write("Camera/MVI_0003.THM", "2013:01:02 03:04:05 thumb");
        Settings = tree.Write("settings.ini",
                              "[SETTINGS]\nLevels=( \"$YYYY\" \"$MM\")\nUndefFileBox=0\n"
                              "NameDate=0\nUndefFileEdit=unsorted\n");
        Events = tree.Write("events.list", "");
        Camera = tree.Path("Camera");
        Result = tree.Path("Sorted");
    }
    std::string Settings;
    std::string Events;
    std::string Camera;
    std::string Result;
};

/// The window with the library's options and result folder and the camera folder listed.
void Prepare(TMainForm& form, const TempTree& tree, const Library& library) {
    UseStateFilesIn(form, tree);
    form.LoadSettings();
    form.SetResultDirectory(library.Result);
    QVERIFY(DropOnSourceList(form, {library.Camera}));
}

TPreviewForm* OpenPreview(TMainForm& form) {
    form.findChild<QAction*>("PreviewMenu")->trigger();
    return form.findChild<TPreviewForm*>("PreviewForm");
}

/// The plan lines tessavo-cli --dry-run prints for the library (empty when it fails). It is
/// started with posix_spawn: the thread sanitizer takes a QProcess child for a fork of this
/// multi-threaded process and ends the test.
Lines CommandLinePlan(TempTree& tree, const Library& library) {
    const std::string out = tree.Path("dry-run.txt");
    // clang-format off
    const std::vector<std::string> arguments = {
        TESSAVO_CLI, "--quiet", "--dry-run",
        "--settings", library.Settings,
        "--events", library.Events,
        "--langs", TESSAVO_LANGS_INI,
        "--result", library.Result,
        library.Camera};
    // clang-format on
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    int status = -1;
    const bool ran = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0 &&
                     ::waitpid(child, &status, 0) == child;
    posix_spawn_file_actions_destroy(&actions);
    if (!ran || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return {};
    }
    Lines lines;
    std::istringstream printed(FileContent(out));
    for (std::string line; std::getline(printed, line);) {
        if (line.find(" -> ") != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

Lines Sorted(Lines lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

}  // namespace

void PreviewTest::PlansWhatTheCommandLineDryRunPlansAndWritesNothing() {
    TempTree tree;
    const Library library(tree);
    Forms forms;
    TMainForm& form = forms.MainForm;
    Prepare(form, tree, library);
    const std::vector<std::string> listed = Entries(form);
    ModalAnswerer answerer;
    OpenedUrls opened;

    TPreviewForm* preview = OpenPreview(form);
    QVERIFY(preview != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(preview->PlanShown(), PatienceMs);

    const Lines planned = preview->PlanLines();
    const Lines printed = CommandLinePlan(tree, library);
    QCOMPARE(Sorted(planned), Sorted(printed));
    // The library's cases all show: a duplicate, an undated file, both companions.
    const auto has = [&](const std::string& text) {
        return std::any_of(planned.begin(), planned.end(),
                           [&](const std::string& line) { return line.find(text) != line.npos; });
    };
    QVERIFY(has("/Camera/copy/again.jpg -> (duplicate of " + library.Camera + "/IMG_0001.JPG"));
    QVERIFY(has("/Camera/scan.jpg -> " + library.Result + "/unsorted/scan.jpg  [no date]"));
    QVERIFY(has("  + " + library.Camera + "/MVI_0003.THM -> "));
    QVERIFY(has("  + " + library.Camera + "/IMG_0002.xmp -> "));
    // Each companion's line follows its file's in the tree.
    const auto xmp = std::find_if(planned.begin(), planned.end(), [](const std::string& line) {
        return line.find("IMG_0002.xmp") != line.npos;
    });
    QVERIFY(xmp != planned.begin() && (xmp - 1)->find("/IMG_0002.JPG -> ") != std::string::npos);

    // The tree: folders in order with their counts, the duplicates last, the marks in the
    // window's language.
    auto* planTree = preview->findChild<QTreeView*>("PlanTree");
    QAbstractItemModel* model = planTree->model();
    // Every row's index, parent and texts agree, as a view walking the model would need.
    const QAbstractItemModelTester tester(model,
                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStringList top;
    for (int i = 0; i < model->rowCount(); ++i) {
        top << model->index(i, 0).data().toString();
        // A plan this small opens whole.
        QVERIFY(planTree->isExpanded(model->index(i, 0)));
    }
    QCOMPARE(top, (QStringList{"2012 (2)", "unsorted (1)", "video (1)", "Дубликаты (1)"}));
    QCOMPARE(model->index(0, 0, model->index(0, 0)).data().toString(), QStringLiteral("05 (2)"));
    const auto undated =
        model->match(model->index(0, 0), Qt::DisplayRole, QStringLiteral("scan.jpg"), -1,
                     Qt::MatchExactly | Qt::MatchRecursive);
    QCOMPARE(undated.size(), 1);
    QCOMPARE(undated[0].siblingAtColumn(1).data().toString(), QStringLiteral("без даты"));
    QCOMPARE(undated[0].siblingAtColumn(3).data().toString(),
             QString::fromStdString(library.Camera + "/scan.jpg"));

    // Nothing written, nothing opened, nothing said; the list as it was.
    QVERIFY(!platform::Exists(library.Result));
    QCOMPARE(Entries(form), listed);
    QVERIFY(answerer.Messages.isEmpty());
    QVERIFY(opened.Urls.isEmpty());

    QTest::mouseClick(preview->findChild<QPushButton*>("BackButton"), Qt::LeftButton);
    QTRY_VERIFY(form.findChild<TPreviewForm*>("PreviewForm") == nullptr);
    QCOMPARE(Entries(form), listed);
    QVERIFY(!platform::Exists(library.Result));
}

void PreviewTest::StartsTheSortFromThePlan() {
    TempTree tree;
    const Library library(tree);
    Forms forms;
    TMainForm& form = forms.MainForm;
    Prepare(form, tree, library);
    ModalAnswerer answerer;
    OpenedUrls opened;

    TPreviewForm* preview = OpenPreview(form);
    QTRY_VERIFY_WITH_TIMEOUT(preview->PlanShown(), PatienceMs);
    const Lines planned = preview->PlanLines();
    QTest::mouseClick(preview->findChild<QPushButton*>("StartButton"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!answerer.Messages.isEmpty(), PatienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(!form.JobActive(), PatienceMs);

    QCOMPARE(answerer.Messages, QStringList{"Обработка завершена, найдено 1 дубликатов."});
    QVERIFY(form.findChild<TPreviewForm*>("PreviewForm") == nullptr);
    // Every file and companion is where the plan said.
    for (const std::string& line : planned) {
        const std::size_t arrow = line.find(" -> ");
        if (line.find("(duplicate of") != std::string::npos) {
            continue;
        }
        const std::size_t end = line.find("  [", arrow);
        const std::string destination = line.substr(arrow + 4, end - arrow - 4);
        QVERIFY2(platform::IsRegularFile(destination), destination.c_str());
    }
}

void PreviewTest::TellsWhyNothingIsPlannedAndGoesBackWhileRunning() {
    TempTree tree;
    Forms forms;
    TMainForm& form = forms.MainForm;
    UseStateFilesIn(form, tree);
    form.SetResultDirectory(tree.Path("Sorted"));
    ModalAnswerer answerer;

    // An empty list: the window says so, as for a real start, and the dialog goes.
    OpenPreview(form);
    QTRY_COMPARE_WITH_TIMEOUT(answerer.Messages.size(), 1, PatienceMs);
    QCOMPARE(answerer.Messages[0], QStringLiteral("Необходимо добавить файлы для обработки"));
    QTRY_VERIFY(form.findChild<TPreviewForm*>("PreviewForm") == nullptr);

    // Back at once on a longer list: the job stops, nothing is written or said.
    std::vector<std::string> photos;
    for (int i = 0; i < 300; ++i) {
        photos.push_back(tree.Write("p" + std::to_string(1000 + i) + ".jpg", std::to_string(i)));
    }
    QVERIFY(DropOnSourceList(form, photos));
    TPreviewForm* preview = OpenPreview(form);
    QTest::mouseClick(preview->findChild<QPushButton*>("BackButton"), Qt::LeftButton);
    QTRY_VERIFY(form.findChild<TPreviewForm*>("PreviewForm") == nullptr);
    QCOMPARE(Entries(form), photos);
    QCOMPARE(answerer.Messages.size(), 1);
    QVERIFY(!platform::Exists(tree.Path("Sorted")));
}

}  // namespace tessavo::test

QTEST_MAIN(tessavo::test::PreviewTest)
#include "PreviewTest.moc"
