#pragma once

#include "Application.h"
#include "DocManager.h"
#include "Document.h"
#include "KnowledgeBase.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

using namespace Qt::StringLiterals;

// Helpers shared by the start-up tests.

// A default project with the given key list in its first entry, saved at path; its canonical path, or empty.
inline QString saveProject(const QString& path, const char* keys)
{
    CKnowledgeBase kb;
    kb.InitDefaults();
    kb.GetEntry(0).m_strKeys = keys;
    if (!kb.Save(QFile::encodeName(path).toStdString()))
        return {};
    return QFileInfo(path).canonicalFilePath();
}

// The paths of the open documents, in the order they were opened.
inline QStringList documentPaths(Application& app)
{
    QStringList paths;
    for (Document* document : app.GetDocManager().GetDocuments())
        paths.append(document->GetPathName());
    return paths;
}

// The settings file of the editor under the test's home.
inline QString settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + u"/Fasko lab/OrvelProjectEditor.conf"_s;
}
