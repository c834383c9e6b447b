#pragma once

#include "Document.h"

#include <QString>

// A document whose content is the text of its file; it counts its loads and can be told to fail them.
class TextDocument : public Document {
    Q_OBJECT
public:
    enum class Failure { None, ReturnFalse, Throw };

    TextDocument();

    QString text = QStringLiteral("constructed");

    // Loads of any text document so far, and how the next loads and saves behave.
    static inline int loads = 0;
    static inline int saves = 0;
    static inline Failure loadFailure = Failure::None;
    static inline Failure saveFailure = Failure::None;
    static void reset();

protected:
    bool loadFromPath(const QString& path) override;
    bool saveToPath(const QString& path) override;
};
