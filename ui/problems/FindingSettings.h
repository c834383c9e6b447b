#pragma once

#include "LintCheck.h"

#include <QObject>

// The kinds of finding the author chose not to see ("Не показывать такие замечания"), remembered in the
// settings and shared by every project window.
class FindingSettings : public QObject {
    Q_OBJECT
public:
    // The one instance of the application.
    static FindingSettings& instance();

    bool isHidden(LintCheck::Kind kind) const;
    void setHidden(LintCheck::Kind kind, bool hidden);
    // The misspelt words, a kind of their own beside the checks' kinds.
    bool isSpellingHidden() const { return m_bSpellingHidden; }
    void setSpellingHidden(bool hidden);
    // The bits (every field) of the kinds not hidden.
    LintCheck::Mask shownMask() const;

signals:
    void changed();

private:
    explicit FindingSettings(QObject* parent);
    void read();
    void write();

    unsigned m_hidden = 0; // bit per kind
    bool m_bSpellingHidden = false;
};
