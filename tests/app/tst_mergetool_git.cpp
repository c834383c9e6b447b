// A real `git mergetool` run with the editor configured as the README sets it up: two branches change the same
// reply, `git merge` stops with a conflict, git calls the tool with its four files, the conflict is answered in
// the editor's window and saved, git takes the exit status, and `git commit` then succeeds with the chosen text.
// git calls a small stand-in named orvel-project-editor that hands its arguments and working folder to this test,
// which runs the editor's main window in-process with them and hands the exit status back.
#include "ConflictPanel.h"
#include "MainFrame.h"
#include "MergeSession.h"
#include "OrvelProjectEditorApp.h"
#include "OrvelProjectEditorDoc.h"
#include "ScriptedPrompts.h"

#include <QAction>
#include <QDir>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The stand-in: writes its folder and arguments, one to a line, then waits for the status to exit with.
constexpr const char* kStandIn = R"sh(#!/bin/sh
{ pwd; for a in "$@"; do printf '%s\n' "$a"; done; } > "$ORVEL_HANDOFF/args.tmp"
mv "$ORVEL_HANDOFF/args.tmp" "$ORVEL_HANDOFF/args"
while [ ! -f "$ORVEL_HANDOFF/status" ]; do sleep 0.05; done
exit "$(cat "$ORVEL_HANDOFF/status")"
)sh";

CKnowledgeBase withReply(const std::string& reply)
{
    CKnowledgeBase kb;
    kb.GetHeader().m_strName = "Bot";
    kb.AddEntry({ "|hello", "", "", "", reply });
    kb.AddEntry({ "|bye", "", "", "", "|see you" });
    return kb;
}

} // namespace

class TestMergeToolGit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void gitMergetoolRunsTheEditorAndCommits();

private:
    // Runs git in the repository; its exit status, its output in output.
    int git(const QStringList& arguments, QString* output = nullptr);
    void write(const CKnowledgeBase& kb);

    QString m_git;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_repo;
    QString m_handoff;
    QProcessEnvironment m_env;
};

void TestMergeToolGit::initTestCase()
{
    m_git = QStandardPaths::findExecutable(u"git"_s);
    if (m_git.isEmpty())
        QSKIP("git is not installed");
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_repo = m_dir->filePath(u"repo"_s);
    m_handoff = m_dir->filePath(u"handoff"_s);
    const QString bin = m_dir->filePath(u"bin"_s);
    QVERIFY(QDir().mkpath(m_repo) && QDir().mkpath(m_handoff) && QDir().mkpath(bin));
    QFile standIn(bin + u"/orvel-project-editor"_s);
    QVERIFY(standIn.open(QIODevice::WriteOnly));
    standIn.write(kStandIn);
    standIn.close();
    QVERIFY(standIn.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert(u"PATH"_s, bin + u':' + m_env.value(u"PATH"_s));
    m_env.insert(u"ORVEL_HANDOFF"_s, m_handoff);
    m_env.insert(u"GIT_CONFIG_NOSYSTEM"_s, u"1"_s);
    m_env.insert(u"GIT_TERMINAL_PROMPT"_s, u"0"_s);
}

int TestMergeToolGit::git(const QStringList& arguments, QString* output)
{
    QProcess process;
    process.setProcessEnvironment(m_env);
    process.setWorkingDirectory(m_repo);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(m_git, arguments);
    if (!process.waitForFinished(60000))
        return -1;
    const QString out = QString::fromLocal8Bit(process.readAll());
    if (output)
        *output = out;
    if (process.exitCode() != 0)
        qInfo("git %s: %s", qPrintable(arguments.join(u' ')), qPrintable(out));
    return process.exitCode();
}

void TestMergeToolGit::write(const CKnowledgeBase& kb)
{
    CKnowledgeBase copy = kb;
    QVERIFY(copy.Save(QFile::encodeName(m_repo + u"/kb.op"_s).toStdString()));
}

void TestMergeToolGit::gitMergetoolRunsTheEditorAndCommits()
{
    QCOMPARE(git({ u"init"_s, u"-q"_s, u"-b"_s, u"main"_s }), 0);
    QCOMPARE(git({ u"config"_s, u"user.name"_s, u"Test"_s }), 0);
    QCOMPARE(git({ u"config"_s, u"user.email"_s, u"test@example.org"_s }), 0);
    // The setup the README gives.
    QCOMPARE(git({ u"config"_s, u"merge.tool"_s, u"orvel"_s }), 0);
    QCOMPARE(git({ u"config"_s, u"mergetool.orvel.cmd"_s,
                 u"orvel-project-editor --merge \"$BASE\" \"$LOCAL\" \"$REMOTE\" \"$MERGED\""_s }),
        0);
    QCOMPARE(git({ u"config"_s, u"mergetool.orvel.trustExitCode"_s, u"true"_s }), 0);

    write(withReply("|hi"));
    QCOMPARE(git({ u"add"_s, u"kb.op"_s }), 0);
    QCOMPARE(git({ u"commit"_s, u"-q"_s, u"-m"_s, u"base"_s }), 0);
    QCOMPARE(git({ u"checkout"_s, u"-q"_s, u"-b"_s, u"theirs"_s }), 0);
    write(withReply("|hi|good day"));
    QCOMPARE(git({ u"commit"_s, u"-q"_s, u"-am"_s, u"theirs"_s }), 0);
    QCOMPARE(git({ u"checkout"_s, u"-q"_s, u"main"_s }), 0);
    write(withReply("|hi|hey there"));
    QCOMPARE(git({ u"commit"_s, u"-q"_s, u"-am"_s, u"ours"_s }), 0);
    QVERIFY(git({ u"merge"_s, u"-q"_s, u"theirs"_s }) != 0);

    QProcess tool;
    tool.setProcessEnvironment(m_env);
    tool.setWorkingDirectory(m_repo);
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(m_git, { u"mergetool"_s, u"--no-prompt"_s });
    QVERIFY(tool.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_handoff + u"/args"_s), 30000);
    QFile argsFile(m_handoff + u"/args"_s);
    QVERIFY(argsFile.open(QIODevice::ReadOnly));
    QStringList args = QString::fromLocal8Bit(argsFile.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(args.size(), 6);
    QCOMPARE(args.value(1), u"--merge"_s);

    // The editor starts where git ran the tool, with git's own arguments.
    const QString folder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(args.takeFirst()));
    int status = -1;
    {
        ScriptedPrompts prompts;
        COrvelProjectEditorApp app(args, u"tst_mergetool_git_%1"_s.arg(QCoreApplication::applicationPid()));
        QVERIFY(app.InitInstance());
        QVERIFY(app.mergeSession());
        QCOMPARE(app.mergeSession()->document()->GetTitle(), u"kb.op"_s);
        ConflictPanel& panel = app.mergeSession()->panel();
        QCOMPARE(panel.list().count(), 1);
        QCOMPARE(panel.list().item(0)->text(), u"Запись 0 «|hello», Ответы"_s);
        panel.list().setCurrentRow(0);
        QTest::mouseClick(&panel.bothButton(), Qt::LeftButton);
        QCOMPARE(app.mergeSession()->document()->GetMergeConflicts()->unresolvedCount(), 0);
        app.mainFrame()->UpdateCommandUI();
        QAction* save = app.mainFrame()->findChild<QAction*>(u"ID_FILE_SAVE"_s);
        QVERIFY(save && save->isEnabled());
        save->trigger();
        app.mainFrame()->close();
        QTRY_VERIFY(!app.mainFrame()->isVisible());
        status = app.ExitInstance();
        QVERIFY(prompts.allAnswersUsed());
        QVERIFY(prompts.questions().isEmpty());
        app.GetDocManager().CloseAllDocuments();
    }
    QVERIFY(QDir::setCurrent(folder));
    QCOMPARE(status, 0);
    QFile statusFile(m_handoff + u"/status"_s);
    QVERIFY(statusFile.open(QIODevice::WriteOnly));
    statusFile.write(QByteArray::number(status));
    statusFile.close();

    QVERIFY(tool.waitForFinished(60000));
    QVERIFY2(tool.exitCode() == 0, tool.readAll().constData());
    QCOMPARE(git({ u"commit"_s, u"-q"_s, u"--no-edit"_s }), 0);
    QString unmerged;
    QCOMPARE(git({ u"ls-files"_s, u"--unmerged"_s }, &unmerged), 0);
    QCOMPARE(unmerged, QString());
    // The file as committed is the one the editor saved.
    QCOMPARE(git({ u"diff"_s, u"--quiet"_s, u"HEAD"_s, u"--"_s, u"kb.op"_s }), 0);
    CKnowledgeBase committed;
    QVERIFY(committed.Load(QFile::encodeName(m_repo + u"/kb.op"_s).toStdString()));
    QCOMPARE(committed.GetCount(), 2);
    QCOMPARE(committed.GetEntry(0).m_strReplies, std::string("|hi|hey there|good day"));
    QCOMPARE(committed.GetEntry(1).m_strReplies, std::string("|see you"));
    QString log;
    QCOMPARE(git({ u"log"_s, u"--format=%P"_s, u"-1"_s }, &log), 0);
    // A merge commit: two parents.
    QCOMPARE(log.trimmed().split(u' ').size(), 2);
}

QTEST_MAIN(TestMergeToolGit)
#include "tst_mergetool_git.moc"
