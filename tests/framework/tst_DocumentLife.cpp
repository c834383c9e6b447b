// The life of a document in the framework: New, Open, Save, Save As, Close and Exit, driven through the
// main frame's actions with scripted answers to every prompt; the modified state that its history decides.
#include "MdiChildWindow.h"
#include "DocTemplate.h"
#include "Document.h"
#include "TestChildFrame.h"
#include "TestShell.h"
#include "TextDocument.h"
#include "TextView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoCommand>

using Answer = Prompts::Answer;

// Test data columns hold their values by meta type, so the enum is declared here, at global scope,
// for addColumn and QFETCH to carry it.
Q_DECLARE_METATYPE(TextDocument::Failure)

namespace {

// Returns the whole file as bytes. A file that cannot be opened gives "<missing>" instead of an
// empty array, so a comparison can tell an absent file from an empty one.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A change of a text document's text: one more character, taken back by undo.
class AppendCommand : public QUndoCommand {
public:
    // Leaves the text alone: QUndoStack::push() calls redo() itself, so a change made here as well
    // would be applied twice.
    explicit AppendCommand(TextDocument& doc)
        : m_doc(doc)
    {
    }
    void redo() override { m_doc.text += QLatin1Char('+'); }
    // Takes back exactly what redo() added. This holds because the stack undoes commands in
    // reverse order, so the last character is this command's own.
    void undo() override { m_doc.text.chop(1); }

private:
    // Not owned. The command sits in the undo stack of this same document and must not be run once
    // the document is gone.
    TextDocument& m_doc;
};

} // namespace

// Qt Test calls the private slots in the order of their declaration: initTestCase() once, init()
// before each test function and again before each data row. A slot ending in _data fills the table
// for the slot of the same name without that ending, so the two names must be changed together.
class DocumentLifeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void newProjectIsTheConstructedStateInItsOwnWindow();
    void untitledNumbersNeverGoBack();
    void openReadsTheFileAndTitlesTheWindowByItsName();
    void openOfAnEmptyFileKeepsTheConstructedState();
    void openOfAnOpenPathActivatesItsWindow_data();
    void openOfAnOpenPathActivatesItsWindow();
    void failedOpenLeavesNoWindow_data();
    void failedOpenLeavesNoWindow();
    void saveWritesToTheDocumentsPath();
    void saveOfANeverSavedProjectAsksForAName();
    void saveAsAddsTheDefaultExtension_data();
    void saveAsAddsTheDefaultExtension();
    void saveAsCancelledChangesNothing();
    void failedSaveKeepsTheDocumentModified_data();
    void failedSaveKeepsTheDocumentModified();
    void closeAsksAboutAModifiedDocument_data();
    void closeAsksAboutAModifiedDocument();
    void everySaveIsPreparedFirst_data();
    void everySaveIsPreparedFirst();
    void closingOneOfSeveralWindowsClosesOnlyIt();
    void windowsOfOneDocumentAreNumbered();
    void exitCancelledByOneQuestionKeepsEverythingOpen();
    void exitClosesEverythingAfterTheQuestions();
    void modifiedFollowsTheHistory_data();
    void modifiedFollowsTheHistory();
    void fileDialogsStartInTheProjectsFolder();
};

// A default-constructed QSettings finds its store by these two names, so they must be set before
// init() clears it.
void DocumentLifeTest::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Fasko lab"));
    QCoreApplication::setApplicationName(QStringLiteral("OrvelProjectEditor"));
}

// Starts each test and each data row with empty settings, so that nothing stored by an earlier one
// can change a result.
void DocumentLifeTest::init()
{
    QSettings().clear();
}

// Follows one new project from an empty main frame to its window and back to an empty main frame.
// The Save action is checked on both sides of New: disabled without a document, enabled with one.
void DocumentLifeTest::newProjectIsTheConstructedStateInItsOwnWindow()
{
    TestShell shell;
    QVERIFY(!shell.isEnabled(QStringLiteral("ID_FILE_SAVE")));
    TextDocument* doc = shell.newProject();
    QVERIFY(doc);
    QCOMPARE(doc->GetTitle(), QStringLiteral("Project1"));
    QVERIFY(doc->GetPathName().isEmpty());
    QVERIFY(!doc->IsModified());
    QCOMPARE(doc->text, QStringLiteral("constructed"));
    // New takes its text from the document's constructor; the load routine is not run.
    QCOMPARE(TextDocument::loads, 0);

    QCOMPARE(shell.frameTitles(), QStringList { QStringLiteral("Project1") });
    MdiChildWindow* frame = shell.frames().first();
    QVERIFY(frame->isMaximized());
    QCOMPARE(shell.frame->MDIGetActive(), frame);
    // Exactly one initial update: a second one would mean that the view was set up twice.
    QCOMPARE(shell.activeView()->initialUpdates(), 1);
    QCOMPARE(shell.activeView()->edit().text(), QStringLiteral("constructed"));
    // The view reached the main frame's status pane during its initial update.
    QCOMPARE(shell.frame->GetPane(ID_INDICATOR_TEST)->text(), QStringLiteral("view 1"));
    // The title of the maximized child window appears in brackets in the main caption. After the
    // close below, the caption falls back to the bare "Editor".
    QCOMPARE(MdiChildWindow::ShownCaption(*shell.frame), QStringLiteral("Editor - [Project1]"));
    QVERIFY(shell.isEnabled(QStringLiteral("ID_FILE_SAVE")));

    // Nothing was changed, so closing asks nothing.
    QVERIFY(shell.trigger(QStringLiteral("ID_FILE_CLOSE")));
    QVERIFY(shell.frames().isEmpty());
    QVERIFY(shell.documents().isEmpty());
    QVERIFY(shell.prompts.questions().isEmpty());
    QCOMPARE(MdiChildWindow::ShownCaption(*shell.frame), QStringLiteral("Editor"));
}

// The counter moves on with each new project and is not wound back when one closes: Project1 is
// closed, yet the next ones are Project2 and Project3. Opening a.op in between leaves Project4 for
// the following New.
void DocumentLifeTest::untitledNumbersNeverGoBack()
{
    TestShell shell;
    QCOMPARE(shell.newProject()->GetTitle(), QStringLiteral("Project1"));
    QVERIFY(shell.trigger(QStringLiteral("ID_FILE_CLOSE")));
    QVERIFY(shell.documents().isEmpty());
    QCOMPARE(shell.newProject()->GetTitle(), QStringLiteral("Project2"));
    QCOMPARE(shell.newProject()->GetTitle(), QStringLiteral("Project3"));
    // An opened file does not use up a number.
    QVERIFY(shell.openProject(shell.writeFile(QStringLiteral("a.op"), "a")));
    QCOMPARE(shell.newProject()->GetTitle(), QStringLiteral("Project4"));
}

void DocumentLifeTest::openReadsTheFileAndTitlesTheWindowByItsName()
{
    TestShell shell;
    const QString path = shell.writeFile(QStringLiteral("alpha.op"), "hello");
    TextDocument* doc = shell.openProject(path);
    QVERIFY(doc);

    // value(0) gives a default request when no dialog was recorded, so a missing dialog shows up
    // as a failed comparison and not as an access outside the list.
    const Prompts::FileRequest request = shell.prompts.fileRequests().value(0);
    QCOMPARE(request.title, QStringLiteral("Open"));
    QCOMPARE(request.filters,
        (QStringList { QStringLiteral("orvel Project Files (*.op)"), QStringLiteral("All Files (*.*)") }));
    QCOMPARE(request.defaultSuffix, QStringLiteral("op"));
    QVERIFY(request.mustExist);

    QCOMPARE(doc->text, QStringLiteral("hello"));
    // One open means one run of the load routine.
    QCOMPARE(TextDocument::loads, 1);
    QCOMPARE(doc->GetPathName(), path);
    QCOMPARE(doc->GetTitle(), QStringLiteral("alpha.op"));
    QVERIFY(!doc->IsModified());
    QCOMPARE(shell.frameTitles(), QStringList { QStringLiteral("alpha.op") });
    // The view has to show the loaded text, not the constructed one, so its update must come after
    // the load.
    QCOMPARE(shell.activeView()->edit().text(), QStringLiteral("hello"));
    QCOMPARE(shell.app->GetRecentFileList().paths(), QStringList { path });
    QVERIFY(shell.prompts.messages().isEmpty());
}

// A file of zero length is opened without calling the load routine. The document takes its path
// and title but keeps the text "constructed", and it counts as unmodified although the file on
// disk differs from it.
void DocumentLifeTest::openOfAnEmptyFileKeepsTheConstructedState()
{
    TestShell shell;
    const QString path = shell.writeFile(QStringLiteral("empty.op"), QByteArray());
    TextDocument* doc = shell.openProject(path);
    QVERIFY(doc);
    QCOMPARE(TextDocument::loads, 0);
    QCOMPARE(doc->text, QStringLiteral("constructed"));
    QCOMPARE(doc->GetTitle(), QStringLiteral("empty.op"));
    QVERIFY(!doc->IsModified());

    // Saving it writes the constructed state into the file, without asking for a name.
    QVERIFY(shell.trigger(QStringLiteral("ID_FILE_SAVE")));
    QCOMPARE(contentOf(path), QByteArray("constructed"));
    // The single request is the Open dialog, so the Save added none.
    QVERIFY(shell.prompts.fileRequests().size() == 1);
}

// Each row spells the path of one file in another way. The last two rows differ from the first
// path by more than its form: they resolve to the same file only when links are followed, once for
// the file itself and once for the folder it is in.
void DocumentLifeTest::openOfAnOpenPathActivatesItsWindow_data()
{
    QTest::addColumn<QString>("variant");
    QTest::newRow("the same path") << "same";
    QTest::newRow("in double quotes") << "quoted";
    QTest::newRow("relative to the current folder") << "relative";
    QTest::newRow("with dot segments") << "dots";
    QTest::newRow("through a symbolic link") << "symlink";
    QTest::newRow("through a linked folder") << "linked folder";
}

void DocumentLifeTest::openOfAnOpenPathActivatesItsWindow()
{
    QFETCH(QString, variant);
    TestShell shell;
    QDir(shell.dir.path()).mkdir(QStringLiteral("sub"));
    const QString path = shell.writeFile(QStringLiteral("sub/beta.op"), "beta");
    TextDocument* doc = shell.openProject(path);
    QVERIFY(doc);
    // Kept as the test's own frame class, because its activation counter is needed below.
    auto* firstFrame = qobject_cast<TestChildFrame*>(shell.frames().first());
    // A second project takes the activation away from the first window. Without it the window
    // would already be active, and the final checks would hold even if nothing had been activated.
    QVERIFY(shell.newProject());
    QVERIFY(shell.frame->MDIGetActive() != firstFrame);
    const int activations = firstFrame->activations;

    // The current folder belongs to the whole process, so it is remembered here for the row that
    // changes it.
    const QString previousDir = QDir::currentPath();
    QString again = path;
    if (variant == "quoted") {
        again = QLatin1Char('"') + path + QLatin1Char('"');
    } else if (variant == "relative") {
        QDir::setCurrent(shell.dir.path());
        again = QStringLiteral("sub/beta.op");
    } else if (variant == "dots") {
        again = shell.dir.path() + QStringLiteral("/sub/../sub/./beta.op");
    } else if (variant == "symlink") {
        again = shell.path(QStringLiteral("link.op"));
        QVERIFY(QFile::link(path, again));
    } else if (variant == "linked folder") {
        QVERIFY(QFile::link(shell.path(QStringLiteral("sub")), shell.path(QStringLiteral("alias"))));
        again = shell.path(QStringLiteral("alias/beta.op"));
    }
    // Called on the application directly, not through the Open dialog, so the path arrives in
    // exactly the spelling of the row.
    Document* result = shell.app->OpenDocumentFile(again);
    // Restored before the first comparison, because a failed QCOMPARE returns from the function at
    // once and would leave later tests in a changed folder.
    QDir::setCurrent(previousDir);
    shell.idle();

    QCOMPARE(result, doc);
    // Still one load: the second open returned the existing document without reading the file
    // again, which would have discarded unsaved edits.
    QCOMPARE(TextDocument::loads, 1);
    QCOMPARE(shell.documents().size(), 2);
    QCOMPARE(shell.frames().size(), 2);
    QCOMPARE(shell.frame->MDIGetActive(), firstFrame);
    // One activation for one open. Comparing with the count taken earlier keeps the activations of
    // the first open out of the result.
    QCOMPARE(firstFrame->activations, activations + 1);
    QVERIFY(firstFrame->isMaximized());
    QVERIFY(shell.prompts.messages().isEmpty());
}

// The first two rows make the document's own load fail on an existing file; the last two leave it
// alone and fail because of what is, or is not, at the path. Empty content tells the test to write
// no file.
void DocumentLifeTest::failedOpenLeavesNoWindow_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<TextDocument::Failure>("failure");
    QTest::addColumn<QString>("name");
    // The message: the framework's line, the full path, and the reason when one is known.
    QTest::addColumn<QString>("reason");
    // A load that only returns false gives no reason, so the message has two lines: the
    // framework's line and the path.
    QTest::newRow("the load reports failure")
        << QByteArray("x") << TextDocument::Failure::ReturnFalse << "a.op" << QString();
    QTest::newRow("the load throws") << QByteArray("x") << TextDocument::Failure::Throw << "a.op"
                                     << "read error";
    // The message is compared as a whole, so this row and the next need the reason in Russian and
    // in exactly this wording.
    QTest::newRow("no such file") << QByteArray() << TextDocument::Failure::None << "missing.op"
                                  << "Нет такого файла или папки";
    QTest::newRow("a folder") << QByteArray() << TextDocument::Failure::None << "folder"
                              << "Это папка";
}

void DocumentLifeTest::failedOpenLeavesNoWindow()
{
    QFETCH(QByteArray, content);
    QFETCH(TextDocument::Failure, failure);
    QFETCH(QString, name);
    QFETCH(QString, reason);
    TestShell shell;
    // The path of a file that does not exist is enough for the "missing.op" row; the branches
    // below put a folder or a file there for the others.
    QString path = shell.path(name);
    if (name == "folder")
        QVERIFY(QDir(shell.dir.path()).mkdir(name));
    else if (!content.isEmpty())
        path = shell.writeFile(name, content);
    // A static switch, set just before the open, since the document that has to fail does not
    // exist yet.
    TextDocument::loadFailure = failure;

    QCOMPARE(shell.app->OpenDocumentFile(path), nullptr);
    shell.idle();
    QVERIFY(shell.frames().isEmpty());
    QVERIFY(shell.documents().isEmpty());
    // Builds the expected text line by line. For "a.op" with a throwing load it becomes "Failed to
    // open document.", the full path and "read error", joined by newlines, and it must be the only
    // message shown.
    QStringList message { QStringLiteral("Failed to open document."), path };
    if (!reason.isEmpty())
        message.append(reason);
    QCOMPARE(shell.prompts.messages(), QStringList { message.join(u'\n') });
    // A path enters the recent files only after a successful open.
    QVERIFY(shell.app->GetRecentFileList().paths().isEmpty());
    QCOMPARE(shell.menuTitles().size(), 3);
    QCOMPARE(MdiChildWindow::ShownCaption(*shell.frame), QStringLiteral("Editor"));
    // The next New still counts from 1.
    QCOMPARE(shell.newProject()->GetTitle(), QStringLiteral("Project1"));
}

void DocumentLifeTest::saveWritesToTheDocumentsPath()
{
    TestShell shell;
    const QString path = shell.writeFile(QStringLiteral("gamma.op"), "old");
    QVERIFY(shell.openProject(path));
    // The typed characters go to the end of the text, so "old" becomes "older". Typing in the view
    // is also what marks the document as modified and puts the asterisk in the caption.
    QTest::keyClicks(&shell.activeView()->edit(), QStringLiteral("er"));
    TextDocument* doc = shell.activeDocument();
    QVERIFY(doc->IsModified());
    QCOMPARE(MdiChildWindow::ShownCaption(*shell.frame), QStringLiteral("Editor - [gamma.op*]"));

    QVERIFY(shell.trigger(QStringLiteral("ID_FILE_SAVE")));
    // The old content is replaced, not added to.
    QCOMPARE(contentOf(path), QByteArray("older"));
    QVERIFY(!doc->IsModified());
    QCOMPARE(shell.prompts.fileRequests().size(), 1); // only the Open
    QVERIFY(shell.prompts.messages().isEmpty());
}

void DocumentLifeTest::saveOfANeverSavedProjectAsksForAName()
{
    TestShell shell;
    // Another file is opened first, so the recent list is not empty and the last check proves that
    // the saved project goes to its front.
    QVERIFY(shell.openProject(shell.writeFile(QStringLiteral("other.op"), "o")));
    TextDocument* doc = shell.newProject();
    QTest::keyClicks(&shell.activeView()->edit(), QStringLiteral("!"));
    // The name is given without an extension; the file is expected as "named.op". It has to be
    // queued before the command, which asks for it while it runs.
    shell.prompts.setNextFileName(shell.path(QStringLiteral("named")));
    QVERIFY(shell.trigger(QStringLiteral("ID_FILE_SAVE")));

    const Prompts::FileRequest request = shell.prompts.fileRequests().last();
    QCOMPARE(request.title, QStringLiteral("Save As"));
    // The proposed name is the title with the default extension. The document has no path yet, so
    // there is nothing else to offer.
    QCOMPARE(request.fileName, QStringLiteral("Project1.op"));
    QVERIFY(!request.mustExist);
    QCOMPARE(request.defaultSuffix, QStringLiteral("op"));
    const QString saved = shell.path(QStringLiteral("named.op"));
    QCOMPARE(contentOf(saved), QByteArray("constructed!"));
    // A successful save under a new name gives the document that path, and the title, window and
    // caption follow from it.
    QCOMPARE(doc->GetPathName(), saved);
    QCOMPARE(doc->GetTitle(), QStringLiteral("named.op"));
    QVERIFY(!doc->IsModified());
    QCOMPARE(shell.frameTitles().last(), QStringLiteral("named.op"));
    QCOMPARE(MdiChildWindow::ShownCaption(*shell.frame), QStringLiteral("Editor - [named.op]"));
    QCOMPARE(shell.app->GetRecentFileList().GetPath(0), saved);
}

// The default extension is added only when the name has none: "plain" becomes "plain.op", while
// "given.op" does not become "given.op.op" and "notes.txt" stays as typed.
void DocumentLifeTest::saveAsAddsTheDefaultExtension_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("no extension") << "plain"
                                  << "plain.op";
    QTest::newRow("the default extension") << "given.op"
                                           << "given.op";
    QTest::newRow("another extension") << "notes.txt"
                                       << "notes.txt";
    // The dot must be looked for in the last part of the path. A search through the whole path
    // would find the one in "dotted.dir" and write "name" without an extension.
    QTest::newRow("a dot in a folder name only") << "dotted.dir/name"
                                                 << "dotted.dir/name.op";
}

void DocumentLifeTest::saveAsAddsTheDefaultExtension()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    TestShell shell;
    // Only the last row saves into this folder, but saving does not create folders, so it must
    // exist beforehand.
    QDir(shell.dir.path()).mkdir(QStringLiteral("dotted.dir"));
    const QString original = shell.writeFile(QStringLiteral("orig.op"), "orig");
    TextDocument* doc = shell.openProject(original);
    QVERIFY(doc);

    shell.prompts.setNextFileName(shell.path(typed));
    QVERIFY(shell.trigger(QStringLiteral("ID_FILE_SAVE_AS")));
    // A document with a path offers that path.
    QCOMPARE(shell.prompts.fileRequests().last().fileName, original);
    QCOMPARE(contentOf(shell.path(written)), QByteArray("orig"));
    QCOMPARE(doc->GetPathName(), shell.path(written));
    QCOMPARE(doc->GetTitle(), QFileInfo(written).fileName());
    // The newest path comes first, and the original stays in the list as a file of its own.
    QCOMPARE(shell.app->GetRecentFileList().paths(), (QStringList { shell.path(written), original }));
}

void DocumentLifeTest::saveAsCancelledChangesNothing()
{
    TestShell shell;
    TextDocument* doc = shell.newProject();
    QTest::keyClicks(&shell.activeView()->edit(), QStringLiteral("x"));
    // A null name plays the part of a cancelled dialog.
    shell.prompts.setNextFileName(QString());
    QVERIFY(shell.trigger(QStringLiteral("ID_FILE_SAVE_AS")));
    QVERIFY(doc->IsModified());
    QCOMPARE(doc->GetTitle(), QStringLiteral("Project1"));
    QVERIFY(doc->GetPathName().isEmpty());
    // Cancelling ends the command before the document's save routine is reached, and it is not
    // reported as an error.
    QCOMPARE(TextDocument::saves, 0);
    QVERIFY(shell.prompts.messages().isEmpty());
}

// The target is the path that the message must name. For Save As this is the new name that could
// not be written, not the path the document still has.
void DocumentLifeTest::failedSaveKeepsTheDocumentModified_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<TextDocument::Failure>("failure");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");
    // No failure is injected here: the folder does not exist, so the file cannot be created. The
    // message then carries no reason line.
    QTest::newRow("Save As into a missing folder")
        << "ID_FILE_SAVE_AS" << TextDocument::Failure::None << "missing/folder/new.op" << QString();
    QTest::newRow("Save that throws") << "ID_FILE_SAVE" << TextDocument::Failure::Throw << "delta.op"
                                      << "write error";
    QTest::newRow("Save that reports failure")
        << "ID_FILE_SAVE" << TextDocument::Failure::ReturnFalse << "delta.op" << QString();
}

void DocumentLifeTest::failedSaveKeepsTheDocumentModified()
{
    QFETCH(QString, command);
    QFETCH(TextDocument::Failure, failure);
    QFETCH(QString, target);
    QFETCH(QString, reason);
    TestShell shell;
    const QString path = shell.writeFile(QStringLiteral("delta.op"), "kept");
    TextDocument* doc = shell.openProject(path);
    QTest::keyClicks(&shell.activeView()->edit(), QStringLiteral("!"));
    // Set after the open and the edit, so only the save under test is affected.
    TextDocument::saveFailure = failure;
    if (command == "ID_FILE_SAVE_AS")
        shell.prompts.setNextFileName(shell.path(QStringLiteral("missing/folder/new.op")));

    QVERIFY(shell.trigger(command));
    QStringList message { QStringLiteral("Failed to save document."), shell.path(target) };
    if (!reason.isEmpty())
        message.append(reason);
    QCOMPARE(shell.prompts.messages(), QStringList { message.join(u'\n') });
    QVERIFY(doc->IsModified());
    // The new path, title and recent entry are taken over only once the file is written. After a
    // failure the document still belongs to "delta.op", and a later Save goes there.
    QCOMPARE(doc->GetPathName(), path);
    QCOMPARE(doc->GetTitle(), QStringLiteral("delta.op"));
    QCOMPARE(shell.app->GetRecentFileList().paths(), QStringList { path });
    // The document's own save failed in these rows, and the previous content must have survived
    // it: the file still reads "kept", neither emptied nor partly written. The Save As row was not
    // aimed at this file.
    if (failure != TextDocument::Failure::None)
        QCOMPARE(contentOf(path), QByteArray("kept"));
}

// Each row pairs the scripted answer with what must remain: whether the document closed and what
// the file holds. The typed "+" turns "v1" into "v1+", so the content shows whether a save took
// place.
void DocumentLifeTest::closeAsksAboutAModifiedDocument_data()
{
    QTest::addColumn<bool>("untitled");
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<QString>("saveAsName"); // "" cancels the dialog; unused when none is shown
    QTest::addColumn<bool>("saveFails");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QByteArray>("fileContent");

    QTest::newRow("no closes without saving")
        << false << QList { Answer::No } << "" << false << true << QByteArray("v1");
    QTest::newRow("yes saves and closes") << false << QList { Answer::Yes } << "" << false << true << QByteArray("v1+");
    QTest::newRow("cancel keeps it open")
        << false << QList { Answer::Cancel } << "" << false << false << QByteArray("v1");
    // Closing goes on only after a successful save; otherwise the edits would be lost with the
    // window.
    QTest::newRow("yes with a failed save keeps it open")
        << false << QList { Answer::Yes } << "" << true << false << QByteArray("v1");
    // Cancelling the file dialog has the same effect as cancelling the close. No file is compared
    // in this row, so its content column is empty.
    QTest::newRow("yes on a new project with Save As cancelled keeps it open")
        << true << QList { Answer::Yes } << "" << false << false << QByteArray();
    QTest::newRow("yes on a new project saves under the chosen name")
        << true << QList { Answer::Yes } << "chosen" << false << true << QByteArray("constructed+");
}

void DocumentLifeTest::closeAsksAboutAModifiedDocument()
{
    QFETCH(bool, untitled);
    QFETCH(QList<Answer>, answers);
    QFETCH(QString, saveAsName);
    QFETCH(bool, saveFails);
    QFETCH(bool, closed);
    QFETCH(QByteArray, fileContent);

    // Each case once through File > Close and once through the window's close box.
    for (const bool closeBox : { false, true }) {
        // Built anew in each pass, because the first pass may have closed the document and used up
        // its answers.
        TestShell shell;
        const QString path = shell.writeFile(QStringLiteral("v.op"), "v1");
        TextDocument* doc = untitled ? shell.newProject() : shell.openProject(path);
        QVERIFY(doc);
        QTest::keyClicks(&shell.activeView()->edit(), QStringLiteral("+"));
        for (Answer answer : answers)
            shell.prompts.setNextAnswer(answer);
        // Only Yes for a project without a path leads to the file dialog. An empty name must be
        // passed on as a null string, since shell.path("") would no longer stand for a cancelled
        // dialog.
        if (untitled && answers.first() == Answer::Yes)
            shell.prompts.setNextFileName(saveAsName.isEmpty() ? QString() : shell.path(saveAsName));
        // The switch is static, so it is written in both cases and not only when the save is to
        // fail.
        TextDocument::saveFailure = saveFails ? TextDocument::Failure::ReturnFalse : TextDocument::Failure::None;

        if (closeBox)
            shell.frames().first()->close();
        else
            QVERIFY(shell.trigger(QStringLiteral("ID_FILE_CLOSE")));
        shell.idle();

        const QString name = untitled ? QStringLiteral("Project1") : QStringLiteral("v.op");
        QCOMPARE(shell.prompts.questions(), QStringList { QStringLiteral("Save changes to %1?").arg(name) });
        // Together with the list of questions above this shows that the user was asked exactly
        // once.
        QVERIFY(shell.prompts.allAnswersUsed());
        QCOMPARE(shell.frames().isEmpty(), closed);
        QCOMPARE(shell.documents().isEmpty(), closed);
        // doc is read only here, where the document is known to be open still.
        if (!closed) {
            QVERIFY(doc->IsModified());
            QCOMPARE(shell.frames().first()->isHidden(), false);
        }
        if (untitled) {
            if (!saveAsName.isEmpty())
                QCOMPARE(contentOf(shell.path(saveAsName + ".op")), fileContent);
        } else {
            QCOMPARE(contentOf(path), fileContent);
        }
        // A refused or cancelled close is silent; only the failed save brings up a message.
        QCOMPARE(shell.prompts.messages().size(), saveFails ? 1 : 0);
    }
}

// Four ways to start a save, each once allowed and once refused, make eight rows. The suffix keeps
// the row names distinct.
void DocumentLifeTest::everySaveIsPreparedFirst_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("untitled");
    QTest::addColumn<bool>("refused");
    for (const bool refused : { false, true }) {
        const char* suffix = refused ? ", refused" : ", allowed";
        QTest::newRow(qPrintable(QStringLiteral("Save%1").arg(suffix))) << "save" << false << refused;
        QTest::newRow(qPrintable(QStringLiteral("Save of a new project%1").arg(suffix))) << "save" << true << refused;
        QTest::newRow(qPrintable(QStringLiteral("Save As%1").arg(suffix))) << "saveAs" << false << refused;
        QTest::newRow(qPrintable(QStringLiteral("Yes to the close question%1").arg(suffix)))
            << "close" << false << refused;
    }
}

// The document is asked before anything else of a save; a refusal writes nothing, asks for no name, keeps the
// document modified and its window open.
void DocumentLifeTest::everySaveIsPreparedFirst()
{
    QFETCH(QString, how);
    QFETCH(bool, untitled);
    QFETCH(bool, refused);
    TestShell shell;
    const QString path = shell.writeFile(QStringLiteral("p.op"), "old");
    TextDocument* doc = untitled ? shell.newProject() : shell.openProject(path);
    QVERIFY(doc);
    // Forgets the request made by opening p.op, so the count of file requests below covers the
    // save alone.
    shell.prompts.clearRecords();
    QTest::keyClicks(&shell.activeView()->edit(), QStringLiteral("+"));
    TextDocument::refuseSaves = refused;
    // A file name is wanted in two cases: the project has no path yet, or the command is Save As.
    const bool asksName = untitled || how == QLatin1String("saveAs");
    if (how == QLatin1String("close"))
        shell.prompts.setNextAnswer(Answer::Yes);
    // A name is queued only if the dialog is expected. It is p.op in both cases, so one look at
    // that file serves each row: a new project overwrites "old" with "constructed+", and an opened
    // one writes "old+".
    if (asksName && !refused)
        shell.prompts.setNextFileName(shell.path(QStringLiteral("p.op")));

    if (how == QLatin1String("close"))
        QVERIFY(shell.trigger(QStringLiteral("ID_FILE_CLOSE")));
    else
        QVERIFY(shell.trigger(
            how == QLatin1String("save") ? QStringLiteral("ID_FILE_SAVE") : QStringLiteral("ID_FILE_SAVE_AS")));
    shell.idle();

    // One preparation for one save, also where Save turns into Save As or is started by the close
    // question.
    QCOMPARE(TextDocument::prepares, 1);
    QVERIFY(shell.prompts.allAnswersUsed());
    QCOMPARE(shell.prompts.fileRequests().size(), asksName && !refused ? 1 : 0);
    QCOMPARE(TextDocument::saves, refused ? 0 : 1);
    QCOMPARE(contentOf(path), refused ? QByteArray("old") : QByteArray(untitled ? "constructed+" : "old+"));
    const bool closed = how == QLatin1String("close") && !refused;
    QCOMPARE(shell.documents().isEmpty(), closed);
    // An allowed save clears the modified state and a refused one leaves it set, so the flag
    // equals refused. A closed document is not looked at.
    if (!closed)
        QCOMPARE(doc->IsModified(), refused);
}

void DocumentLifeTest::closingOneOfSeveralWindowsClosesOnlyIt()
{
    TestShell shell;
    TextDocument* doc = shell.newProject();
    QVERIFY(shell.trigger(QStringLiteral("ID_WINDOW_NEW")));
    QCOMPARE(shell.frames().size(), 2);
    QCOMPARE(doc->GetViews().size(), 2);
    auto* second = qobject_cast<TextView*>(shell.frames().last()->GetActiveView());
    // A further window on an existing document gets its own initial update, just as the first one
    // did.
    QCOMPARE(second->initialUpdates(), 1);
    // The edit is made in the second window, but the modified state belongs to the document both
    // windows share.
    QTest::keyClicks(&second->edit(), QStringLiteral("!"));
    QVERIFY(doc->IsModified());

    shell.frames().last()->close();
    shell.idle();
    // The document still has another view, so closing this window loses nothing and there is no
    // question to ask.
    QVERIFY(shell.prompts.questions().isEmpty());
    // With one window left the number is gone from the title, while the asterisk stays because the
    // edit is still unsaved.
    QCOMPARE(shell.frameTitles(), QStringList { QStringLiteral("Project1*") });
    QCOMPARE(doc->GetViews().size(), 1);
    QCOMPARE(shell.documents().size(), 1);

    // The last window asks.
    shell.prompts.setNextAnswer(Answer::No);
    shell.frames().first()->close();
    shell.idle();
    QCOMPARE(shell.prompts.questions(), QStringList { QStringLiteral("Save changes to Project1?") });
    QVERIFY(shell.frames().isEmpty());
    QVERIFY(shell.documents().isEmpty());
}

// Numbers appear with the second window of a document and follow the order of its windows. They
// are worked out again when a window closes, so they always run from 1 without gaps.
void DocumentLifeTest::windowsOfOneDocumentAreNumbered()
{
    TestShell shell;
    QVERIFY(shell.newProject());
    QVERIFY(shell.trigger(QStringLiteral("ID_WINDOW_NEW")));
    QCOMPARE(shell.frameTitles(), (QStringList { QStringLiteral("Project1:1"), QStringLiteral("Project1:2") }));
    QVERIFY(shell.trigger(QStringLiteral("ID_WINDOW_NEW")));
    QCOMPARE(shell.frameTitles(),
        (QStringList { QStringLiteral("Project1:1"), QStringLiteral("Project1:2"), QStringLiteral("Project1:3") }));
    // Another document's windows are not counted with these.
    QVERIFY(shell.newProject());
    QCOMPARE(shell.frameTitles().last(), QStringLiteral("Project2"));

    // Closing the middle one of three turns "Project1:3" into "Project1:2".
    shell.frames().at(1)->close();
    shell.idle();
    QCOMPARE(shell.frameTitles(),
        (QStringList { QStringLiteral("Project1:1"), QStringLiteral("Project1:2"), QStringLiteral("Project2") }));

    // A new title reaches every window of the document.
    shell.frames().first()->ActivateFrame();
    // Save As acts on the active document. Project2 was created last, which is why the first
    // window is activated before this.
    shell.prompts.setNextFileName(shell.path(QStringLiteral("renamed.op")));
    QVERIFY(shell.trigger(QStringLiteral("ID_FILE_SAVE_AS")));
    QCOMPARE(shell.frameTitles(),
        (QStringList { QStringLiteral("renamed.op:1"), QStringLiteral("renamed.op:2"), QStringLiteral("Project2") }));

    shell.frames().first()->close();
    shell.idle();
    QCOMPARE(shell.frameTitles(), (QStringList { QStringLiteral("renamed.op"), QStringLiteral("Project2") }));
}

void DocumentLifeTest::exitCancelledByOneQuestionKeepsEverythingOpen()
{
    TestShell shell;
    QVERIFY(shell.newProject());
    QTest::keyClicks(&shell.activeView()->edit(), QStringLiteral("1"));
    QVERIFY(shell.newProject());
    QTest::keyClicks(&shell.activeView()->edit(), QStringLiteral("2"));
    QVERIFY(shell.newProject()); // unmodified: asks nothing

    // The answers are used in the order they are queued: No for Project1, Cancel for Project2.
    shell.prompts.setNextAnswer(Answer::No);
    shell.prompts.setNextAnswer(Answer::Cancel);
    QVERIFY(shell.trigger(QStringLiteral("ID_APP_EXIT")));
    QCOMPARE(shell.prompts.questions(),
        (QStringList { QStringLiteral("Save changes to Project1?"), QStringLiteral("Save changes to Project2?") }));
    // No for Project1 must not close it straight away. The questions come first and closing starts
    // only after the last one, so a later Cancel still keeps the three documents open.
    QCOMPARE(shell.documents().size(), 3);
    QCOMPARE(shell.frames().size(), 3);
    QVERIFY(shell.frame->isVisible());

    // The main window's close box asks the same way.
    shell.prompts.clearRecords();
    // One answer is enough: Cancel at the first question stops the round, and Project2 is not
    // asked about. Project1 is asked about again, so the earlier No was not remembered.
    shell.prompts.setNextAnswer(Answer::Cancel);
    shell.frame->close();
    shell.idle();
    QCOMPARE(shell.prompts.questions(), QStringList { QStringLiteral("Save changes to Project1?") });
    QCOMPARE(shell.documents().size(), 3);
    QVERIFY(shell.frame->isVisible());
}

void DocumentLifeTest::exitClosesEverythingAfterTheQuestions()
{
    TestShell shell;
    const QString path = shell.writeFile(QStringLiteral("e.op"), "e");
    QVERIFY(shell.openProject(path));
    QTest::keyClicks(&shell.activeView()->edit(), QStringLiteral("1"));
    QVERIFY(shell.newProject());
    QTest::keyClicks(&shell.activeView()->edit(), QStringLiteral("2"));

    // Yes saves e.op as "e1"; No drops the edit of the new project. After the last answer
    // documents, windows and main frame all go.
    shell.prompts.setNextAnswer(Answer::Yes);
    shell.prompts.setNextAnswer(Answer::No);
    QVERIFY(shell.trigger(QStringLiteral("ID_APP_EXIT")));
    QCOMPARE(shell.prompts.questions().size(), 2);
    QCOMPARE(contentOf(path), QByteArray("e1"));
    QVERIFY(shell.documents().isEmpty());
    QVERIFY(shell.frames().isEmpty());
    QVERIFY(!shell.frame->isVisible());
}

// The last column counts the modifiedChanged signals. The state counts as unmodified when the
// history stands at the saved point and the flag has not been set by hand; a step that does not
// change the outcome sends no signal.
void DocumentLifeTest::modifiedFollowsTheHistory_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("told");
    QTest::newRow("nothing") << QStringList {} << false << 0;
    QTest::newRow("a change") << QStringList { "change" } << true << 1;
    QTest::newRow("a change undone") << QStringList { "change", "undo" } << false << 2;
    // The second change finds the document already modified, and one undo of two does not reach
    // the saved point, so only the first step is told.
    QTest::newRow("two changes, one undone") << QStringList { "change", "change", "undo" } << true << 1;
    // Modified by the change, unmodified by the save, modified again by the undo: three signals.
    // Undo leaves the saved point just as a change does.
    QTest::newRow("saved, then undone") << QStringList { "change", "saved", "undo" } << true << 3;
    // The redo returns to the point of the save and adds the fourth signal.
    QTest::newRow("saved, undone and redone") << QStringList { "change", "saved", "undo", "redo" } << false << 4;
    // The undo brings the history back to its start, but the flag set by hand still holds the
    // document modified. Since it was modified from the first step on, there is one signal.
    QTest::newRow("the flag set by hand outlasts an undo") << QStringList { "change", "flag", "undo" } << true << 1;
    // The push after the undo deletes the undone command, and with it the saved state. The last
    // undo returns to the start, which is not what was saved, so the document stays modified:
    // true, false, true, and then no further signal.
    QTest::newRow("a new change after undoing past the save: the saved state is out of reach")
        << QStringList { "change", "saved", "undo", "change", "undo" } << true << 3;
}

void DocumentLifeTest::modifiedFollowsTheHistory()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, modified);
    QFETCH(int, told);
    // The document is used on its own, without a shell or window, as only its history and flag
    // matter here.
    TextDocument doc;
    QSignalSpy spy(&doc, &Document::modifiedChanged);
    for (const QString& step : steps) {
        // A pushed command belongs to the stack and is executed at once by the push. The step
        // "saved" clears the flag as a save would, without writing a file; "flag" sets it with no
        // command in the history.
        if (step == "change")
            doc.GetUndoStack().push(new AppendCommand(doc));
        else if (step == "undo")
            doc.GetUndoStack().undo();
        else if (step == "redo")
            doc.GetUndoStack().redo();
        else if (step == "saved")
            doc.SetModifiedFlag(false);
        else if (step == "flag")
            doc.SetModifiedFlag(true);
    }
    QCOMPARE(doc.IsModified(), modified);
    // Each change of the state is told once, with the new state.
    QCOMPARE(int(spy.size()), told);
    // The "nothing" row sends no signal, and last() needs a list that is not empty.
    if (!spy.isEmpty())
        QCOMPARE(spy.last().at(0).toBool(), modified);
}

// Walks through the sources of the dialog's start folder: the active project's folder first, then
// the folder chosen last, then that of the most recent file. Folders a and b are used in turn so
// that each check can tell its source from the others.
void DocumentLifeTest::fileDialogsStartInTheProjectsFolder()
{
    // Kept apart from the shells' own folders, because the files must still be there when the
    // first shell has ended.
    QTemporaryDir files;
    QVERIFY(QDir(files.path()).mkpath(QStringLiteral("a")) && QDir(files.path()).mkpath(QStringLiteral("b")));
    const QString folderA = files.filePath(QStringLiteral("a"));
    const QString folderB = files.filePath(QStringLiteral("b"));
    const QString one = files.filePath(QStringLiteral("a/one.op"));
    const QString two = files.filePath(QStringLiteral("b/two.op"));
    {
        // The inner scope closes the file, so its content is written out before the shell opens
        // it.
        QFile file(one);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("1");
    }
    {
        // This scope ends the first shell before the second one is created, as between two runs of
        // the program.
        TestShell shell;
        const auto lastRequest = [&] { return shell.prompts.fileRequests().last(); };
        // Opens the dialog and cancels it, which records the proposed folder without opening a
        // file or changing the folder chosen last.
        const auto askOpen = [&] {
            shell.prompts.setNextFileName(QString());
            return shell.trigger(QStringLiteral("ID_FILE_OPEN"));
        };

        // Nothing to go by yet: the dialog's own choice.
        TextDocument* first = shell.openProject(one);
        QVERIFY(first);
        QCOMPARE(lastRequest().directory, QString());

        // A project never saved: the folder chosen last. Its name alone is proposed there.
        QVERIFY(shell.newProject());
        shell.prompts.setNextFileName(two);
        QVERIFY(shell.trigger(QStringLiteral("ID_FILE_SAVE_AS")));
        // The folder is a, where one.op was chosen, although this dialog then returns a path in b.
        // The request records what was proposed before the choice.
        QCOMPARE(lastRequest().directory, folderA);
        QCOMPARE(lastRequest().fileName, QStringLiteral("Project1.op"));
        QVERIFY(QFileInfo::exists(two));

        // The active project's folder, whatever was chosen last.
        QVERIFY(askOpen());
        QCOMPARE(lastRequest().directory, folderB);
        // The active project now lies in a, while the last choice was in b. Only here do the two
        // sources differ, so the next check shows that the active project wins.
        shell.frame->GetMdiArea()->setActiveSubWindow(shell.frames().first());
        shell.idle();
        QCOMPARE(shell.activeDocument(), first);
        QVERIFY(askOpen());
        QCOMPARE(lastRequest().directory, folderA);
        // Save As of a saved project proposes its own path, so the dialog starts beside it.
        shell.prompts.setNextFileName(QString());
        QVERIFY(shell.trigger(QStringLiteral("ID_FILE_SAVE_AS")));
        QCOMPARE(lastRequest().fileName, one);
        // The directory stays empty because the proposed name is a full path and already carries
        // the folder.
        QCOMPARE(lastRequest().directory, QString());

        // No project open: the folder chosen last (cancelled dialogs choose nothing).
        shell.app->CloseAllDocuments();
        shell.idle();
        QVERIFY(askOpen());
        // The choice of two.op in b was the last one made. The cancelled dialogs that started in a
        // have not replaced it.
        QCOMPARE(lastRequest().directory, folderB);
    }

    // A new run: the folder of the most recent file.
    TestShell again;
    // Put into the list directly, so no dialog has chosen a folder in this shell. The expected
    // folder is a, not the b chosen last in the first shell: that choice does not outlive its run.
    again.app->AddToRecentFileList(one);
    again.prompts.setNextFileName(QString());
    QVERIFY(again.trigger(QStringLiteral("ID_FILE_OPEN")));
    QCOMPARE(again.prompts.fileRequests().last().directory, folderA);
}

// Supplies main() with the application object that the widgets need. The moc output is included
// below because a class with Q_OBJECT is defined in this source file itself.
QTEST_MAIN(DocumentLifeTest)
#include "tst_DocumentLife.moc"
