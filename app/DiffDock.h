#pragma once

#include <QObject>
#include <QString>

class COrvelProjectEditorDoc;
class CKnowledgeBase;
class DiffPanel;
class MdiMainWindow;

// "Файл" > "Сравнить с файлом..." and "Сравнить с сохранённым" in the main window: the panel "Различия" docked at
// the bottom, hidden until a comparison starts, and what choosing a line and F8 / Shift+F8 ask of the compared
// project's window.
class DiffDock : public QObject {
    Q_OBJECT
public:
    explicit DiffDock(MdiMainWindow& frame);

    DiffPanel& panel() { return *m_panel; }
    // Asks for a file and compares the active project with it.
    void compareWithFile();
    // Compares the active project with its file as it is on disk now.
    void compareWithSaved();
    // The next or previous difference (F8, Shift+F8).
    void step(bool forward);
    // Whether the commands apply: a project window is active; it has a file; a comparison is shown.
    bool hasProject() const;
    bool hasSavedFile() const;
    bool isComparing() const;

private:
    void start(COrvelProjectEditorDoc& document, CKnowledgeBase other, const QString& name);
    void showLine(int entry, int field);
    COrvelProjectEditorDoc* activeProject() const;

    MdiMainWindow& m_frame;
    DiffPanel* m_panel;
    bool m_bShownOnce = false;
};
