/*
 * Keeps a line edit and its document's text in step: OnInitialUpdate copies the text into the
 * edit, and typing copies it back.
 */
#include "TextView.h"

#include "TestMainFrame.h"
#include "TextDocument.h"

#include <QVBoxLayout>

TextView::TextView(TextDocument* document, QWidget* parent)
    : View(document, parent)
    , m_edit(this)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(&m_edit);
    m_edit.setObjectName(QStringLiteral("textEdit"));
    // textEdited fires for typing but not for setText, so filling the edit in OnInitialUpdate
    // doesn't mark the document as modified.
    connect(&m_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (TextDocument* doc = this->document()) {
            doc->text = text;
            doc->SetModifiedFlag(true);
        }
    });
    addCommand(ID_TEST_SHARED, [] { commandLog.append(QStringLiteral("view")); });
    addCommand(
        ID_TEST_GATED, [] { commandLog.append(QStringLiteral("gated")); }, [this] { return !m_edit.text().isEmpty(); });
}

TextDocument* TextView::document() const
{
    return static_cast<TextDocument*>(GetDocument());
}

void TextView::OnInitialUpdate()
{
    ++m_initialUpdates;
    if (TextDocument* doc = document())
        m_edit.setText(doc->text);
    // The pane shows the count, "view 1" after the first update.
    SetStatusPaneText(ID_INDICATOR_TEST, QStringLiteral("view %1").arg(m_initialUpdates));
}
