// The two prompt implementations: the scripted one the tests answer with, and the Qt dialogs the program
// shows (checked by answering each one from a timer while its modal loop runs).
#include "QtPrompts.h"
#include "ScriptedPrompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

using Answer = Prompts::Answer;

namespace {

// A dialog with one edit and OK/Cancel whose accept() takes the edit's text, as a form dialog would.
class FormDialog : public QDialog {
public:
    // The edit and the button box are members, yet the layout also makes them children of the
    // dialog. That is sound because members are destroyed before the QWidget base, and a dying
    // child removes itself from its parent, so the base finds nothing left to delete twice.
    FormDialog()
    {
        setWindowTitle(QStringLiteral("Form"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(&edit);
        layout->addWidget(&buttons);
        buttons.setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        // The signal is bound to QDialog::accept, but the call is virtual, so a click on OK still
        // reaches the override below and fills taken.
        connect(&buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(&buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }
    // The text is copied before the base class ends the dialog. A rejected dialog never comes
    // through here, so taken stays empty, and the tests use that to tell the two endings apart.
    void accept() override
    {
        taken = edit.text();
        QDialog::accept();
    }
    QLineEdit edit;
    QDialogButtonBox buttons;
    QString taken;
};

// Runs answer once on the next modal widget that appears while it lives. answer reads what it needs, ends the
// widget as a person would, and only then asserts; whatever it does, the widget is closed when it returns, so that
// a failing check ends the modal loop instead of hanging in it.
class ModalAnswerer {
public:
    // Polls every 10 ms for a modal widget. The prompt under test blocks in its own event loop,
    // and that loop is what fires the timer, so the object must be created before the prompt is
    // called and must outlive the call.
    explicit ModalAnswerer(std::function<void(QWidget*)> answer)
        : m_answer(std::move(answer))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // With no modal widget up yet, nothing happens and the timer simply tries again at the
            // next tick.
            if (QWidget* modal = QApplication::activeModalWidget()) {
                // Stopped before the answer runs, because simulated input can process events; a
                // further tick would then start the same answer a second time.
                m_timer.stop();
                seen = true;
                // Ending the widget may also delete it, and the guarded pointer turns null in that
                // case, so the check after the answer does not touch a dead object.
                QPointer<QWidget> open(modal);
                m_answer(modal);
                // A failing QVERIFY or QCOMPARE inside the answer returns from the lambda alone,
                // possibly before it has ended the widget. A dialog is then rejected, and any
                // other widget is closed.
                if (open && open->isVisible()) {
                    if (auto* dialog = qobject_cast<QDialog*>(open.data()))
                        dialog->reject();
                    else
                        open->close();
                }
            }
        });
        m_timer.start();
    }
    // Tests check this after the prompt returns. Without it, a prompt that opened no modal widget
    // would skip the checks inside the answer unnoticed.
    bool seen = false;

private:
    std::function<void(QWidget*)> m_answer;
    QTimer m_timer;
};

} // namespace

class PromptsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void scriptedPromptsInstallThemselves();
    void scriptedAnswersComeInOrderAndAreRecorded();
    void scriptedDialogActionTypesAndClicks();
    void scriptedDialogLeftOpenEndsWithTheActionsResult_data();
    void scriptedDialogLeftOpenEndsWithTheActionsResult();

    void qtOpenDialogAsksForAnExistingProject();
    void qtSaveDialogOffersTheSuggestedName();
    void scriptedDialogReportsTheChosenFilter_data();
    void scriptedDialogReportsTheChosenFilter();
    void qtSaveDialogAddsTheChosenFiltersExtension();
    void qtSaveQuestionMapsItsButtons_data();
    void qtSaveQuestionMapsItsButtons();
    void qtMessageIsCaptionedWithTheApplicationName();
    void qtMessageOverAHiddenWindowStandsInTheScreensMiddle_data();
    void qtMessageOverAHiddenWindowStandsInTheScreensMiddle();
    void scriptedChoicesAreAnsweredAndRecorded();
    void qtChoiceOffersItsAnswersAndKeys_data();
    void qtChoiceOffersItsAnswersAndKeys();
};

void PromptsTest::initTestCase()
{
    // The Qt prompts are expected to use this name as the caption of their message boxes, which
    // several tests below compare.
    QCoreApplication::setApplicationName(QStringLiteral("OrvelProjectEditor"));
}

void PromptsTest::scriptedPromptsInstallThemselves()
{
    // The prompts in force at the start must be the Qt ones. The pointer is kept so that the last
    // check can show that the very same object is back, not merely another one of its type.
    Prompts* before = &Prompts::instance();
    QVERIFY(dynamic_cast<QtPrompts*>(before));
    {
        // Constructing the object installs it as the current instance, and leaving the block
        // destroys it, which puts the previous one back.
        ScriptedPrompts scripted;
        QCOMPARE(&Prompts::instance(), static_cast<Prompts*>(&scripted));
    }
    QCOMPARE(&Prompts::instance(), before);
}

void PromptsTest::scriptedAnswersComeInOrderAndAreRecorded()
{
    ScriptedPrompts prompts;
    prompts.setNextFileName(QStringLiteral("/a.op"));
    // An empty name plays the part of a cancelled file dialog. Both names wait in one queue: the
    // open request below takes "/a.op" and the save request that follows takes this one.
    prompts.setNextFileName(QString());
    prompts.setNextAnswer(Answer::No);
    prompts.setNextAnswer(Answer::Cancel);
    // Four answers are still waiting here, so the result must be false. It turns true once two
    // file names and two question answers have been taken; the message in between needs no answer.
    QVERIFY(!prompts.allAnswersUsed());

    Prompts::FileRequest open;
    open.title = QStringLiteral("Open");
    Prompts::FileRequest save;
    save.title = QStringLiteral("Save As");
    save.fileName = QStringLiteral("Project1.op");
    QCOMPARE(prompts.openFileName(nullptr, open), QStringLiteral("/a.op"));
    QCOMPARE(prompts.saveFileName(nullptr, save), QString());
    QCOMPARE(prompts.askSaveChanges(nullptr, QStringLiteral("Save changes to x?")), Answer::No);
    QCOMPARE(prompts.askSaveChanges(nullptr, QStringLiteral("Save changes to y?")), Answer::Cancel);
    prompts.showMessage(nullptr, QStringLiteral("Failed to open document."));
    QVERIFY(prompts.allAnswersUsed());

    QCOMPARE(prompts.fileRequests().size(), 2);
    QCOMPARE(prompts.fileRequests()[0].title, QStringLiteral("Open"));
    QCOMPARE(prompts.fileRequests()[1].fileName, QStringLiteral("Project1.op"));
    QCOMPARE(prompts.questions(), (QStringList { "Save changes to x?", "Save changes to y?" }));
    QCOMPARE(prompts.messages(), QStringList { "Failed to open document." });
    // Clearing empties the recorded requests, questions and messages together, so a longer test
    // can look at one stage at a time.
    prompts.clearRecords();
    QVERIFY(prompts.fileRequests().isEmpty() && prompts.questions().isEmpty() && prompts.messages().isEmpty());
}

void PromptsTest::scriptedDialogActionTypesAndClicks()
{
    ScriptedPrompts prompts;
    // The action is queued first and runs while runDialog has the dialog on screen. If the dialog
    // were not visible, the -1 returned here would differ from Accepted and fail the comparison
    // below.
    prompts.setNextDialogAction([](QDialog& dialog) {
        auto& form = static_cast<FormDialog&>(dialog);
        if (!form.isVisible())
            return -1;
        QTest::keyClicks(&form.edit, QStringLiteral("typed"));
        QTest::mouseClick(form.buttons.button(QDialogButtonBox::Ok), Qt::LeftButton);
        return static_cast<int>(QDialog::Rejected); // ignored: the click ended the dialog
    });
    FormDialog dialog;
    QCOMPARE(prompts.runDialog(dialog), static_cast<int>(QDialog::Accepted));
    QCOMPARE(dialog.taken, QStringLiteral("typed"));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(prompts.dialogTitles(), QStringList { "Form" });
}

void PromptsTest::scriptedDialogLeftOpenEndsWithTheActionsResult_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("taken");
    // Accepted has to go through the virtual accept(), which is what copies "left" into taken. The
    // other two codes must come back unchanged with taken empty, including 7, which is neither
    // Accepted nor Rejected.
    QTest::newRow("accepted through accept()") << static_cast<int>(QDialog::Accepted) << "left";
    QTest::newRow("rejected") << static_cast<int>(QDialog::Rejected) << "";
    QTest::newRow("another code") << 7 << "";
}

void PromptsTest::scriptedDialogLeftOpenEndsWithTheActionsResult()
{
    QFETCH(int, result);
    QFETCH(QString, taken);
    ScriptedPrompts prompts;
    // The action sets the text and returns without ending the dialog, leaving it to runDialog to
    // close it with the returned code.
    prompts.setNextDialogAction([result](QDialog& dialog) {
        static_cast<FormDialog&>(dialog).edit.setText(QStringLiteral("left"));
        return result;
    });
    FormDialog dialog;
    QCOMPARE(prompts.runDialog(dialog), result);
    QCOMPARE(dialog.taken, taken);
    QVERIFY(!dialog.isVisible());
}

void PromptsTest::qtOpenDialogAsksForAnExistingProject()
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("p.op"));
    QFile file(existing);
    // The file has to be on disk, since a dialog in ExistingFile mode does not accept a name that
    // does not exist.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    Prompts::FileRequest request;
    request.title = QStringLiteral("Open");
    request.filters = QStringList { "orvel Project Files (*.op)", "All Files (*.*)" };
    request.defaultSuffix = QStringLiteral("op");
    request.mustExist = true;
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        // Read before the dialog is accepted, so it shows the filter preselected on opening, which
        // must be the first in the request.
        const QString selectedFilter = dialog->selectedNameFilter();
        dialog->selectFile(existing);
        // QFileDialog makes accept() protected while QDialog has it public, so the cast gives
        // access. The call is virtual and still runs the file dialog's own version.
        static_cast<QDialog*>(dialog)->accept(); // as its Open button does
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Open"));
        QCOMPARE(dialog->nameFilters(), request.filters);
        QCOMPARE(selectedFilter, request.filters.first());
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
        QCOMPARE(dialog->defaultSuffix(), QStringLiteral("op"));
    });
    QtPrompts prompts;
    QCOMPARE(prompts.openFileName(nullptr, request), existing);
    QVERIFY(answerer.seen);
}

void PromptsTest::qtSaveDialogOffersTheSuggestedName()
{
    QTemporaryDir dir;
    Prompts::FileRequest request;
    request.title = QStringLiteral("Save As");
    request.fileName = dir.filePath(QStringLiteral("Project1.op"));
    request.filters = QStringList { "orvel Project Files (*.op)", "All Files (*.*)" };
    request.defaultSuffix = QStringLiteral("op");
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        // The suggested name is read while the dialog is still open. Rejecting it then makes
        // saveFileName return an empty string, as checked below.
        const QString offered = dialog->selectedFiles().value(0);
        dialog->reject();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Save As"));
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(offered, request.fileName);
    });
    QtPrompts prompts;
    QCOMPARE(prompts.saveFileName(nullptr, request), QString());
    QVERIFY(answerer.seen);
}

void PromptsTest::scriptedDialogReportsTheChosenFilter_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("reported");

    QTest::newRow("the filter given") << "/t/out"
                                      << "CSV files (*.csv)"
                                      << "CSV files (*.csv)";
    // With no filter given, the extension decides: ".csv" matches the second filter of the
    // request, so that one is reported although it is not the first.
    QTest::newRow("the filter of the extension") << "/t/out.csv"
                                                 << ""
                                                 << "CSV files (*.csv)";
    // ".txt" fits neither filter, so the report falls back to the first one in the request.
    QTest::newRow("the first filter otherwise") << "/t/out.txt"
                                                << ""
                                                << "JSON files (*.json)";
}

void PromptsTest::scriptedDialogReportsTheChosenFilter()
{
    QFETCH(QString, path);
    QFETCH(QString, filter);
    QFETCH(QString, reported);

    ScriptedPrompts prompts;
    prompts.setNextFileName(path, filter);
    QString chosen;
    Prompts::FileRequest request;
    request.filters = QStringList { "JSON files (*.json)", "CSV files (*.csv)" };
    // The prompt writes the chosen filter through this pointer, so the string has to live until
    // the call returns.
    request.selectedFilter = &chosen;
    // Called through the installed instance, as program code would do, which works because the
    // scripted object above has put itself there.
    QCOMPARE(Prompts::instance().saveFileName(nullptr, request), path);
    QCOMPARE(chosen, reported);
}

void PromptsTest::qtSaveDialogAddsTheChosenFiltersExtension()
{
    QTemporaryDir dir;
    QString chosen;
    Prompts::FileRequest request;
    request.title = QStringLiteral("Export");
    request.filters = QStringList { "JSON files (*.json)", "CSV files (*.csv)" };
    request.selectedFilter = &chosen;
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        // The request sets no default suffix, so the "json" expected here has to come from the
        // first filter.
        const QString first = dialog->defaultSuffix();
        // The person picks the second filter in the dialog's type box, which tells both signals.
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        if (types) {
            // Changing the index from code does not emit activated or textActivated, which Qt
            // keeps for a choice made by the user. They are emitted by hand below so that the
            // dialog reacts as it would to a person.
            types->setCurrentIndex(1);
            emit types->activated(1);
            emit types->textActivated(types->itemText(1));
        }
        const QString second = dialog->defaultSuffix();
        // The name has no extension, so the dialog adds the current default suffix. After the
        // switch to the second filter that is "csv", and "out" comes back as "out.csv".
        dialog->selectFile(dir.filePath(QStringLiteral("out")));
        static_cast<QDialog*>(dialog)->accept();
        // Checked after the dialog has been accepted, so a missing type box gives a plain failure
        // instead of leaving the dialog open.
        QVERIFY(types);
        QCOMPARE(first, QStringLiteral("json"));
        QCOMPARE(second, QStringLiteral("csv"));
    });
    QtPrompts prompts;
    QCOMPARE(prompts.saveFileName(nullptr, request), dir.filePath(QStringLiteral("out.csv")));
    QVERIFY(answerer.seen);
    QCOMPARE(chosen, QStringLiteral("CSV files (*.csv)"));
}

void PromptsTest::qtSaveQuestionMapsItsButtons_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<Answer>("answer");
    QTest::newRow("yes") << static_cast<int>(QMessageBox::Yes) << Answer::Yes;
    QTest::newRow("no") << static_cast<int>(QMessageBox::No) << Answer::No;
    QTest::newRow("cancel") << static_cast<int>(QMessageBox::Cancel) << Answer::Cancel;
    // -1 stands for no button: the test presses Escape instead, which has to give the same answer
    // as Cancel.
    QTest::newRow("escape") << -1 << Answer::Cancel;
}

void PromptsTest::qtSaveQuestionMapsItsButtons()
{
    QFETCH(int, button);
    QFETCH(Answer, answer);
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        // The box can still be read after the click, because this code runs inside its modal loop
        // and the prompt cannot return before the lambda does.
        const QMessageBox::StandardButtons offered = box->standardButtons();
        if (button < 0)
            QTest::keyClick(box, Qt::Key_Escape);
        else if (QAbstractButton* chosen = box->button(static_cast<QMessageBox::StandardButton>(button)))
            chosen->click();
        QCOMPARE(box->windowTitle(), QStringLiteral("OrvelProjectEditor"));
        QCOMPARE(box->text(), QStringLiteral("Save changes to Project1?"));
        QCOMPARE(offered, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    });
    QtPrompts prompts;
    QCOMPARE(prompts.askSaveChanges(nullptr, QStringLiteral("Save changes to Project1?")), answer);
    QVERIFY(answerer.seen);
}

void PromptsTest::qtMessageIsCaptionedWithTheApplicationName()
{
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        // A message offers OK alone, so the set of buttons is compared as a whole; an extra button
        // would fail the check.
        const QMessageBox::StandardButtons offered = box->standardButtons();
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
        QCOMPARE(box->windowTitle(), QStringLiteral("OrvelProjectEditor"));
        QCOMPARE(box->text(), QStringLiteral("Failed to open document."));
        QCOMPARE(offered, QMessageBox::Ok);
    });
    QtPrompts prompts;
    prompts.showMessage(nullptr, QStringLiteral("Failed to open document."));
    QVERIFY(answerer.seen);
}

void PromptsTest::qtMessageOverAHiddenWindowStandsInTheScreensMiddle_data()
{
    QTest::addColumn<bool>("information");
    QTest::addColumn<bool>("parentShown");
    QTest::newRow("information, parent hidden") << true << false;
    QTest::newRow("error, parent hidden") << false << false;
    // The contrast to the first row: with a visible parent the box must keep that parent and stand
    // over it, not in the middle of the screen.
    QTest::newRow("information, parent shown") << true << true;
}

void PromptsTest::qtMessageOverAHiddenWindowStandsInTheScreensMiddle()
{
    QFETCH(bool, information);
    QFETCH(bool, parentShown);
    // A main window made but not shown yet, at the corner of the screen, as during start-up.
    QWidget parent;
    // The window's centre lies near 100,75, far from the middle of a usual screen, so a box
    // centred on the wrong one of the two is noticed.
    parent.setGeometry(0, 0, 200, 150);
    if (parentShown) {
        parent.show();
        // Showing a window is asynchronous. Waiting until it is exposed means that the parent is
        // really on screen before the box is placed over it.
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
    }
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        // Both points are taken before OK is clicked, while the box still stands where the prompt
        // put it.
        const QPoint middle = box->frameGeometry().center();
        const QPoint wanted
            = parentShown ? parent.frameGeometry().center() : box->screen()->availableGeometry().center();
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
        QCOMPARE(box->icon(), information ? QMessageBox::Information : QMessageBox::Warning);
        // Over a hidden window the box is expected to have no parent at all, which leaves the
        // screen as the thing to centre on.
        QCOMPARE(box->parentWidget(), parentShown ? &parent : nullptr);
        // The distance is the sum of the offsets in x and y, which leaves room for window frames
        // and rounding. Offsets of 15 and 20 give 35 and pass, while 30 and 20 give 50 and fail.
        QVERIFY2((middle - wanted).manhattanLength() <= 40,
            qPrintable(QStringLiteral("centred at %1,%2, not %3,%4")
                           .arg(middle.x())
                           .arg(middle.y())
                           .arg(wanted.x())
                           .arg(wanted.y())));
    });
    QtPrompts prompts;
    if (information)
        prompts.showInformation(&parent, QStringLiteral("Done."));
    else
        prompts.showMessage(&parent, QStringLiteral("Failed."));
    QVERIFY(answerer.seen);
}

void PromptsTest::scriptedChoicesAreAnsweredAndRecorded()
{
    ScriptedPrompts prompts;
    // The choice is queued by its text, and askChoice returns its position in the list offered:
    // "c" in a, b, c gives 2.
    prompts.setNextChoice(QStringLiteral("c"));
    prompts.setNextAnswer(Answer::Yes);
    const QStringList answers { "a", "b", "c" };
    QCOMPARE(prompts.askChoice(nullptr, QStringLiteral("Which?"), answers), 2);
    QCOMPARE(prompts.askSaveChanges(nullptr, QStringLiteral("Save changes to x?")), Answer::Yes);
    QVERIFY(prompts.allAnswersUsed());
    // Choices and save questions go into one record, in the order in which they were asked.
    QCOMPARE(prompts.questions(), (QStringList { "Which?", "Save changes to x?" }));
}

void PromptsTest::qtChoiceOffersItsAnswersAndKeys_data()
{
    QTest::addColumn<int>("key"); // 0: a click on the button of answer "clicked"
    QTest::addColumn<int>("clicked");
    QTest::addColumn<int>("chosen");
    // When a key is given, clicked is not used, hence the -1. Return must pick index 0, the
    // default button, and Escape index 2, the last of the three answers.
    QTest::newRow("Enter chooses the first answer") << static_cast<int>(Qt::Key_Return) << -1 << 0;
    QTest::newRow("Escape chooses the last answer") << static_cast<int>(Qt::Key_Escape) << -1 << 2;
    QTest::newRow("a click on the second") << 0 << 1 << 1;
    QTest::newRow("a click on the third") << 0 << 2 << 2;
}

void PromptsTest::qtChoiceOffersItsAnswersAndKeys()
{
    QFETCH(int, key);
    QFETCH(int, clicked);
    QFETCH(int, chosen);
    const QStringList answers { "Fix and save", "Save as it is", "Cancel" };
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        QStringList shown;
        for (QAbstractButton* button : box->buttons())
            shown.append(button->text());
        // QMessageBox arranges its buttons by role and platform style, so their order need not be
        // that of the answers. Sorting both lists compares the texts alone.
        shown.sort();
        // A box without a default button gives an empty text, which then fails the comparison with
        // the first answer instead of dereferencing null.
        const QString defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
        if (key != 0) {
            QTest::keyClick(box, static_cast<Qt::Key>(key));
        } else {
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == answers[clicked]) {
                    button->click();
                    // The click has answered the box, so the search stops before another button
                    // can be pressed.
                    break;
                }
            }
        }
        QCOMPARE(box->windowTitle(), QStringLiteral("OrvelProjectEditor"));
        QCOMPARE(box->text(), QStringLiteral("Three texts would change."));
        QStringList expected = answers;
        expected.sort();
        QCOMPARE(shown, expected);
        QCOMPARE(defaultText, answers[0]);
    });
    QtPrompts prompts;
    // The prompt returns an index into answers, not a button code, so a click on "Save as it is"
    // must give 1.
    QCOMPARE(prompts.askChoice(nullptr, QStringLiteral("Three texts would change."), answers), chosen);
    QVERIFY(answerer.seen);
}

QTEST_MAIN(PromptsTest)
#include "tst_Prompts.moc"
