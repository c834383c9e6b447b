#include "OrvelProjectEditorDoc.h"

#include <QFile>

COrvelProjectEditorDoc::COrvelProjectEditorDoc()
{
    m_knowledgeBase.InitDefaults();
}

bool COrvelProjectEditorDoc::OnNewDocument()
{
    return true;
}

void COrvelProjectEditorDoc::NotifyEntryChanged(int index, int field, QObject* origin)
{
    emit entryChanged(index, field, origin);
}

void COrvelProjectEditorDoc::NotifyEntryAdded(int index, QObject* origin)
{
    emit entryAdded(index, origin);
}

void COrvelProjectEditorDoc::NotifyEntryRemoved(int index, QObject* origin)
{
    emit entryRemoved(index, origin);
}

void COrvelProjectEditorDoc::NotifyEntriesReset(QObject* origin)
{
    emit entriesReset(origin);
}

bool COrvelProjectEditorDoc::loadFromPath(const QString& path)
{
    // Load empties the entries before it reads, also when it then fails or throws: the views must never keep
    // showing rows that no longer exist, so they hear of the load whatever its outcome.
    struct ResetViews {
        COrvelProjectEditorDoc* doc;
        ~ResetViews() { doc->NotifyEntriesReset(nullptr); }
    } resetViews { this };
    return m_knowledgeBase.Load(QFile::encodeName(path).toStdString());
}

bool COrvelProjectEditorDoc::saveToPath(const QString& path)
{
    return m_knowledgeBase.Save(QFile::encodeName(path).toStdString());
}
