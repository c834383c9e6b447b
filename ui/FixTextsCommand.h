#pragma once

#include <QUndoCommand>

#include <string>
#include <vector>

class COrvelProjectEditorDoc;

// Fixed texts as one change (every text a saved file would not give back, or the texts of a quick fix of the
// findings): each text held here and the project's text swap places, in both directions.
class FixTextsCommand : public QUndoCommand {
public:
    struct Text {
        int entry; // RoundTripCheck::kHeader for a header text
        int field;
        std::string text;
    };

    // title names the change in the history (UTF-8); "исправление текстов" when null.
    FixTextsCommand(COrvelProjectEditorDoc* document, std::vector<Text> fixed, const char* title = nullptr);

    void undo() override;
    void redo() override;

private:
    COrvelProjectEditorDoc* m_document;
    std::vector<Text> m_texts;
};
