#pragma once

#include <QUndoCommand>

#include <string>
#include <vector>

class COrvelProjectEditorDoc;

// These texts of these entries and of the header become those, as one change named in the history: a fix, a
// replace, the project's properties. Each text held here and the project's text swap places, in both directions.
class SetTextsCommand : public QUndoCommand {
public:
    struct Text {
        int entry; // RoundTripCheck::kHeader for a header text
        int field;
        std::string text;
    };
    // How the change is told: text by text (many at once as one block of entries), or always as one block of
    // entries, as a replace is, so that its undo shows the current entry rather than each text in turn.
    enum class Telling { TextByText, EntriesAtOnce };

    // title names the change in the history (UTF-8).
    SetTextsCommand(COrvelProjectEditorDoc* document, std::vector<Text> texts, const char* title,
        Telling telling = Telling::TextByText);

    void undo() override;
    void redo() override;

private:
    COrvelProjectEditorDoc* m_document;
    std::vector<Text> m_texts;
    Telling m_telling;
};
