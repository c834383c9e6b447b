// The Caps Lock pane against a real X server: a virtual one started for this test, the key pressed through
// the server's test extension as a keyboard would press it.
#include "KeyboardIndicator.h"
#include "MainFrame.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The virtual X server of this run; it ends with the test.
class VirtualDisplay {
public:
    VirtualDisplay() = default;
    ~VirtualDisplay()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Starts Xvfb, which picks a free display itself and writes its number; the display name, or "" on failure.
    std::string start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return {};
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd wait { fds[0], POLLIN, 0 };
        while (m_pid > 0 && poll(&wait, 1, 30000) > 0) {
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        return number.empty() ? std::string() : ":" + number;
    }

private:
    pid_t m_pid = -1;
};

bool g_haveDisplay = false;

// Presses and releases Caps Lock on the server's keyboard, which the focused window then receives.
bool pressCapsLock()
{
    return QProcess::execute(u"xdotool"_s, { u"key"_s, u"Caps_Lock"_s }) == 0;
}

} // namespace

class TestShellX11 : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void capsPaneFollowsTheKey();
    void capsChangedElsewhereShowsOnActivation();

private:
    QLabel* capsPane() const { return m_frame->GetPane(ID_INDICATOR_CAPS); }

    std::unique_ptr<CMainFrame> m_frame;
};

void TestShellX11::init()
{
    if (!g_haveDisplay)
        QSKIP("Xvfb or xdotool is not installed");
    m_frame = std::make_unique<CMainFrame>();
    QVERIFY(m_frame->LoadFrame(IDR_MAINFRAME));
    m_frame->showMaximized();
    m_frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_frame.get()));
    QVERIFY2(KeyboardIndicator::capsLock().has_value(), "the X server reports its indicators");
    QVERIFY2(!KeyboardIndicator::capsLock().value(), "Caps Lock is off at the start");
    QCOMPARE(capsPane()->text(), QString());
}

void TestShellX11::cleanup()
{
    // Leave the lock off for the next test, whatever happened.
    if (g_haveDisplay && KeyboardIndicator::capsLock().value_or(false))
        pressCapsLock();
    m_frame.reset();
}

void TestShellX11::capsPaneFollowsTheKey()
{
    const int width = capsPane()->width();
    QVERIFY(pressCapsLock());
    QTRY_COMPARE(capsPane()->text(), u"CAP"_s);
    QCOMPARE(KeyboardIndicator::capsLock(), std::optional<bool>(true));
    QCOMPARE(capsPane()->width(), width);

    QVERIFY(pressCapsLock());
    QTRY_COMPARE(capsPane()->text(), QString());
    QCOMPARE(KeyboardIndicator::capsLock(), std::optional<bool>(false));
}

void TestShellX11::capsChangedElsewhereShowsOnActivation()
{
    // Another window has the keyboard when the lock goes on.
    QWidget other;
    other.setWindowTitle(u"other"_s);
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(pressCapsLock());
    QTRY_COMPARE(KeyboardIndicator::capsLock(), std::optional<bool>(true));

    other.hide();
    m_frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_frame.get()));
    QTRY_COMPARE(capsPane()->text(), u"CAP"_s);
}

int main(int argc, char** argv)
{
    // The test brings its own X server, whatever platform the test run asked for.
    VirtualDisplay display;
    const bool tools = !QStandardPaths::findExecutable(u"Xvfb"_s).isEmpty()
        && !QStandardPaths::findExecutable(u"xdotool"_s).isEmpty();
    if (tools) {
        const std::string name = display.start();
        if (name.empty()) {
            std::fprintf(stderr, "tst_shell_x11: Xvfb did not start\n");
            return 1;
        }
        setenv("DISPLAY", name.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        g_haveDisplay = true;
    }
    QApplication app(argc, argv);
    TestShellX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shell_x11.moc"
