// The Caps Lock pane against a real X server: a virtual one started for this test, the key pressed through
// the server's test extension as a keyboard would press it.
#include "KeyboardIndicator.h"
#include "MainFrame.h"
#include "VirtualDisplay.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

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
