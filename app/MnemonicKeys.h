#pragma once

#include <QObject>

class QKeyEvent;
class QWidget;

// Every access key of the editor is a Cyrillic letter. While it lives, Alt with a key opens the menu or presses
// the control whose access key the standard Russian layout puts on that key, whatever layout is active, and a
// letter typed into an open menu picks its item the same way; Alt with a key that is no access key types nothing.
class MnemonicKeys : public QObject {
    Q_OBJECT
public:
    explicit MnemonicKeys(QObject* parent = nullptr);
    ~MnemonicKeys() override;

    // The letter (upper case) that the standard Russian layout puts on the key at X key code keyCode, or when that
    // is 0 on the key that the US layout gives key; 0 for a key without one.
    static char16_t russianLetter(int key, quint32 keyCode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool inMenu(QWidget& menu, const QKeyEvent& key, char16_t letter);
    bool withAlt(QWidget& receiver, const QKeyEvent& key, char16_t letter);

    // The same key as the Russian letter, while it tries the shortcuts; and whether no shortcut took it.
    const QKeyEvent* m_retry = nullptr;
    bool m_bRetryUnused = false;
};
