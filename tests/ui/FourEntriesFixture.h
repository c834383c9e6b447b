#pragma once

// The project that the view and history tests edit: four entries with a different text in every field, and one
// empty third list.
#include "EditorFixture.h"

#include <QTemporaryDir>

#include <vector>

namespace fixture {

inline std::vector<KbEntry> fourEntries()
{
    return {
        entry("|привет|hi", "|я|сказал", "", " Маша", "|Здравствуй!|Привет, _NAME_!"),
        entry("|пока", "|ну", "|до|встречи", "Петя", "|Пока!"),
        entry("|как дела", "|как", "|дела", "  Оля", "|Хорошо"),
        entry("|погода", "|на|улице", "|дождь", "Ваня", "|Сыро"),
    };
}

// Saves the four entries as four.op in dir and opens it in editor: its view, or null when that failed.
inline COrvelProjectEditorView* openFour(Editor& editor, const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("four.op"));
    if (!writeProject(path, fourEntries()))
        return nullptr;
    return editor.open(path);
}

} // namespace fixture
