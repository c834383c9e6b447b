#pragma once

#include "Document.h"
#include "KnowledgeBase.h"

class QObject;

// The document of one open project: it owns the project's knowledge base and moves it to and from the file.
// The views edit m_knowledgeBase directly and report each change here, so that every other view of the same
// project can follow it.
class COrvelProjectEditorDoc : public Document {
    Q_OBJECT
public:
    // A new project's defaults: InitDefaults on the fresh knowledge base.
    COrvelProjectEditorDoc();

    // A new project is exactly the constructed state.
    bool OnNewDocument() override;

    // Each tells the views that the knowledge base changed; origin is the view that made the change (or null).
    void NotifyEntryChanged(int index, int field, QObject* origin);
    void NotifyEntryAdded(int index, QObject* origin);
    void NotifyEntryRemoved(int index, QObject* origin);
    // Anything may have changed, but entries keep their indexes as far as they still exist (a merge, a load).
    void NotifyEntriesReset(QObject* origin);

    CKnowledgeBase m_knowledgeBase;

signals:
    void entryChanged(int index, int field, QObject* origin);
    void entryAdded(int index, QObject* origin);
    void entryRemoved(int index, QObject* origin);
    void entriesReset(QObject* origin);

protected:
    // Load and Save report a file they cannot open by false: that is a failed open or save here.
    bool loadFromPath(const QString& path) override;
    bool saveToPath(const QString& path) override;
};
