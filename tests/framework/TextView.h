#pragma once

#include "View.h"

#include <QLineEdit>
#include <QStringList>

class TextDocument;

// Shows and edits its document's text; handles the test commands that the route tests offer.
class TextView : public View {
    Q_OBJECT
public:
    explicit TextView(TextDocument* document, QWidget* parent = nullptr);

    TextDocument* document() const;
    QLineEdit& edit() { return m_edit; }
    int initialUpdates() const { return m_initialUpdates; }

    void OnInitialUpdate() override;

    // Which target ran each test command, in order.
    static inline QStringList commandLog;

private:
    QLineEdit m_edit;
    int m_initialUpdates = 0;
};
