#pragma once

#include <QUndoCommand>

#include <string>
#include <vector>

class COrvelProjectEditorDoc;

// The fixes of every text that a saved file would not give back, as one change: each text held here and the
// project's text swap places, in both directions.
class FixTextsCommand : public QUndoCommand {
public:
    struct Text {
        int entry; // RoundTripCheck::kHeader for a header text
        int field;
        std::string text;
    };

    FixTextsCommand(COrvelProjectEditorDoc* document, std::vector<Text> fixed);

    void undo() override;
    void redo() override;

private:
    COrvelProjectEditorDoc* m_document;
    std::vector<Text> m_texts;
};
